/*
 * Registers a program as the handler of file types and checks whether that claim still holds.
 * RegisterFileTypes first writes a hidden entry into the applications folder under DataHome. It
 * then puts the entry's id first in mimeapps.list under ConfigHome and in any existing
 * desktop-specific list there, and finally refreshes the desktop database. ListedDefaultFor and
 * FileTypesClaimedByOthers read the lists back in the precedence order given by MimeAppsListFiles.
 */
#include "FileTypeRegistration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <strings.h>

#include "DesktopEntry.h"
#include "MimeAppsListFile.h"
#include "MimeAssociations.h"
#include "ProgramLauncher.h"
#include "WholeBytes.h"
#include "XdgFolders.h"

namespace shell {

namespace {

int MakeFolders(const std::string& path) {
  // The search starts at index 1 so that a leading '/' yields no empty prefix: /home/u/x creates
  // /home, /home/u and /home/u/x, accepting those that already exist. The last pass uses the whole
  // path.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

// Replaces our own entry `file` with `text` through a temporary beside it.
int ReplaceFile(const std::string& file, const std::string& text) {
  std::string temporary = file + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  const bool written = whole_bytes::Write(fd, text.data(), text.size()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // Captured before close, with EIO used when errno is 0.
  const int error = errno != 0 ? errno : EIO;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    const int failure = written ? errno : error;
    ::unlink(temporary.c_str());
    return failure != 0 ? failure : EIO;
  }
  return 0;
}

std::string EntryText(const FileTypeClaim& claim) {
  // The program always in quotes, so a path with blanks stays one argument.
  const std::string exec = EscapeKeyFileString(QuoteExecArgument(claim.program, true) + " %f");
  std::string types;
  // Each type ends in ';', as in text/plain;image/png;.
  for (const auto& type : claim.mimeTypes) types += type + ";";
  return "[Desktop Entry]\nType=Application\nName=" + claim.name + "\nExec=" + exec +
         "\nMimeType=" + types + "\nNoDisplay=true\nTerminal=false\n";
}

}  // namespace

int RegisterFileTypes(const FileTypeClaim& claim) {
  const std::string applications = DataHome() + "/applications";
  if (const int error = MakeFolders(applications)) return error;
  // The entry is written before the lists, so the id that the lists name already resolves to a
  // file.
  if (const int error = ReplaceFile(applications + "/" + claim.desktopId, EntryText(claim))) return error;
  const std::string config = ConfigHome();
  if (const int error = MakeFolders(config)) return error;
  const std::string list = config + "/mimeapps.list";
  if (const int error = PutDefaultFirst(list, claim.mimeTypes, claim.desktopId)) return error;
  // The user's list for this desktop comes first; a default there would win.
  for (const auto& desktop : CurrentDesktopNames()) {
    const std::string own = config + "/" + desktop + "-mimeapps.list";
    // Desktop-specific lists are edited only when they already exist; none is created.
    if (::access(own.c_str(), F_OK) != 0) continue;
    if (const int error = PutDefaultFirst(own, claim.mimeTypes, claim.desktopId)) return error;
  }
  // The desktop's cache of types to programs; without the tool the lists suffice.
  if (!FindProgramInPath("update-desktop-database").empty())
    RunHelper("update-desktop-database", {applications}, std::chrono::seconds(10));
  return 0;
}

std::string ListedDefaultFor(const std::string& mimeType) {
  for (const auto& file : MimeAppsListFiles()) {
    const std::string value = ReadKeyFileValue(file, "Default Applications", mimeType);
    // Only the id before the first ';' counts. A value that starts with ';' gives an empty first
    // id, and the next file is tried.
    const std::string first = value.substr(0, value.find(';'));
    if (!first.empty()) return first;
  }
  return {};
}

bool FileTypesClaimedByOthers(const FileTypeClaim& claim) {
  for (const auto& type : claim.mimeTypes)
    if (::strcasecmp(ListedDefaultFor(type).c_str(), claim.desktopId.c_str()) != 0) return true;
  return false;
}

}  // namespace shell
