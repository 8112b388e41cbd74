/*
 * Builds a resizable modal dialog around a file browser with OK and Cancel, opening on the folder
 * and view style stored in the program profile and writing both back when the dialog is destroyed.
 * OK, or an accept from inside the browser, runs CommitChoices. CommitChoices first takes any
 * typed file name, then gathers the list's selected rows, passes them to ChooseAddFiles and keeps
 * the result only when nothing is refused. The chosen items go to the caller's vector, while the
 * item paths and the file and folder counts stay in the dialog for the caller to read after
 * ShowModal returns.
 */
#include "AddFilesDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "AddFilesBrowser.h"
#include "AddFilesChoice.h"
#include "DialogPlacement.h"
#include "MessageBox.h"
#include "ProgramProfile.h"
#include "ShellFileListCtrl.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

constexpr char kSection[] = "Settings";
constexpr char kPlacementSection[] = "AddNewFilesDlg";

// Maps each browser role to this dialog's control ids so that the browser builds its controls
// under them; the title and question for deleting come from the string table.
AddFilesBrowserSetup WizardBrowserSetup() {
  AddFilesBrowserSetup setup;
  setup.lookInLabel = CAddFilesDlg::kLookInId;
  setup.places = CAddFilesDlg::kPlacesId;
  setup.list = CAddFilesDlg::kListId;
  setup.locationLabel = CAddFilesDlg::kLocationLabelId;
  setup.location = CAddFilesDlg::kLocationId;
  setup.back = CAddFilesDlg::kBackId;
  setup.parent = CAddFilesDlg::kParentId;
  setup.deleteTool = CAddFilesDlg::kDeleteId;
  setup.viewStyle = CAddFilesDlg::kViewStyleId;
  // The view-style menu: wx menu ids stay below 32767.
  setup.styleMenu[0] = 1410;
  setup.styleMenu[1] = 1411;
  setup.styleMenu[2] = 1408;
  setup.styleMenu[3] = 1409;
  setup.deleteTitle = LoadString(149);
  setup.deleteQuestion = LoadString(107);
  return setup;
}

}  // namespace

CAddFilesDlg::CAddFilesDlg(std::vector<ChosenItem>* chosenItems, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Brontal Wizard - Select Files to Add", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      chosenItems_(chosenItems) {
  // Read before the browser is built, so that it opens where the last dialog left off; the view
  // style is 1 when none is stored.
  const std::string folder = ProgramProfile().GetString(kSection, "CurrentAddFolder");
  const int style = static_cast<int>(ProgramProfile().GetInt(kSection, "AddDlgLastViewStyle", 1));
  auto* top = new wxBoxSizer(wxVERTICAL);
  browser_ = new CAddFilesBrowser(this, WizardBrowserSetup(), folder, style);
  top->Add(browser_, 1, wxEXPAND | wxALL, 10);
  top->Add(new wxStaticLine(this, kLineId), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  // The fitted size becomes the minimum, so the user can enlarge the dialog but never shrink it
  // below its laid-out controls; the stored placement is restored only once that layout exists.
  SetSizerAndFit(top);
  SetMinSize(GetSize());
  ok->SetDefault();
  RestoreDialogPlacement(this, kPlacementSection);

  // OK stays enabled: with nothing chosen it says so.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The dialog ends only on success; on false it stays open with the user's selection untouched.
    if (CommitChoices()) EndModal(wxID_OK);
  }, wxID_OK);
  // Enter on chosen files, or on a typed file name, is OK.
  browser_->SetAcceptNotify([this] {
    if (CommitChoices()) EndModal(wxID_OK);
  });
}

// Runs however the dialog closed, Cancel included, so the next dialog reopens on the last folder
// and view style seen.
CAddFilesDlg::~CAddFilesDlg() {
  ProgramProfile().WriteInt(kSection, "AddDlgLastViewStyle",
                            static_cast<uint32_t>(browser_->GetViewStyle()));
  ProgramProfile().WriteString(kSection, "CurrentAddFolder", browser_->GetCurrentFolder());
}

// Strips every trailing slash but never the last character, e.g. "/home/a//" gives "/home/a" while
// "/" stays "/".
std::string CAddFilesDlg::GetCurrentFolder() const {
  std::string folder = browser_->GetCurrentFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string CAddFilesDlg::GetFilesList() const {
  std::string text;
  MakeFilesListText(items_, &text);
  return text;
}

bool CAddFilesDlg::CommitChoices() {
  // Saved first, so the position and size are kept even when OK is then refused.
  SaveDialogPlacement(this, kPlacementSection);
  // A name typed in "File name" is taken as if it were chosen in the list.
  if (wxTextCtrl* typed = browser_->nameEntry(); typed != nullptr && !typed->IsEmpty()) {
    // When the typed path cannot be chosen, the text is left in place for the user to correct, and
    // the dialog stays open.
    if (!browser_->ChooseTypedPath(FromWx(typed->GetValue()))) return false;
    typed->Clear();
  }
  CShellFileListCtrl* list = browser_->list();
  std::vector<SelectedRow> rows;
  for (const long index : list->GetSelectedIndexes())
    rows.push_back({static_cast<int>(index), list->GetItemPath(index), list->IsItemFolder(index)});
  // An empty selection shows the string-table notice and keeps the dialog open instead of
  // returning an empty list.
  if (rows.empty()) {
    ShowMessageBox(this, LoadString(108), LoadString(149), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  AddFilesChoice choice = ChooseAddFiles(rows);
  // A single refused path blocks the whole commit; each refused path is listed on its own line.
  if (!choice.refused.empty()) {
    std::string names;
    for (const std::string& path : choice.refused) names += "\n" + path;
    ShowMessageBox(this,
                   "These items cannot be zipped by name, as their names hold a double quote, "
                   "'*' or '?':" + names,
                   LoadString(149), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // A second pass through the dialog replaces the first choice, never adds to it.
  if (chosenItems_ != nullptr) *chosenItems_ = std::move(choice.chosen);
  items_ = std::move(choice.items);
  files_ = choice.files;
  folders_ = choice.folders;
  return true;
}
