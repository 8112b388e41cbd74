// The password question for an archive with encrypted entries.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class CQuillonPasswrdCallback : public wxDialog {
 public:
  // `lastWasWrong`: the password given before was refused, and the question says so.
  explicit CQuillonPasswrdCallback(wxWindow* parent, bool lastWasWrong = false);
  // The text confirmed with OK (empty before).
  const std::string& password() const { return password_; }
  bool SaysLastWasWrong() const { return lastWasWrong_; }
  ~CQuillonPasswrdCallback() override;

 private:
  wxTextCtrl* edit_ = nullptr;
  std::string password_;
  bool lastWasWrong_ = false;
};
