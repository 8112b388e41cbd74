/*
 * A modal question shown when a target already exists. Each button ends the loop through Answer,
 * which records an EHR_ reply for GetReply. Yes, No, All and Rename return wxID_OK. Cancel and
 * closing the window return wxID_CANCEL with EHR_CANCEL. Rename answers EHR_YES, and the caller
 * tells a rename apart by a non-empty GetNewName.
 */
#include "QuillonAskUsrCallback.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "EngineHostCallback.h"
#include "PathTexts.h"
#include "WxText.h"

// These ids only tie the buttons and the edit to the Bind calls below.
enum { ID_RENAME = 1134, ID_NAME = 1329, ID_YES = 1365, ID_NO = 1366, ID_ALL = 1367 };

// The two leading ints are unnamed and ignored.
CQuillonAskUsrCallback::CQuillonAskUsrCallback(int, int, const char* targetPath,
                                               const char* proposedName, wxWindow* parent,
                                               const wxBitmapBundle& icon)
    : wxDialog(parent, wxID_ANY, "Replace/Overwrite file?") {
  std::string target = targetPath != nullptr ? targetPath : "";
  // The shown name is the target's file-name part. If the target is null or empty, or gives no
  // name part, the proposed name is used. If both fail, the name stays empty and the question
  // shows empty quotes.
  if (!target.empty()) shownName_ = path_text::GetFileNamePart(target);
  if (shownName_.empty() && proposedName != nullptr && *proposedName != '\0')
    shownName_ = path_text::GetFileNamePart(proposedName);
  // This keeps the starting text, so GetNewName can tell whether the user changed it.
  initialName_ = shownName_;

  auto* question = new wxStaticText(
      this, wxID_ANY, ToWx("The file \"" + shownName_ + "\" already exists.\nReplace it?"));
  auto* iconView = new wxStaticBitmap(
      this, wxID_ANY,
      icon.IsOk() ? icon
                  : wxArtProvider::GetBitmapBundle(wxART_NORMAL_FILE, wxART_LIST, wxSize(16, 16)));
  nameEdit_ = new wxTextCtrl(this, ID_NAME, ToWx(shownName_));
  renameButton_ = new wxButton(this, ID_RENAME, "&Rename");
  // The button starts disabled; OnNameChanged enables it only while the edit holds text.
  renameButton_->Disable();

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(iconView, 0, wxALL, 8);
  top->Add(question, 1, wxALL | wxEXPAND, 8);
  auto* rename = new wxBoxSizer(wxHORIZONTAL);
  rename->Add(new wxStaticText(this, wxID_ANY, "Rename As"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  rename->Add(nameEdit_, 1, wxRIGHT, 6);
  rename->Add(renameButton_);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* yes = new wxButton(this, ID_YES, "&Yes");
  buttons->Add(yes, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, ID_NO, "&No"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, ID_ALL, "&All"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  // Yes is the default, so Enter overwrites.
  yes->SetDefault();

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(top, 0, wxEXPAND);
  sizer->Add(rename, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(sizer);
  CentreOnParent();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(EHR_YES, true); }, ID_YES);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(EHR_NO, true); }, ID_NO);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(EHR_ALL, true); }, ID_ALL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The name is read again at the moment of the click.
    newName_ = FromWx(nameEdit_->GetValue());
    Answer(EHR_YES, true);
  }, ID_RENAME);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(EHR_CANCEL, false); }, wxID_CANCEL);
  // Closing from the title bar counts as Cancel.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Answer(EHR_CANCEL, false); });
  nameEdit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChanged(); });
}

void CQuillonAskUsrCallback::Answer(int reply, bool ok) {
  reply_ = reply;
  // reply_ is set before EndModal, so it is ready when ShowModal returns.
  EndModal(ok ? wxID_OK : wxID_CANCEL);
}

void CQuillonAskUsrCallback::OnNameChanged() {
  newName_ = FromWx(nameEdit_->GetValue());
  // newName_ follows every edit, not only Rename clicks, so GetNewName reports a typed name
  // whichever button closes the dialog.
  renameButton_->Enable(!newName_.empty());
}

std::string CQuillonAskUsrCallback::GetNewName() const {
  // For example, with "a.txt" shown, typing "a.txt" back gives an empty result, while "b.txt"
  // gives "b.txt".
  return newName_ == initialName_ ? std::string() : newName_;
}
