// File, folder and path-kind questions.
#include "FileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "PathTexts.h"

namespace {

bool HasWildcardName(std::string_view path) {
  const PathParts parts = SplitPath(path);
  return (parts.baseName + parts.extension).find_first_of("*?") != std::string::npos;
}

// The path without a base name that holds "*" or "?".
std::string StripWildcardName(std::string_view path) {
  if (!HasWildcardName(path)) return std::string(path);
  return SplitPath(path).folder;
}

}  // namespace

namespace file_facts {

bool FileExists(std::string_view path) {
  return !path.empty() && ::access(std::string(path).c_str(), F_OK) == 0;
}

bool FolderExists(std::string_view path) {
  if (path.empty()) return false;
  const std::string name(path);
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(name.c_str(), X_OK) == 0;
}

int ClassifyPath(std::string_view path) {
  if (path.empty()) return PATH_NOT_FOUND;
  const std::string reduced = StripWildcardName(path);
  if (FolderExists(reduced)) return PATH_FOLDER;
  if (FileExists(reduced)) return PATH_FILE;
  return PATH_NOT_FOUND;
}

int ClassifyPathWithRoot(std::string_view path) {
  return path == "/" ? PATH_DRIVE_ROOT : ClassifyPath(path);
}

bool GetFileModifiedTime(std::string_view path, int64_t& seconds) {
  struct stat st {};
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return false;
  seconds = st.st_mtim.tv_sec;
  return true;
}

int64_t GetFileSize(std::string_view path) {
  if (path.empty()) return 0;
  // Without blocking: a pipe has no size to give and is not waited on.
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace file_facts
