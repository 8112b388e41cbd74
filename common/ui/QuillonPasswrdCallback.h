// The password question for an archive with encrypted entries.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class CQuillonPasswrdCallback : public wxDialog {
 public:
  explicit CQuillonPasswrdCallback(wxWindow* parent);
  // The text confirmed with OK (empty before).
  const std::string& password() const { return password_; }
  ~CQuillonPasswrdCallback() override;

 private:
  wxTextCtrl* edit_ = nullptr;
  std::string password_;
};
