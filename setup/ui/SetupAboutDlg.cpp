/*
 * Builds the about box from the shared string table: a bold line with the product title and
 * version, the maker's line in a smaller font, and an OK button. It then sizes itself to fit and
 * centres on its parent.
 */
#include "SetupAboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "InstallOperations.h"
#include "SetupStrings.h"
#include "WxText.h"

CSetupAboutDlg::CSetupAboutDlg(wxWindow* parent)
    : wxDialog(parent, kTemplateId, ToWx(LoadString(267))) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* name = new wxStaticText(this, wxID_ANY, ToWx(FormatString(268, kSetupProductTitle, install_names::kVersion)));
  name->SetFont(GetFont().Bold());
  column->Add(name, 0, wxALL, 10);
  auto* contact = new wxStaticText(this, kContactId, ToWx(LoadString(269)));
  contact->SetFont(GetFont().Smaller());
  column->Add(contact, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  column->Add(new wxButton(this, wxID_OK), 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizerAndFit(column);
  CentreOnParent();
}
