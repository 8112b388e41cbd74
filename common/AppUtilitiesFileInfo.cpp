// File, folder and file-system questions of the utility object.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "AppUtilities.h"
#include "Wildcard.h"

namespace {

// Attribute bits that FindFirstFileWithAttributes computes for each entry and tests against the
// caller's mask.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeFolder = 0x10;

// Returns the entry names of a folder without "." and "..", sorted bytewise so that callers see a
// stable order. An empty folder string means the current directory. A folder that cannot be opened
// gives an empty list, the same as an empty folder.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool CAppUtilities::GetFileModifiedTime(std::string_view path, int64_t& seconds) const {
  struct stat st {};
  // An empty path fails without calling stat. On failure `seconds` is left unchanged.
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return false;
  seconds = st.st_mtim.tv_sec;
  return true;
}

int64_t CAppUtilities::GetFileSize(std::string_view path) const {
  if (path.empty()) return 0;
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  // Returns 0 for an empty path, a file that cannot be opened, or anything that is not a regular
  // file, such as a folder. So 0 does not tell an empty file apart from a failure.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok ? static_cast<int64_t>(st.st_size) : 0;
}

bool CAppUtilities::AppendFileContents(FILE* target, FILE* source, bool close) const {
  if (target == nullptr || source == nullptr) return false;
  // Seeking to the end makes the copy append wherever the target's position was. If the seek
  // fails, no data is copied, but the streams are still closed below when `close` is set.
  bool ok = std::fseek(target, 0, SEEK_END) == 0;
  char chunk[16384];
  while (ok) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, source);
    if (got > 0 && std::fwrite(chunk, 1, got, target) != got) ok = false;
    // A short read means end of file or an error. The error case is caught by ferror after the
    // loop.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(source) || std::fflush(target) != 0) ok = false;
  // With `close` set, both streams are closed whatever happened before, so the caller must not use
  // either one afterwards.
  if (close) {
    std::fclose(source);
    if (std::fclose(target) != 0) ok = false;
  }
  return ok;
}

bool CAppUtilities::GetDiskFreeSpaceInfo(std::string_view path, uint64_t& freeBytes,
                                         std::string* freeBlocks, std::string* bytesPerBlock,
                                         std::string* blocksPerCluster) const {
  struct statvfs fs {};
  if (path.empty() || ::statvfs(std::string(path).c_str(), &fs) != 0) return false;
  // This uses the blocks available to unprivileged users, not all free blocks. For example,
  // f_bavail 1000 with f_frsize 4096 gives 4,096,000 bytes.
  freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (freeBlocks) *freeBlocks = std::to_string(fs.f_bavail);
  if (bytesPerBlock) *bytesPerBlock = std::to_string(fs.f_frsize);
  if (blocksPerCluster) blocksPerCluster->assign(1, '1');
  return true;
}

bool CAppUtilities::FindFirstSubfolder(std::string_view folder, std::string_view subPath) const {
  // A folder containing "*.*" is dropped entirely, so the search then rests on subPath alone.
  std::string path(folder.find("*.*") == std::string_view::npos ? folder : std::string_view());
  if (!subPath.empty()) path = CombinePath(path, subPath);
  if (path.empty()) return false;
  for (const auto& name : ListFolder(path)) {
    struct stat st {};
    // Because stat follows symbolic links, a link to a folder also counts as a subfolder.
    if (::stat(CombinePath(path, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

std::string CAppUtilities::FindFirstFileWithAttributes(std::string_view pattern,
                                                       std::string_view folder,
                                                       uint32_t attributeMask) const {
  const std::string base(folder);
  for (const auto& name : ListFolder(base)) {
    // Names starting with '.' are skipped before any pattern test.
    if (name.front() == '.' || !WildcardMatch(name, pattern, false)) continue;
    const std::string path = CombinePath(base, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= kAttributeFolder;
    // "Read-only" here means this process may not write the entry according to access(), not what
    // the mode bits say.
    if (::access(path.c_str(), W_OK) != 0) attributes |= kAttributeReadOnly;
    // Every bit in the mask must be set, but extra bits are allowed. For example, a mask of
    // kAttributeFolder also matches read-only folders, and a mask of 0 returns the first entry
    // whose name matches.
    if ((attributes & attributeMask) == attributeMask) return path;
  }
  return {};
}
