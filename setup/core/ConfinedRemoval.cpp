/*
 * Removes the files and empty folders an installation record names, but only inside a set of
 * roots: the install folder and the user's data, config and desktop folders. The constructor fixes
 * those roots, plus the folders above them inside the home folder. Allowed picks the longest root
 * a path lies below and the folder to start from. OpenParent opens that start folder and walks
 * each further part with O_NOFOLLOW to a descriptor for the path's parent. RemoveFile and
 * RemoveEmptyFolder then stat, check and unlink the last part relative to that descriptor, and
 * treat a missing folder on the way as already gone.
 */
#include "ConfinedRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "InstallManifest.h"
#include "XdgFolders.h"

namespace {

// A lone "/" is kept, so the root never becomes an empty string; "/a//" becomes "/a".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Absolute, no empty, "." or ".." part, no trailing "/".
bool IsPlainAbsolute(const std::string& path) {
  // Rejects "" and "/". For "/a/b" the loop sees "a" (start 1, end 3), then "b" (start 4, end 4),
  // then stops at start 5; "/a//b" fails on its empty part.
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// "/a/b" gives "/a", and "/a" gives "/" because rfind returns 0 and the max lifts it to 1.
std::string Parent(const std::string& path) { return path.substr(0, std::max<size_t>(1, path.rfind('/'))); }

// The '/' check keeps "/homeX" from counting as below "/home", and the size check needs at least
// one character after that slash, so a folder is never below itself.
bool StrictlyBelow(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1 && path.front() == '/';
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

}  // namespace

// kRemoved and kGone need no explanation and get the empty string.
std::string RemovalText(Removal removal) {
  switch (removal) {
    case Removal::kChanged: return "changed since the installation, kept";
    case Removal::kNotEmpty: return "not empty, kept";
    case Removal::kRefused: return "outside the installation's folders, not touched";
    case Removal::kFailed: return "could not be removed";
    default: return "";
  }
}

CConfinedRemoval::CConfinedRemoval(const std::string& installFolder) {
  // Stored without a trailing slash so the comparisons with roots and paths match.
  home_ = WithoutTrailingSlash(shell::HomeFolder());
  const auto addRoot = [this](const std::string& folder) {
    const std::string root = WithoutTrailingSlash(folder);
    // Duplicates are dropped, and the home folder itself never becomes a root.
    if (!IsPlainAbsolute(root) || root == home_) return;
    for (const auto& known : roots_)
      if (known == root) return;
    roots_.push_back(root);
  };
  const std::string install = WithoutTrailingSlash(installFolder);
  // installFolder_ stays empty unless the folder is plain and not home, so Allowed never mistakes
  // another root for it.
  if (IsPlainAbsolute(install) && install != home_) {
    addRoot(install);
    installFolder_ = install;
  }
  addRoot(shell::DataHome());
  addRoot(shell::ConfigHome());
  // After the last root, the loop below records each root and every folder above it while still
  // strictly below home: for /home/u/.local/lib/brontal that is the root, /home/u/.local/lib and
  // /home/u/.local.
  addRoot(shell::SpecialFolderPath(shell::SpecialFolder::Desktop));
  // The installation may have made the roots and the folders above them in the
  // home folder (~/.local/lib); empty, they may go.
  for (const std::string& root : roots_)
    for (std::string up = root; up == root || StrictlyBelow(up, home_); up = Parent(up))
      if (std::find(folderOnly_.begin(), folderOnly_.end(), up) == folderOnly_.end())
        folderOnly_.push_back(up);
}

bool CConfinedRemoval::Allowed(const std::string& path, std::string* base, bool folder) const {
  if (!IsPlainAbsolute(path) || path == home_) return false;
  const std::string* best = nullptr;
  for (const auto& root : roots_)
    if (StrictlyBelow(path, root) && (!best || root.size() > best->size())) best = &root;
  if (best) {
    // The install folder itself is entered without following a link too:
    // only the folders the user's desktop names are taken as they stand.
    if (base) *base = *best == installFolder_ ? Parent(installFolder_) : *best;
    return true;
  }
  // A path below no root passes only as a folder that is itself a root or lies above one; its walk
  // starts from its parent.
  if (!folder || std::find(folderOnly_.begin(), folderOnly_.end(), path) == folderOnly_.end())
    return false;
  if (base) *base = Parent(path);
  return true;
}

int CConfinedRemoval::OpenParent(const std::string& path, bool folder, std::string* leaf,
                                 std::string* why) const {
  std::string base;
  if (!Allowed(path, &base, folder)) {
    *why = RemovalText(Removal::kRefused);
    return -1;
  }
  // The root itself is trusted as it stands (it may be reached through a link).
  int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("cannot open ") + base + ": " + strerror(errno);
    return -1;
  }
  // Skips the base and its slash. With base "/home/u/.local/share" and path
  // ".../share/applications/x.desktop", only "applications" is opened here and "x.desktop" becomes
  // the leaf.
  size_t start = base == "/" ? 1 : base.size() + 1;
  for (;;) {
    const size_t end = path.find('/', start);
    if (end == std::string::npos) break;
    const std::string part = path.substr(start, end - start);
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved before close, which may change errno.
    const int error = errno;
    close(fd);
    if (next < 0) {
      *why = error == ENOENT ? "" : path.substr(0, end) + " is not a plain folder (" + strerror(error) + ")";
      return -1;
    }
    fd = next;
    start = end + 1;
  }
  *leaf = path.substr(start);
  return fd;
}

Removal CConfinedRemoval::RemoveFile(const std::string& path, uint64_t size, const std::string& sha256,
                                     std::string* why) {
  std::string leaf;
  why->clear();
  const int parent = OpenParent(path, false, &leaf, why);
  if (parent < 0) {
    // When the walk failed, checking Allowed again tells a refused path apart from one that could
    // not be reached.
    if (why->empty()) return Removal::kGone;
    return Allowed(path) ? Removal::kFailed : Removal::kRefused;
  }
  struct stat st;
  Removal result = Removal::kRemoved;
  // AT_SYMLINK_NOFOLLOW describes a link itself. A link is not regular, so it skips the hash check
  // and is unlinked.
  if (fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result = errno == ENOENT ? Removal::kGone : Removal::kFailed;
    if (result == Removal::kFailed) *why = strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    *why = "a folder stands where a file was installed";
    result = Removal::kChanged;
  } else if (S_ISREG(st.st_mode) && !sha256.empty()) {
    // O_NOFOLLOW keeps a file swapped for a link since the stat from being followed.
    const int fd = openat(parent, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    uint64_t actualSize = 0;
    std::string actualSha;
    if (fd < 0 || !DescribeOpenFile(fd, &actualSize, &actualSha)) {
      *why = "cannot be read to compare it with the installed file";
      result = Removal::kFailed;
    } else if (actualSize != size || actualSha != sha256) {
      *why = RemovalText(Removal::kChanged);
      result = Removal::kChanged;
    }
    if (fd >= 0) close(fd);
  }
  // With flags 0, unlinkat removes the entry itself: a link goes, its target stays.
  if (result == Removal::kRemoved && unlinkat(parent, leaf.c_str(), 0) != 0) {
    *why = strerror(errno);
    result = Removal::kFailed;
  }
  close(parent);
  return result;
}

Removal CConfinedRemoval::RemoveEmptyFolder(const std::string& path, std::string* why) {
  std::string leaf;
  why->clear();
  // Passing `folder` true lets roots and the folders above them be removed when empty.
  const int parent = OpenParent(path, true, &leaf, why);
  if (parent < 0) {
    if (why->empty()) return Removal::kGone;
    return Allowed(path, nullptr, true) ? Removal::kFailed : Removal::kRefused;
  }
  struct stat st;
  Removal result = Removal::kRemoved;
  if (fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result = errno == ENOENT ? Removal::kGone : Removal::kFailed;
  } else if (!S_ISDIR(st.st_mode)) {
    *why = "no longer a plain folder, kept";
    result = Removal::kChanged;
  } else if (unlinkat(parent, leaf.c_str(), AT_REMOVEDIR) != 0) {
    // An rmdir of a folder with something in it may fail with ENOTEMPTY or EEXIST; both mean kept.
    result = errno == ENOTEMPTY || errno == EEXIST ? Removal::kNotEmpty : Removal::kFailed;
    *why = result == Removal::kNotEmpty ? RemovalText(result) : strerror(errno);
  }
  close(parent);
  return result;
}
