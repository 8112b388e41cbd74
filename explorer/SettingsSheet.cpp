/*
 * Builds the settings sheet from a table of page rows and runs it modally over a copy of the
 * settings record. On OK, each page the user visited writes into the real record.
 * TrackSettingsPages hooks the book control so pages hear when they are entered and left, get
 * marked visited, and can refuse OK with a problem message; RunSettingsSheet calls it after all
 * pages are added. A snapshot of the nine context-menu values before and after OK tells whether
 * those options changed. RegisterContextMenuActions rewrites the registration from the stored
 * options, and ReportSettingsFailures turns collected failures into one warning.
 */
#include "SettingsSheet.h"

#include <unistd.h>

#include <functional>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>

#include "CompressionOptionsPage.h"
#include "ContextMenuOptions.h"
#include "DirectoriesSettingsPage.h"
#include "ExtensionRegistration.h"
#include "GeneralSettingsPage.h"
#include "MessageBox.h"
#include "MultiVolumeSettingsPage.h"
#include "MyResizePropSheet.h"
#include "PathTexts.h"
#include "ProgramSettings.h"
#include "SheetState.h"
#include "ShellIntegrationPanel.h"
#include "StartUpSettingsPage.h"
#include "ViewSettingsPage.h"
#include "StringTable.h"

namespace {

constexpr char kStateSection[] = "DialogSheets\\ShowSettings";
constexpr char kSettingsProgramName[] = "Brontal Explorer v2.5";

struct PageRow {
  const char* caption;
  const char* helpTopic;
  // Creates a page bound to the working copy. After AddPage the sheet's book owns it.
  std::function<CSettingsPage*(CProgramSettings&)> make;
};

// In the order of SettingsPageIndex.
std::vector<PageRow> PageRows(CBrontalExplorerListView* list) {
  // Callers select pages by position through startPage, so moving a row here changes which page an
  // index opens. The View row captures `list` so its page can change columns at once.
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

// The nine context-menu values, to tell whether the sheet changed them.
std::vector<int> ContextMenuValues(const CProgramSettings& settings) {
  // Slots 3 to 8 start at zero and are filled through the out-pointers below. The vector
  // comparison is element-wise, so any single changed value counts.
  std::vector<int> values = {settings.GetShellCntxMenusUsage(), settings.GetShellCntxCascadeMenus(),
                             settings.GetShellCntxShowIconswMenus(), 0, 0, 0, 0, 0, 0};
  settings.GetShellCntxAddMenuItems(&values[3], &values[4], &values[5]);
  settings.GetShellCntxExtractionMenuItems(&values[6], &values[7], &values[8]);
  return values;
}

}  // namespace

void TrackSettingsPages(CMyResizePropSheet& sheet) {
  wxBookCtrlBase* book = sheet.GetBookCtrl();
  auto pageAt = [book](int position) -> CSettingsPage* {
    // Out-of-range positions, such as -1 when nothing is selected, give null instead of indexing
    // the book.
    if (position < 0 || position >= static_cast<int>(book->GetPageCount())) return nullptr;
    // dynamic_cast gives null for pages of other kinds, so every handler below skips them.
    return dynamic_cast<CSettingsPage*>(book->GetPage(static_cast<size_t>(position)));
  };
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [&sheet, book, pageAt](wxBookCtrlEvent& event) {
    // Skip lets the book still change pages; these handlers only observe.
    event.Skip();
    // Before the sheet shows, the selection moves to the start page unseen.
    if (event.GetEventObject() != book || !sheet.IsShown()) return;
    // The page being left counts as seen and gets the chance to push its values into the working
    // copy.
    if (CSettingsPage* page = pageAt(event.GetOldSelection())) {
      page->MarkVisited();
      page->OnKillActive();
    }
  });
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [&sheet, book, pageAt](wxBookCtrlEvent& event) {
    event.Skip();
    if (event.GetEventObject() != book || !sheet.IsShown()) return;
    if (CSettingsPage* page = pageAt(event.GetSelection())) {
      page->MarkVisited();
      page->OnSetActive();
    }
  });
  sheet.Bind(wxEVT_BUTTON, [&sheet, book, pageAt](wxCommandEvent& event) {
    // OK first leaves the active page, so its last edits reach the working copy before any Problem
    // check.
    if (CSettingsPage* active = pageAt(book->GetSelection())) {
      active->MarkVisited();
      active->OnKillActive();
    }
    // Only visited pages are asked. The first one with a problem is selected and its message
    // shown, and returning without Skip keeps the sheet open.
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
      CSettingsPage* page = pageAt(static_cast<int>(i));
      if (page == nullptr || !page->visited()) continue;
      const std::string problem = page->Problem();
      if (problem.empty()) continue;
      book->SetSelection(i);
      ShowMessageBox(&sheet, problem, {}, MB_OK | MB_ICONWARNING);
      return;
    }
    // Skip lets the default OK handling close the modal sheet.
    event.Skip();
  }, wxID_OK);
}

