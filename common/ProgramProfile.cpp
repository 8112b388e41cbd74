/*
 * Maps profile sections onto registry keys in the current user's hive. Each getter and writer
 * builds the section's full path with SectionPath, opens it through a ScopedKey for that one call,
 * and lets the destructor close it. Getters open without creating, so reading never adds keys,
 * while writers create the path first. One process-wide CProgramProfile, held by CurrentProfile,
 * is what ProgramProfile() returns.
 */
#include "ProgramProfile.h"

#include <memory>

#include "Registry.h"

namespace {

// A key opened for one call and closed with it.
class ScopedKey {
 public:
  // result_ keeps the registry's code for ok(); key_ stays null when opening failed, and the
  // destructor closes only a non-null handle.
  ScopedKey(const std::string& path, bool create) {
    result_ = create ? RegCreateKey(HKEY_CURRENT_USER, path, &key_)
                     : RegOpenKey(HKEY_CURRENT_USER, path, &key_);
  }
  ~ScopedKey() {
    if (key_) RegCloseKey(key_);
  }
  // Copying is deleted so each handle is closed exactly once.
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  bool ok() const { return result_ == ERROR_SUCCESS; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  long result_;
};

// Created on first use with the explorer's title. SetProgramProfile destroys and replaces the
// object, so a reference from ProgramProfile() lasts only until the next replacement.
std::unique_ptr<CProgramProfile>& CurrentProfile() {
  static std::unique_ptr<CProgramProfile> profile =
      std::make_unique<CProgramProfile>(kExplorerProfileTitle);
  return profile;
}

}  // namespace

CProgramProfile::CProgramProfile(std::string_view programTitle)
    : keyPath_(std::string(kProductKeyPath).append("\\").append(programTitle)) {}

std::string CProgramProfile::SectionPath(std::string_view section) const {
  // Nested names such as "Settings\OptionsPanels" pass through unchanged as sub-key paths below
  // keyPath_.
  return section.empty() ? keyPath_ : keyPath_ + "\\" + std::string(section);
}

uint32_t CProgramProfile::GetInt(std::string_view section, std::string_view entry,
                                 uint32_t defaultValue) const {
  ScopedKey key(SectionPath(section), false);
  uint32_t value = 0;
  return key.ok() && RegGetDword(key.get(), entry, &value) == ERROR_SUCCESS ? value : defaultValue;
}

std::string CProgramProfile::GetString(std::string_view section, std::string_view entry,
                                       std::string_view defaultValue) const {
  ScopedKey key(SectionPath(section), false);
  std::string text;
  return key.ok() && RegGetString(key.get(), entry, &text) == ERROR_SUCCESS
             ? text
             : std::string(defaultValue);
}

bool CProgramProfile::GetBinary(std::string_view section, std::string_view entry,
                                std::vector<uint8_t>* data) const {
  ScopedKey key(SectionPath(section), false);
  uint32_t type = REG_NONE;
  std::vector<uint8_t> bytes;
  // *data is left untouched on any failure, including a value stored with another type.
  if (!key.ok() || RegQueryValue(key.get(), entry, &type, &bytes) != ERROR_SUCCESS ||
      type != REG_BINARY)
    return false;
  *data = std::move(bytes);
  return true;
}

bool CProgramProfile::WriteInt(std::string_view section, std::string_view entry,
                               uint32_t value) const {
  ScopedKey key(SectionPath(section), true);
  return key.ok() && RegSetDword(key.get(), entry, value) == ERROR_SUCCESS;
}

bool CProgramProfile::WriteString(std::string_view section, std::string_view entry,
                                  std::string_view text) const {
  ScopedKey key(SectionPath(section), true);
  return key.ok() && RegSetString(key.get(), entry, text) == ERROR_SUCCESS;
}

bool CProgramProfile::WriteBinary(std::string_view section, std::string_view entry,
                                  const void* data, size_t size) const {
  ScopedKey key(SectionPath(section), true);
  return key.ok() && RegSetValue(key.get(), entry, REG_BINARY, data, size) == ERROR_SUCCESS;
}

bool CProgramProfile::DeleteEntry(std::string_view section, std::string_view entry) const {
  // Opens without creating, so a missing section gives false rather than a new empty key.
  ScopedKey key(SectionPath(section), false);
  return key.ok() && RegDeleteValue(key.get(), entry) == ERROR_SUCCESS;
}

bool CProgramProfile::DeleteSection(std::string_view section) const {
  // An empty section names the program's own key, so the whole profile is removed.
  const long result = RegDeleteTree(HKEY_CURRENT_USER, SectionPath(section));
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

void SetProgramProfile(std::string_view programTitle) {
  CurrentProfile() = std::make_unique<CProgramProfile>(programTitle);
}

const CProgramProfile& ProgramProfile() { return *CurrentProfile(); }
