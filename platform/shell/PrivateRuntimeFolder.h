// The user's private folder for files one program hands to another:
// "$XDG_RUNTIME_DIR/brontal", or "$XDG_CACHE_HOME/brontal/runtime" (~/.cache)
// where there is no runtime folder. It is used only when it is a real folder
// (not a link) owned by this user with no access for anyone else.
#pragma once

#include <string>

namespace shell {

// The folder, created (mode 0700) when `create` is set and it is missing; empty
// when there is none or it fails the checks.
std::string PrivateRuntimeFolder(bool create);

}  // namespace shell
