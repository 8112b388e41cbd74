// The user's folders as the XDG base-directory and user-dirs conventions name them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

std::string HomeFolder();
std::string ConfigHome();                   // $XDG_CONFIG_HOME or ~/.config
std::string DataHome();                     // $XDG_DATA_HOME or ~/.local/share
std::vector<std::string> ConfigDirs();      // $XDG_CONFIG_DIRS or /etc/xdg
std::vector<std::string> DataDirs();        // $XDG_DATA_DIRS or /usr/local/share:/usr/share

// A user folder from user-dirs.dirs ("DESKTOP", "DOCUMENTS", ...), or its usual
// default below the home folder.
std::string UserDirectory(std::string_view name);

enum class SpecialFolder {
  Desktop,      // the user's desktop folder
  StartMenu,    // where menu entries (.desktop files) of the user live
  SystemPrograms,  // where the system's programs live
  QuickLaunch,  // no counterpart on Linux desktops: empty
};
std::string SpecialFolderPath(SpecialFolder folder);

}  // namespace shell
