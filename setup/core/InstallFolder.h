// The folder the suite is installed into, as the user typed it: "~" expanded,
// and refused when it is not absolute, is "/" or the home folder itself, or holds
// control characters (they would break the launchers and the manifest).
#pragma once

#include <string>

// "~/.local/lib/brontal/" expanded.
std::string DefaultInstallFolder();

// The folder with exactly one trailing "/" and no "." or ".." parts; empty with
// `error` set when it is refused.
std::string NormalizeInstallFolder(const std::string& typed, std::string* error);