SettingsSheetResult RunSettingsSheet(wxWindow* parent, int startPage, CProgramSettings& record,
                                     CBrontalExplorerListView* list) {
  const std::vector<PageRow> rows = PageRows(list);
  CMyResizePropSheet sheet(FormatString(321, kSettingsProgramName), kStateSection, startPage,
                           0, parent, path_text::GetFileBesideModule("BrontalExplorerHlp.CHM"));
  sheet.SetSheetFlags(CMyResizePropSheet::kNoApplyNow | CMyResizePropSheet::kHasHelp);

  // The pages edit a copy; Cancel then leaves the record as it was.
  CProgramSettings working = record;
  // Plain pointers are kept so OnOK can be called after DoModal. They stay valid because the sheet
  // lives until this function returns.
  std::vector<CSettingsPage*> pages;  // owned by the sheet's book
  for (const PageRow& row : rows) {
    CSettingsPage* page = row.make(working);
    page->SetHelpTopic(row.helpTopic);
    sheet.AddPage(page, row.caption);
    pages.push_back(page);
  }
  TrackSettingsPages(sheet);

  SettingsSheetResult result;
  // On Cancel, accepted stays false, failures stay empty and `record` is untouched.
  if (sheet.DoModal() != wxID_OK) return result;
  result.accepted = true;
  // The snapshot comes from `record` before any page writes, so the comparison reflects only this
  // OK.
  const std::vector<int> contextMenuBefore = ContextMenuValues(record);
  for (CSettingsPage* page : pages) {
    // An unvisited page writes nothing, so its fields in `record` keep their old values.
    if (!page->visited()) continue;
    page->OnOK(record);
    for (std::string& failure : page->TakeFailures()) result.failures.push_back(std::move(failure));
  }
  result.contextMenuChanged = ContextMenuValues(record) != contextMenuBefore;
  return result;
}

std::vector<std::string> RegisterContextMenuActions() {
  const std::string launcherPath = path_text::GetFileBesideModule(kCntxMenuLauncherFile);
  // Actions that call a missing program would fail at every click.
  if (launcherPath.empty() || ::access(launcherPath.c_str(), X_OK) != 0)
    return {"the context menu was not registered again: its program " + launcherPath + " is missing"};
  // The options are read back from storage rather than taken from the sheet, so changes made in
  // the sheet count only once they are stored.
  const ContextMenuOptions options = ReadContextMenuOptions();
  const RegistrationReport report = RegisterContextMenu(options, ContextForLauncher(launcherPath, options));
  if (report.ok) return {};
  std::string text = "the context menu was not registered fully:";
  // Each line is added as " line;" and pop_back drops the final semicolon. For example, lines "a"
  // and "b" give "...fully: a; b". With no lines, the colon is dropped instead.
  for (const std::string& line : report.lines) text += " " + line + ";";
  text.pop_back();
  return {text};
}

void ReportSettingsFailures(wxWindow* owner, const std::vector<std::string>& failures) {
  if (failures.empty()) return;
  std::string text = "Some of the options could not be applied:";
  // Each failure goes on its own line, starting with "- ", under the heading.
  for (const std::string& failure : failures) text += "\n- " + failure;
  ShowMessageBox(owner, text, {}, MB_OK | MB_ICONWARNING);
}
