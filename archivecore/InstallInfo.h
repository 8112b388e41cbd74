// The values the explorer writes at every start so the other programs find it:
// its version and its folder, under the explorer's key of the user's hive.
#pragma once

#include <string_view>

inline constexpr char kExplorerVersion[] = "2.5.8727";

// `programFolder` is stored with a trailing "/". True when both values were written.
bool WriteInstallInfo(std::string_view programFolder);
