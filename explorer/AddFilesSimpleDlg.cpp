/*
 * Builds the basic add-files dialog around a CAddFilesBrowser and turns the user's choice into an
 * AddSelection. The starting folder and view style come from the profile's "Settings" section, and
 * the destructor writes both back however the dialog closed. The "Add to ZIP" button and Enter in
 * the browser both end in CommitChoices. CommitChoices saves the window placement and fills
 * selection_ from the browser's current folder and selected paths. A name still typed in the
 * browser's name box counts as a choice: it enables the button and is chosen before committing.
 */
#include "AddFilesSimpleDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "ExplorerAddFilesBrowser.h"
#include "DialogLayout.h"
#include "DialogPlacement.h"
#include "MessageBox.h"
#include "ProgramProfile.h"
#include "StringTable.h"
#include "WxText.h"

namespace {
// One placement key: the constructor restores from it and CommitChoices saves to it, so the size
// and position carry over between openings.
constexpr char kPlacementSection[] = "AddNewFilesDlg";
}

CAddFilesSimpleDlg::CAddFilesSimpleDlg(wxWindow* parent, const std::string& caption,
                                       const std::vector<std::string>& preselected,
                                       const std::string& startFolder)
    : wxDialog(parent, wxID_ANY, caption.empty() ? wxString("Add Files to ZIP") : ToWx(caption),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  std::string folder = ProgramProfile().GetString("Settings", "CurrentAddFolder");
  // A non-empty startFolder replaces the remembered folder; an empty one keeps the profile value.
  if (!startFolder.empty()) folder = startFolder;
  // Style 1 is used when the profile holds no stored style.
  const int style = static_cast<int>(ProgramProfile().GetInt("Settings", "AddDlgLastViewStyle", 1));
  auto* top = new wxBoxSizer(wxVERTICAL);
  browser_ = new CAddFilesBrowser(this, ExplorerAddFilesBrowserSetup(), folder, style);
  top->Add(browser_, 1, wxEXPAND | wxALL, 10);
  top->Add(new wxStaticLine(this, 1045), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, 1254, "&Help"));
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "Add to ZIP");
  MakeBold(ok);
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // The fitted size becomes the minimum, so resizing can only enlarge the dialog.
  SetMinSize(GetSize());
  ok->SetDefault();
  // This runs after fitting and the minimum size are set, so any stored placement is applied over
  // the fitted layout.
  RestoreDialogPlacement(this, kPlacementSection);
  browser_->Preselect(preselected);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // A name still in the name box is chosen as a click in the list would choose it.
    if (wxTextCtrl* typed = browser_->nameEntry(); !typed->IsEmpty()) {
      // When the typed path cannot be chosen, the dialog stays open and the text stays in the box.
      if (!browser_->ChooseTypedPath(FromWx(typed->GetValue()))) return;
      // Clearing the box keeps the update-UI handler from counting the name a second time.
      typed->Clear();
    }
    // On false, CommitChoices has already shown its message and the dialog stays open.
    if (CommitChoices()) EndModal(wxID_OK);
  }, wxID_OK);
  // Enter on chosen files, or on a typed file name, is "Add to ZIP".
  browser_->SetAcceptNotify([this] {
    if (CommitChoices()) EndModal(wxID_OK);
  });
  // A path typed in the name box is as good a choice as one clicked in the list.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    // The button is enabled while any item is selected or the name box holds text.
    e.Enable(!browser_->GetSelectedPaths().empty() || !browser_->nameEntry()->IsEmpty());
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowExplorerHelp("explorer add_filesdlg_smpl.html"); }, 1254);
}

CAddFilesSimpleDlg::~CAddFilesSimpleDlg() {
  // This also runs after Cancel, so the last view style and folder are remembered either way.
  ProgramProfile().WriteInt("Settings", "AddDlgLastViewStyle", static_cast<uint32_t>(browser_->GetViewStyle()));
  ProgramProfile().WriteString("Settings", "CurrentAddFolder", browser_->GetCurrentFolder());
}

std::string CAddFilesSimpleDlg::GetCurrentFolder() const { return browser_->GetCurrentFolder(); }

bool CAddFilesSimpleDlg::CommitChoices() {
  // The placement is saved before the check, so it is kept even when nothing is chosen.
  SaveDialogPlacement(this, kPlacementSection);
  const std::vector<std::string> chosen = browser_->GetSelectedPaths();
  if (chosen.empty()) {
    ShowMessageBox(this, LoadString(44), LoadString(6012), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // The chosen full paths are combined with the shown folder into the selection that GetSelection
  // returns.
  selection_ = BuildAddSelection(browser_->GetCurrentFolder(), chosen);
  return true;
}
