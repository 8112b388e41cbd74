// The encryption dialog's state: the method (traditional ZIP or AES with a key
// length) and the password typed for this add, with the rule that enables OK.
#pragma once

#include <string>

class EncryptionChoice {
 public:
  // `storedKind` is the remembered EncryptionUsed; anything but 2..4 starts on
  // the traditional method.
  explicit EncryptionChoice(int storedKind, bool masked = false, bool passwordOnly = false);

  void ChooseZip() { method_ = 1; }
  // Position 0, 1, 2 of the key-length list: 128, 192, 256 bits.
  void ChooseAes(int position);
  void SetPassword(std::string text) { password_ = std::move(text); }
  void SetVerify(std::string text) { verify_ = std::move(text); }
  void SetMasked(bool masked) { masked_ = masked; }

  int method() const { return method_; }  // 1..4
  bool aes() const { return method_ >= 2; }
  int aesPosition() const { return aes() ? method_ - 2 : 0; }
  bool masked() const { return masked_; }
  bool passwordOnly() const { return passwordOnly_; }
  const std::string& password() const { return password_; }
  // An empty password continues without encryption; a masked one must be typed twice.
  bool OkEnabled() const;
  // The kind the add uses: 0 without a password.
  int EncryptionKind() const { return password_.empty() ? 0 : method_; }

 private:
  int method_ = 1;
  bool masked_;
  bool passwordOnly_;
  std::string password_;
  std::string verify_;
};
