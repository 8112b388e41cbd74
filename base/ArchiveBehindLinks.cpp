/*
 * Resolves an archive path to the file that a write must replace. realpath is tried first. If it
 * fails, the links are walked one at a time with lstat and readlink, up to 40 hops, and the walk
 * stops at the first name that is not a link or does not exist yet.
 */
#include "ArchiveBehindLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string resolved(real);
  free(real);
  return resolved;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ArchiveBehindLinks(const std::string& path) {
  if (const std::string real = RealPath(path); !real.empty()) return real;
  // A dangling link: the archive is made where it points. As many hops as the
  // system itself follows.
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    // On the first hop this means `path` itself is no link or cannot be looked at, so it is
    // returned unchanged. Later, `current` is the missing or plain file the chain ends at.
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return hop == 0 ? path : current;
    // st_size is the length of the link text. A size of 0 gets a 4096-byte buffer instead.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) > target.size()) return path;
    target.resize(static_cast<size_t>(n));
    // A relative target is taken from the link's own folder: link "a/b" pointing to "c" gives
    // "a/c".
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  return path;
}
