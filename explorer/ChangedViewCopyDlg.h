// Asked at exit for a viewed copy the user changed: put it back into its
// archive, keep it where it can be found, or discard it. Closing the box keeps it.
#pragma once

#include <string>

#include <wx/dialog.h>

struct ViewedCopy;

class CChangedViewCopyDlg : public wxDialog {
 public:
  enum Answer { kPutBackId = 1401, kKeepId = 1402, kDiscardId = 1403 };

  CChangedViewCopyDlg(wxWindow* parent, const ViewedCopy& copy, const std::string& keptFolder);
};
