/*
 * Moves a file into a fixed folder among the user's documents without ever replacing a file there.
 * A hard link claims a free name, and across file systems an exclusive copy does the same.
 * Numbered names are tried in turn until one is free or 1000 have been tried.
 */
#include "KeptCopies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "WholeBytes.h"
#include "XdgFolders.h"

namespace {

std::string NameWithNumber(const std::string& name, int number) {
  // Number 1 is the bare name; the others go before the last dot. With 2, "notes.txt" gives
  // "notes, 2.txt" and "a.tar.gz" gives "a.tar, 2.gz", while ".profile", whose only dot is first,
  // gives ".profile, 2".
  if (number == 1) return name;
  const size_t dot = name.rfind('.');
  const std::string suffix = ", " + std::to_string(number);
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

bool MakeFolders(const std::string& folder) {
  // Creates each ancestor in turn, starting after a leading slash. An existing one is accepted,
  // and the final stat makes sure the last one is a folder and not a file of that name.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A copy to a name that must not exist yet, then the source goes: for a move
// across file systems. False leaves no partial copy.
bool CopyThenRemove(const std::string& from, const std::string& to, bool* taken) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes the copy fail on an existing name, and taken tells the caller to try the next
  // number rather than give up.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    *taken = errno == EEXIST;
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = whole_bytes::ReadOnce(in, buffer.data(), buffer.size());
    if (n == 0) break;
    ok = n > 0 && whole_bytes::Write(out, buffer.data(), static_cast<size_t>(n));
    if (!ok) break;
  }
  // The copy is flushed to disk before the source is removed, so the source goes only once its
  // copy is stored.
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string KeptCopiesFolder() {
  return shell::UserDirectory("DOCUMENTS") + "/Brontal Explorer kept copies";
}

std::string MoveToKeptCopies(const std::string& file) {
  const std::string folder = KeptCopiesFolder();
  if (!MakeFolders(folder)) return {};
  const size_t slash = file.rfind('/');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  for (int number = 1; number <= 1000; ++number) {
    const std::string target = folder + "/" + NameWithNumber(name, number);
    // A hard link never replaces a file; the name is then free of the temporary folder.
    if (::link(file.c_str(), target.c_str()) == 0) {
      ::unlink(file.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    // Copying is tried only when the link failed for crossing file systems, for permission or for
    // lack of support; any other error leaves the file in place.
    if (errno != EXDEV && errno != EPERM && errno != ENOTSUP) return {};
    bool taken = false;
    if (CopyThenRemove(file, target, &taken)) return target;
    if (!taken) return {};
  }
  return {};
}
