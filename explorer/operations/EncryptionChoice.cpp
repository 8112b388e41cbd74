/*
 * Holds the dialog's method and password; stored kinds outside 2..4 become traditional ZIP, and
 * ChooseAes clamps positions into 2..4.
 */
#include "EncryptionChoice.h"

#include <algorithm>

EncryptionChoice::EncryptionChoice(int storedKind, bool masked, bool passwordOnly)
    : method_(storedKind >= 2 && storedKind <= 4 ? storedKind : 1),
      masked_(masked),
      passwordOnly_(passwordOnly) {}

void EncryptionChoice::ChooseAes(int position) { method_ = 2 + std::clamp(position, 0, 2); }

bool EncryptionChoice::OkEnabled() const {
  if (password_.empty() || !masked_ || passwordOnly_) return true;
  return verify_ == password_;
}
