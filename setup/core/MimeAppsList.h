// Setting a default application in the user's mimeapps.list without touching
// anything else in it: other groups, other types, the user's other ids for the
// type, comments, a link and the file's mode stay as they are.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/mimeapps.list
std::string UserMimeAppsListPath();
// Puts `desktopId` first for `mimeType` in [Default Applications], the ids
// listed before after it; 0 or an errno value.
int SetDefaultApplication(const std::string& file, const std::string& mimeType,
                          const std::string& desktopId);
// Takes our id out of `mimeType`'s defaults, the user's ids left as listed; a
// list left empty takes `previous` back (none: the line goes). A group left
// empty goes, and so does a file left empty. `wasOurs` tells whether the
// default was ours. 0 or an errno.
int RestoreDefaultApplication(const std::string& file, const std::string& mimeType,
                              const std::string& ours, const std::string& previous, bool* wasOurs);
