/*
 * Builds the controls that both in-place dialogs share and wires up their buttons. Run closes the
 * modal dialog with wxID_OK, Help and F1 open the help topic, and About opens the about box over
 * the dialog.
 */
#include "InPlaceDialogParts.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menuitem.h>

#include "AboutBoxGenericModule.h"
#include "InPlaceApp.h"
#include "InPlaceStrings.h"
#include "PathTexts.h"
#include "ProgramIcon.h"
#include "WxText.h"

void SetProgramIcon(wxDialog* dialog) {
  dialog->SetIcons(ProgramIconBundle(ProgramPicture::kInPlace));
}

wxButton* MakeBrowseButton(wxWindow* parent, int id, const wxString& tip) {
  // The button carries no text, only the folder bitmap, so the tooltip is its only label.
  auto* button = new wxButton(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT | wxBU_NOTEXT);
  button->SetBitmap(wxArtProvider::GetBitmapBundle(wxART_FOLDER_OPEN, wxART_BUTTON));
  button->SetToolTip(tip);
  return button;
}

wxSizer* MakeRunButtons(wxDialog* dialog, int runId, const wxString& runLabel, int helpId) {
  auto* run = new wxButton(dialog, runId, runLabel);
  run->SetDefault();
  auto* about = new wxButton(dialog, kAboutButtonId, "&About...");
  // A tip is no menu: its text shows no mnemonic.
  about->SetToolTip(wxStripMenuCodes(ToWx(LoadString(IDS_ABOUT_INPLACE))));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(about);
  row->AddStretchSpacer();
  row->Add(run, 0, wxRIGHT, 6);
  row->Add(new wxButton(dialog, wxID_CANCEL, "&Cancel"), 0, wxRIGHT, 6);
  row->Add(new wxButton(dialog, helpId, "&Help"));
  // Run ends the dialog with wxID_OK, the answer the dialogs' Run methods test; Cancel uses
  // wxID_CANCEL, which wxDialog handles itself.
  dialog->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->EndModal(wxID_OK); },
               runId);
  dialog->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { CInPlaceApp::ShowHelp(); }, helpId);
  // F1 is Help, as the desktop's other dialogs have it.
  dialog->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
    // Only a bare F1 opens help; every other key, including F1 with a modifier, is passed on so
    // the controls still get it.
    if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE) CInPlaceApp::ShowHelp();
    else event.Skip();
  });
  dialog->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) {
    CAboutBoxGenericModule(kInPlaceTitle,
                           path_text::GetFileBesideModule("BrontalExplorerHlp.CHM"), dialog, 0)
        .DoModal();
  }, kAboutButtonId);
  return row;
}
