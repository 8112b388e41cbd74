// "Please wait, working..." while a long list is sorted and filled.
#pragma once

#include <wx/dialog.h>

class CSmallWaitDialog : public wxDialog {
 public:
  explicit CSmallWaitDialog(wxWindow* parent);
};
