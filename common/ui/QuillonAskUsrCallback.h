// The question asked when an extracted item's target exists: overwrite it, skip
// it, overwrite all, cancel, or extract it under another name.
#pragma once

#include <string>

#include <wx/bmpbndl.h>
#include <wx/dialog.h>

class wxButton;
class wxTextCtrl;

class CQuillonAskUsrCallback : public wxDialog {
 public:
  // The two values (item and overall percents) are kept and not used. `icon`
  // shows the target's file type; without one a generic file icon is shown.
  CQuillonAskUsrCallback(int value1, int value2, const char* targetPath, const char* proposedName,
                         wxWindow* parent, const wxBitmapBundle& icon = {});

  int GetReply() const { return reply_; }
  // The name typed into the edit, or empty when it was left as shown.
  std::string GetNewName() const;

 private:
  void Answer(int reply, bool ok);
  void OnNameChanged();

  std::string shownName_;
  std::string initialName_;
  std::string newName_;
  int reply_ = 2;
  wxTextCtrl* nameEdit_ = nullptr;
  wxButton* renameButton_ = nullptr;
};
