// Which program opens a file: its MIME type from the shared MIME database's
// globs, the default application from mimeapps.list (or the desktop's cache),
// and that application's program from its .desktop file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The running desktop's names from XDG_CURRENT_DESKTOP, lower case, as
// mimeapps.list files carry them.
std::vector<std::string> CurrentDesktopNames();
// The mimeapps.list files by precedence: the user's config, the system's
// config folders, then the applications folders; in each the desktop-specific
// lists before the plain one.
std::vector<std::string> MimeAppsListFiles();

// The MIME type the name's globs give ("application/zip"), or empty.
std::string MimeTypeForFileName(std::string_view fileName);
// The desktop file id of the default application for a MIME type, or empty.
std::string DefaultApplicationFor(std::string_view mimeType);
// The full path of a desktop file id in the applications folders, or empty.
std::string FindDesktopFile(std::string_view desktopId);
// The full path of the program that opens `path`, or empty when none is known.
std::string FindAssociatedProgram(std::string_view path);

}  // namespace shell
