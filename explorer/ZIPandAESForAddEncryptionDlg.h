// "ZIP Encryption": the password for this add (typed twice while masked) and
// the method, traditional ZIP or AES with 128, 192 or 256 bits. In
// password-only mode it asks the password an encrypted archive needs. The
// password box starts empty: a password typed to open an archive is never
// taken to encrypt new files.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "BalloonToolTip.h"
#include "EncryptionChoice.h"

class CProgramSettings;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CZIPandAESForAddEncryptionDlg : public wxDialog {
 public:
  enum ControlId {
    kPasswordEdit = 1299, kVerifyEdit = 1301, kMaskCheck = 1371, kZipRadio = 652,
    kAesRadio = 653, kAesChoice = 654, kHelpButton = 1266,
  };

  CZIPandAESForAddEncryptionDlg(wxWindow* parent, CProgramSettings* settings, bool passwordOnly = false);

  // Read after OK.
  const std::string& GetPassword() const { return choice_.password(); }
  int GetEncryptionMethod() const { return choice_.method(); }
  // 0 when no password was typed: the add then goes without encryption.
  int GetEncryptionKind() const { return choice_.EncryptionKind(); }

  // Leaves enabled only the kinds the archive type encrypts with.
  void OfferKindsOf(int archiveType);
  bool IsKindOffered(int kind) const;

  // The control handlers, callable as the user would trigger them.
  void SetPasswordText(const std::string& password, const std::string& verify);
  void SetMasked(bool masked);
  void ChooseZip();
  void ChooseAes(int position);
  bool IsOkEnabled() const;

 private:
  void ReadTexts();
  void UpdateOk();

  EncryptionChoice choice_;
  wxTextCtrl* password_[2] = {};  // plain, masked
  wxTextCtrl* verify_[2] = {};
  wxCheckBox* mask_ = nullptr;
  wxRadioButton* zip_ = nullptr;
  wxRadioButton* aes_ = nullptr;
  wxChoice* bits_ = nullptr;
  wxButton* ok_ = nullptr;
  CBalloonToolTip toolTip_;
};
