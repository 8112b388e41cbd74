#include "SettingsSheet.h"

#include <functional>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>

#include "AppUtilities.h"
#include "CompressionOptionsPage.h"
#include "DirectorieSettingsPage.h"
#include "GeneralSettingsPage.h"
#include "MessageBox.h"
#include "MultiVolumeSettingsPage.h"
#include "MyResizePropSheet.h"
#include "ProgramSettings.h"
#include "SheetState.h"
#include "ShellIntegrationPanel.h"
#include "StartUpSettingsPage.h"
#include "ViewSettingsPage.h"
#include "StringTable.h"

namespace {

constexpr char kStateSection[] = "DialogSheets\\ShowSettings";
constexpr char kProgramName[] = "Brontal Explorer v2.5";

struct PageRow {
  const char* caption;
  const char* helpTopic;
  std::function<CSettingsPage*(CProgramSettings&)> make;
};

// In the order of SettingsPageIndex.
std::vector<PageRow> PageRows(CBrontalExplorerListView* list) {
  return {
      {"General", "explorer sett_generalpage.html",
       [](CProgramSettings& s) { return new CGeneralSettingsPage(s); }},
      {"Directories", "explorer sett_folderspage.html",
       [](CProgramSettings& s) { return new CDirectorieSettingsPage(s); }},
      {"Compression && Encryption", "explorer sett_compressionpage.html",
       [](CProgramSettings& s) { return new CCompressionOptionsPage(s); }},
      {"MultiVolumes", "explorer sett_multivolpage.html",
       [](CProgramSettings& s) { return new CMultiVolumeSettingsPage(s); }},
      {"System Integration", "explorer sett_shell_integ_page.html",
       [](CProgramSettings& s) { return new CShellIntegrationPanel(s); }},
      {"Start-Up", "explorer sett_startuppage.html",
       [](CProgramSettings& s) { return new CStartUpSettingsPage(s); }},
      {"View", "explorer sett_viewspage.html",
       [list](CProgramSettings& s) { return new CViewSettingsPage(s, list); }},
  };
}


}  // namespace

bool RunSettingsSheet(wxWindow* parent, int startPage, CProgramSettings& record,
                      CBrontalExplorerListView* list) {
  const std::vector<PageRow> rows = PageRows(list);
  CMyResizePropSheet sheet(FormatString(321, kProgramName), kStateSection, startPage,
                           0, parent, CAppUtilities().GetFileBesideModule("BrontalExplorerHlp.CHM"));
  sheet.SetSheetFlags(CMyResizePropSheet::kNoApplyNow | CMyResizePropSheet::kHasHelp);

  // The pages edit a copy; Cancel then leaves the record as it was.
  CProgramSettings working = record;
  std::vector<CSettingsPage*> pages;  // owned by the sheet's book
  for (const PageRow& row : rows) {
    CSettingsPage* page = row.make(working);
    page->SetHelpTopic(row.helpTopic);
    sheet.AddPage(page, row.caption);
    pages.push_back(page);
  }

  wxBookCtrlBase* book = sheet.GetBookCtrl();
  auto pageAt = [&](int position) -> CSettingsPage* {
    return position >= 0 && position < static_cast<int>(pages.size()) ? pages[position] : nullptr;
  };
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [&](wxBookCtrlEvent& event) {
    event.Skip();
    // Before the sheet shows, the selection moves to the start page unseen.
    if (event.GetEventObject() != book || !sheet.IsShown()) return;
    if (CSettingsPage* page = pageAt(event.GetOldSelection())) {
      page->MarkVisited();
      page->OnKillActive();
    }
  });
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [&](wxBookCtrlEvent& event) {
    event.Skip();
    if (event.GetEventObject() != book || !sheet.IsShown()) return;
    if (CSettingsPage* page = pageAt(event.GetSelection())) {
      page->MarkVisited();
      page->OnSetActive();
    }
  });
  // OK is refused while a visited page holds a value it cannot store.
  sheet.Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
    if (CSettingsPage* active = pageAt(book->GetSelection())) {
      active->MarkVisited();
      active->OnKillActive();
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      if (!pages[i]->visited()) continue;
      const std::string problem = pages[i]->Problem();
      if (problem.empty()) continue;
      book->SetSelection(i);
      ShowMessageBox(&sheet, problem, {}, MB_OK | MB_ICONWARNING);
      return;
    }
    event.Skip();
  }, wxID_OK);

  if (sheet.DoModal() != wxID_OK) return false;
  for (CSettingsPage* page : pages)
    if (page->visited()) page->OnOK(record);
  return true;
}
