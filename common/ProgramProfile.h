// A program's profile: its key "Software\Brontal\<program title>" in the user's
// hive, with named sections (sub-keys such as "Settings\OptionsPanels") holding
// numbers, texts and records. The warning boxes, the resizable sheets and the
// settings record keep their state here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SuiteKeys.h"

// The programs' titles, which name their profile keys.
inline constexpr const char* kExplorerProfileTitle = suite_keys::kExplorer;
inline constexpr const char* kExplorerCommonProfileTitle = suite_keys::kCommon;
inline constexpr const char* kWizardProfileTitle = suite_keys::kWizardHistories;
inline constexpr const char* kInPlaceProfileTitle = suite_keys::kInPlaceHistories;
inline constexpr const char* kProductKeyPath = suite_keys::kMaker;

class CProgramProfile {
 public:
  explicit CProgramProfile(std::string_view programTitle);

  // "Software\Brontal\<title>".
  const std::string& KeyPath() const { return keyPath_; }
  // The full key path of a section; an empty section is the program's key itself.
  std::string SectionPath(std::string_view section) const;

  // A missing value, or one of another type, gives the default.
  uint32_t GetInt(std::string_view section, std::string_view entry, uint32_t defaultValue) const;
  std::string GetString(std::string_view section, std::string_view entry,
                        std::string_view defaultValue = {}) const;
  bool GetBinary(std::string_view section, std::string_view entry, std::vector<uint8_t>* data) const;

  // Each write creates the section when missing; false when the hive refused it.
  bool WriteInt(std::string_view section, std::string_view entry, uint32_t value) const;
  bool WriteString(std::string_view section, std::string_view entry, std::string_view text) const;
  bool WriteBinary(std::string_view section, std::string_view entry, const void* data,
                   size_t size) const;

  bool DeleteEntry(std::string_view section, std::string_view entry) const;
  // Deletes the section with everything below it; true also when it was not there.
  bool DeleteSection(std::string_view section) const;

 private:
  std::string keyPath_;
};

// The running program's profile. Each program names it once at start; before
// that it is the explorer's.
void SetProgramProfile(std::string_view programTitle);
const CProgramProfile& ProgramProfile();
