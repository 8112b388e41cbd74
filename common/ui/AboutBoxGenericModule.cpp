/*
 * Builds the About dialog. It has a framed group with a picture, a bold title line and an optional
 * component line, then credits text, a System Info button and a default OK button. Sizers lay it
 * out and fit the dialog to its contents. The System Info button opens the system-information
 * dialog modally.
 */
#include "AboutBoxGenericModule.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "BitmapDrawing.h"
#include "MySystemInfoDlg.h"
#include "WxText.h"
#include "pictures/about_4441.xpm"

namespace {

constexpr char kDefaultTitle[] = "Brontal Explorer v2.5";

}  // namespace

CAboutBoxGenericModule::CAboutBoxGenericModule(const std::string& title,
                                               const std::string& helpFilePath, wxWindow* parent,
                                               int componentLine)
    : wxDialog(parent, wxID_ANY, ToWx(title.empty() ? kDefaultTitle : title)),
      helpFilePath_(helpFilePath) {
  // Spacing is scaled from device-independent pixels to the display's resolution.
  const int gap = FromDIP(6);

  auto* group = new wxStaticBoxSizer(new wxStaticBox(this, kGroupId, wxString()), wxHORIZONTAL);
  wxStaticBox* box = group->GetStaticBox();
  // Controls placed in a wxStaticBoxSizer are created as children of its box.
  auto* picture = new wxStaticBitmap(box, kPictureId,
                                     MaskedCopy(wxBitmap(kAboutPicture_xpm), kPictureKeyColour));
  group->Add(picture, 0, wxALL, gap * 2);

  auto* lines = new wxBoxSizer(wxVERTICAL);
  auto* titleLine = new wxStaticText(box, kTitleLineId, "Brontal Explorer Application v2.5");
  titleLine->SetFont(titleLine->GetFont().Bold());
  lines->Add(titleLine, 0, wxBOTTOM, gap);
  auto* component = new wxStaticText(box, kComponentLineId,
                                     "A member of the Brontal archive tools for the Linux desktop.");
  // The component line is always created but shown only when componentLine is non-zero; a hidden
  // window takes no room in its sizer.
  component->Show(componentLine != 0);
  lines->Add(component, 0, wxBOTTOM, gap * 2);

  group->Add(lines, 1, wxEXPAND | wxALL, gap * 2);

  auto* credits = new wxStaticText(
      this, wxID_ANY,
      ToWx("Version 2.5 for Linux, built on wxWidgets, libzip, libarchive, libmspack, liblhasa, "
           "zlib and SQLite.\nCopyright © the Brontal developers. All rights reserved."));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kSystemInfoId, "&System Info"), 0, wxRIGHT, gap);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 0, wxEXPAND | wxALL, gap * 2);
  top->Add(credits, 0, wxLEFT | wxRIGHT, gap * 2);
  top->Add(buttons, 0, wxEXPAND | wxALL, gap * 2);
  SetSizerAndFit(top);
  // Escape closes the dialog as if OK were pressed.
  SetEscapeId(wxID_OK);
  CentreOnParent();
  // A focused button takes Return itself: the first one would be System Info.
  ok->SetFocus();

  Bind(wxEVT_BUTTON, &CAboutBoxGenericModule::OnSystemInfo, this, kSystemInfoId);
}

void CAboutBoxGenericModule::OnSystemInfo(wxCommandEvent&) {
  // The dialog is created without a parent and blocks until it is closed.
  CMySystemInfoDlg dialog(nullptr);
  dialog.DoModal();
}
