/*
 * Shows a small captionless dialog with a raised border and fixed wait text; it floats over its
 * parent with no taskbar entry, is sized to its text and is centred on the parent.
 */
#include "SmallWaitDialog.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CSmallWaitDialog::CSmallWaitDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_RAISED | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Please wait, working..."), 0, wxALL, 16);
  SetSizerAndFit(sizer);
  CentreOnParent();
}
