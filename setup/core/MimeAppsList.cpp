/*
 * Thin wrappers that place the user's mimeapps.list under the XDG config folder and hand setting
 * and restoring a type's default to the shared key-file helpers, returning their 0-or-errno result
 * unchanged.
 */
#include "MimeAppsList.h"

#include "MimeAppsListFile.h"
#include "XdgFolders.h"

std::string UserMimeAppsListPath() { return shell::ConfigHome() + "/mimeapps.list"; }

int SetDefaultApplication(const std::string& file, const std::string& mimeType,
                          const std::string& desktopId) {
  return shell::PutDefaultFirst(file, {mimeType}, desktopId);
}

int RestoreDefaultApplication(const std::string& file, const std::string& mimeType,
                              const std::string& ours, const std::string& previous, bool* wasOurs) {
  return shell::TakeOutDefault(file, mimeType, ours, previous, wasOurs);
}
