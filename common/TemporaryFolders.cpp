// Temporary folders and folder trees.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "PathTexts.h"

namespace {

std::string SystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// The real path of an existing folder, or empty.
std::string RealFolder(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// True for "/", the home folder and any folder that holds it.
bool IsProtectedFolder(const std::string& realFolder) {
  if (realFolder.empty() || realFolder == "/") return true;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return false;
  const std::string realHome = RealFolder(home);
  if (realHome.empty()) return false;
  return realHome == realFolder ||
         (realHome.size() > realFolder.size() &&
          realHome.compare(0, realFolder.size(), realFolder) == 0 &&
          realHome[realFolder.size()] == '/');
}

// Opens the sub-folder `name` that fstatat reported as `st`, without following a
// symlink, and makes it writable for us so its entries can go. -1 when it cannot
// be opened or is no longer the folder that was examined.
int OpenChildFolder(int dirFd, const std::string& name, const struct stat& st) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirFd, name.c_str(), kFlags);
  if (fd < 0 && errno == EACCES) {
    ::fchmodat(dirFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
    fd = ::openat(dirFd, name.c_str(), kFlags);
  }
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    ::close(fd);
    return -1;
  }
  if ((opened.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (opened.st_mode & 07777) | S_IRWXU);
  return fd;
}

// Empties the folder open at `dirFd` (which it takes over). Entries are examined with
// lstat-like calls and sub-folders opened with O_NOFOLLOW, so a symlink is removed
// as a link and never entered. False when it cannot be listed.
bool EmptyFolder(int dirFd, bool subFolders) {
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      ::unlinkat(dirFd, name.c_str(), 0);
      continue;
    }
    if (!subFolders) continue;
    const int childFd = OpenChildFolder(dirFd, name, st);
    if (childFd >= 0) EmptyFolder(childFd, true);
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
  return true;
}

}  // namespace

namespace folder_tree {

std::string CreateTempFolder(CTempFileList& temps) {
  std::string pattern = SystemTempFolder() + "brontal-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  pattern += '/';
  temps.Add(pattern, CTempFileList::kFolder, 1);
  return pattern;
}

std::string MakeTempFileName(CTempFileList& temps, std::string_view folder,
                             std::string_view suffix) {
  std::string base(folder);
  if (base.empty()) {
    base = CreateTempFolder(temps);
    if (base.empty()) return {};
  }
  std::string pattern = path_text::CombinePath(base, "tmpXXXXXX") + std::string(suffix);
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  ::close(fd);
  temps.Add(pattern, CTempFileList::kFile, 1);
  return pattern;
}

bool CreateFolderTree(std::string_view path) {
  if (path.empty()) return false;
  std::string walked;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    walked.assign(path.substr(0, end));
    if (end > start && !file_facts::FolderExists(walked) && ::mkdir(walked.c_str(), 0777) != 0 &&
        errno != EEXIST) {
      return false;
    }
    start = end + 1;
  }
  return file_facts::FolderExists(path);
}

bool DeleteFolderTree(std::string_view folder, bool subFolders) {
  if (folder.empty()) return false;
  std::string path(folder);
  if (path.size() >= 3 && path.compare(path.size() - 3, 3, "*.*") == 0) path.resize(path.size() - 3);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (IsProtectedFolder(RealFolder(path))) return false;
  const int fd = OpenChildFolder(AT_FDCWD, path, st);
  if (fd < 0) return false;
  if (!EmptyFolder(fd, subFolders)) return false;
  ::rmdir(path.c_str());
  return true;
}

}  // namespace folder_tree
