/*
 * A modal password prompt with a heading, an explanation, a red warning line when the previous
 * password was refused, a masked edit and OK/Cancel. The password is copied out of the edit only
 * when OK is pressed. It is overwritten with zero bytes when the dialog object is destroyed.
 */
#include "QuillonPasswrdCallback.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "WxText.h"

CQuillonPasswrdCallback::CQuillonPasswrdCallback(wxWindow* parent, bool lastWasWrong)
    : wxDialog(parent, wxID_ANY, "Password Required...") {
  auto* heading = new wxStaticText(this, 1197, "Current ZIP File Contains Encrypted Files...");
  heading->SetFont(heading->GetFont().Bold());
  auto* prompt = new wxStaticText(this, 1203, "&Enter Password:");
  prompt->SetFont(prompt->GetFont().Bold());
  // The edit is 260 pixels wide with the default height; wxTE_PASSWORD masks the typed characters.
  edit_ = new wxTextCtrl(this, 669, wxEmptyString, wxDefaultPosition, wxSize(260, -1),
                         wxTE_PASSWORD);

  auto* text = new wxBoxSizer(wxVERTICAL);
  text->Add(heading, 0, wxBOTTOM, 6);
  text->Add(new wxStaticText(this, wxID_ANY,
                             "A session password is required to be set before any operation."),
            0, wxBOTTOM, 10);
  lastWasWrong_ = lastWasWrong;
  // The warning line exists only when lastWasWrong is set, so the fitted dialog is taller in that
  // case.
  if (lastWasWrong) {
    auto* wrong = new wxStaticText(this, wxID_ANY, "The password given was wrong. Please try again.");
    wrong->SetFont(wrong->GetFont().Bold());
    wrong->SetForegroundColour(*wxRED);
    text->Add(wrong, 0, wxBOTTOM, 10);
  }
  text->Add(prompt, 0, wxBOTTOM, 4);
  text->Add(edit_, 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticBitmap(this, wxID_ANY,
                              wxArtProvider::GetBitmapBundle("dialog-password", wxART_MESSAGE_BOX,
                                                             wxSize(48, 48))),
           0, wxALL, 10);
  top->Add(text, 1, wxALL | wxEXPAND, 10);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(top, 1, wxEXPAND);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(sizer);
  CentreOnParent();
  // Focus starts in the edit, so typing goes straight in.
  edit_->SetFocus();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    password_ = FromWx(edit_->GetValue());
    // Skip lets the dialog's standard OK handling go on and end the modal loop with wxID_OK after
    // the text has been stored. Cancel never fills password_.
    event.Skip();
  }, wxID_OK);
}

CQuillonPasswrdCallback::~CQuillonPasswrdCallback() {
  // The stored characters are overwritten with zero bytes before the string's memory is released.
  // Copies a caller took through password() are not covered.
  std::fill(password_.begin(), password_.end(), '\0');
}
