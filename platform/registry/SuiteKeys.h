// The keys the suite's programs keep their settings and histories under, below
// the maker's key in the user's hive. The programs' profiles take their names
// from here, and "Also remove my settings" removes every key this table names:
// a key a program writes outside it would outlive the uninstall.
#pragma once

#include <string>
#include <string_view>

namespace suite_keys {

inline constexpr char kMaker[] = "Software\\Brontal";

inline constexpr char kExplorer[] = "Brontal Explorer v2.5";             // the explorer; the product's values
inline constexpr char kCommon[] = "Brontal Explorer Common";             // histories every program shares
inline constexpr char kWizard[] = "Brontal Explorer Wizard v2.5";        // the wizard's settings
inline constexpr char kWizardHistories[] = "Brontal Explorer Wizard v2.1";  // the wizard's name histories
inline constexpr char kInPlace[] = "Brontal InPlaceApp";                 // the in-place program's settings
inline constexpr char kInPlaceHistories[] = "Brontal Explorer InPlaceZIP App";  // its histories
inline constexpr char kFindZips[] = "Brontal Explorer FindZips";         // the search program, its projects
inline constexpr char kSetup[] = "SetupApplication";                     // the setup program

// "Software\\Brontal\\<key>\\<below>".
inline std::string Path(std::string_view key, std::string_view below = {}) {
  std::string path = std::string(kMaker).append("\\").append(key);
  if (!below.empty()) path.append("\\").append(below);
  return path;
}

inline constexpr const char* kEveryProgramKey[] = {kExplorer, kCommon,   kWizard,   kWizardHistories,
                                                   kInPlace,  kInPlaceHistories, kFindZips, kSetup};

}  // namespace suite_keys
