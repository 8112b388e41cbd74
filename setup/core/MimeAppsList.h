// Setting a default application in the user's mimeapps.list without touching
// anything else in it: other groups, other types and comments stay as they are.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/mimeapps.list
std::string UserMimeAppsListPath();
// Sets `mimeType` to `desktopId` in [Default Applications]; 0 or an errno value.
int SetDefaultApplication(const std::string& file, const std::string& mimeType,
                          const std::string& desktopId);
// Where `mimeType`'s default is still `ours`, takes our id out of it and puts
// `previous` back (none: the line goes). A group left empty goes, and so does a
// file left empty. `wasOurs` tells whether the default was ours. 0 or an errno.
int RestoreDefaultApplication(const std::string& file, const std::string& mimeType,
                              const std::string& ours, const std::string& previous, bool* wasOurs);
