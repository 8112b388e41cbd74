/*
 * Collects the installation folder and the option boxes, and commits them to the session only when
 * Next is pressed. The launch and program-group boxes also update session_.choices whenever they
 * are clicked. Next stays enabled only while the folder text is non-empty. OnWizardNext adds a
 * trailing slash, normalises the folder, and refuses to leave the page when normalisation fails.
 */
#include "VornelInstallerSubStepDlg4.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "InstallFolder.h"
#include "MessageBox.h"
#include "MyNewInstallerPropertySheet.h"
#include "SetupSession.h"
#include "SetupStrings.h"
#include "VornelInstallerSubStepDlg2.h"
#include "WxText.h"

CVornelInstallerSubStepDlg4::CVornelInstallerSubStepDlg4(CMyNewInstallerPropertySheet* sheet,
                                                         CSetupSession& session)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, session) {
  CreateTitle(LoadString(1133));
  auto* folderBox = new wxStaticBoxSizer(
      new wxStaticBox(this, kFolderGroupId, ToWx(FormatString(1122, kSetupProductTitle))),
      wxHORIZONTAL);
  // The text box and the Browse button are children of the static box, so they are drawn inside
  // its frame.
  folder_ = new wxTextCtrl(folderBox->GetStaticBox(), kFolderId, wxString());
  auto* browse = new wxButton(folderBox->GetStaticBox(), kBrowseId, ToWx(LoadString(1132)));
  folderBox->Add(folder_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  folderBox->Add(browse, 0, wxALL, 4);

  auto* boxes = new wxStaticBoxSizer(new wxStaticBox(this, 233, ToWx(LoadString(1134))), wxVERTICAL);
  wxWindow* group = boxes->GetStaticBox();
  // Each box is created inside the options group, labelled with the product title formatted into
  // string textId, and added to the group's sizer in call order.
  const auto box = [&](int id, unsigned textId) {
    auto* check = new wxCheckBox(group, id, ToWx(FormatString(textId, kSetupProductTitle)));
    boxes->Add(check, 0, wxALL, 3);
    return check;
  };
  defaultZip_ = box(kDefaultZipId, 1127);
  desktop_ = box(kDesktopId, 1123);
  startMenu_ = box(kStartMenuId, 1124);
  quickLaunch_ = box(kQuickLaunchId, 1125);
  programGroup_ = box(kProgramGroupId, 1126);
  launch_ = box(kLaunchId, 1121);
  // The file types are always claimed; Linux desktops have no Quick Launch bar.
  defaultZip_->Disable();
  quickLaunch_->Hide();

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(HeaderHeight());
  column->Add(folderBox, 0, wxEXPAND | wxALL, 8);
  column->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(column);

  // wxEVT_TEXT fires on typing and on SetValue, but not on ChangeValue, so Next follows every edit
  // the user makes.
  folder_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateNext(); });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  // Only these two boxes write to the session at once; the other boxes are read only in
  // OnWizardNext.
  launch_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { session_.choices.launchWhenDone = launch_->GetValue(); });
  programGroup_->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent&) { session_.choices.programGroup = programGroup_->GetValue(); });
}

wxWizardPage* CVornelInstallerSubStepDlg4::GetPrev() const {
  // Back skips the removal page: what it removed stays removed.
  return Sheet()->PageById(CVornelInstallerSubStepDlg2::kTemplateId);
}

void CVornelInstallerSubStepDlg4::OnInitDialog() {
  // All visible boxes start ticked, while the hidden Quick Launch box starts unticked.
  for (wxCheckBox* check : {defaultZip_, desktop_, startMenu_, programGroup_, launch_}) check->SetValue(true);
  quickLaunch_->SetValue(false);
  // ChangeValue sends no text event, so the Next state is set later by UpdateNext in OnSetActive.
  folder_->ChangeValue(ToWx(DefaultInstallFolder()));
}

void CVornelInstallerSubStepDlg4::OnSetActive() {
  session_.backButton->Enable(true);
  UpdateNext();
}

void CVornelInstallerSubStepDlg4::UpdateNext() {
  // Any non-empty text enables Next; whether the folder is valid is checked only in OnWizardNext.
  session_.nextButton->Enable(!folder_->GetValue().empty());
}

void CVornelInstallerSubStepDlg4::OnBrowse() {
  std::string start = FromWx(folder_->GetValue());
  // An empty field opens the picker at the default folder instead of at nothing.
  if (start.empty()) start = DefaultInstallFolder();
  wxDirDialog picker(this, ToWx(LoadString(232)), ToWx(start), wxDD_DEFAULT_STYLE);
  // SetValue, unlike ChangeValue, fires wxEVT_TEXT, so Next is updated for the picked folder.
  if (picker.ShowModal() == wxID_OK) folder_->SetValue(picker.GetPath());
}

bool CVornelInstallerSubStepDlg4::OnWizardNext() {
  std::string typed = FromWx(folder_->GetValue());
  if (typed.empty()) return false;
  // Adds a trailing slash before normalising, for example "/opt/app" becomes "/opt/app/", while
  // "/opt/app/" is left as it is.
  if (typed.back() != '/') typed += '/';
  std::string error;
  const std::string folder = NormalizeInstallFolder(typed, &error);
  // An empty result means normalisation failed. The message shows string 255, then the error text,
  // and the page does not advance.
  if (folder.empty()) {
    ShowMessageBox(Sheet(), LoadString(255) + "\n" + error, LoadString(134), MB_OK | MB_ICONERROR);
    return false;
  }
  SetupChoices boxes;
  boxes.defaultZipProgram = defaultZip_->GetValue();
  boxes.launchWhenDone = launch_->GetValue();
  boxes.desktopShortcut = desktop_->GetValue();
  boxes.startMenuShortcut = startMenu_->GetValue();
  // Quick Launch is always stored as false, whatever its hidden box holds.
  boxes.quickLaunchShortcut = false;
  boxes.programGroup = programGroup_->GetValue();
  session_.StoreChoices(folder, boxes);
  // The field then shows the normalised folder, without firing a text event.
  folder_->ChangeValue(ToWx(folder));
  return true;
}
