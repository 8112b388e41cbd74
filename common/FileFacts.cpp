// File, folder and path-kind questions.
#include "FileFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PathTexts.h"
#include "PlaceList.h"
#include "Wildcard.h"

namespace {

// The names in a folder other than "." and "..", sorted so answers do not
// depend on the order the file system keeps.
std::vector<std::string> FactsListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // An empty folder text means the current folder.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  // A folder that cannot be opened yields no names, so callers see an empty folder.
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // When the prefix is longer than the text, the whole text is compared and differs, so the answer
  // is false.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

namespace file_facts {

bool HasWildcardName(std::string_view path) {
  const PathParts parts = SplitPath(path);
  return (parts.baseName + parts.extension).find_first_of("*?") != std::string::npos;
}

std::string StripWildcardName(std::string_view path) {
  if (!HasWildcardName(path)) return std::string(path);
  return SplitPath(path).folder;
}

bool FileExistsInCurrentDir(std::string_view path) {
  if (path.empty()) return false;
  // A relative "a.txt" is tested as "/a.txt".
  return FileExists(path.front() == '/' ? std::string(path) : "/" + std::string(path));
}

bool FileExists(std::string_view path) {
  return !path.empty() && ::access(std::string(path).c_str(), F_OK) == 0;
}

bool FolderExists(std::string_view path) {
  if (path.empty()) return false;
  const std::string name(path);
  struct stat st {};
  // X_OK on a folder is search permission, so a folder we may not enter counts as absent.
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(name.c_str(), X_OK) == 0;
}

int ClassifyPath(std::string_view path) {
  if (path.empty()) return PATH_NOT_FOUND;
  const std::string reduced = StripWildcardName(path);
  // The folder test comes first because FileExists also holds for folders.
  if (FolderExists(reduced)) return PATH_FOLDER;
  if (FileExists(reduced)) return PATH_FILE;
  return PATH_NOT_FOUND;
}

int ClassifyPathWithRoot(std::string_view path) {
  // Only exactly "/" is the root; "//" goes through ClassifyPath.
  return path == "/" ? PATH_DRIVE_ROOT : ClassifyPath(path);
}

bool GetFileModifiedTime(std::string_view path, int64_t& seconds) {
  struct stat st {};
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return false;
  // Whole seconds only; the nanoseconds are dropped.
  seconds = st.st_mtim.tv_sec;
  return true;
}

int64_t GetFileSize(std::string_view path) {
  if (path.empty()) return 0;
  // Without blocking: a pipe has no size to give and is not waited on.
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  // A folder, device or pipe gives 0, like a missing path.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok ? static_cast<int64_t>(st.st_size) : 0;
}

bool AppendFileContents(FILE* target, FILE* source, bool close) {
  if (target == nullptr || source == nullptr) return false;
  // Seeking to the end first makes the copy append wherever the target stood.
  bool ok = std::fseek(target, 0, SEEK_END) == 0;
  char chunk[16384];
  while (ok) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, source);
    if (got > 0 && std::fwrite(chunk, 1, got, target) != got) ok = false;
    // A short read ends the loop, at end of file or on an error; ferror below tells the two apart.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(source) || std::fflush(target) != 0) ok = false;
  if (close) {
    // Only the target's fclose result counts toward the answer.
    std::fclose(source);
    if (std::fclose(target) != 0) ok = false;
  }
  return ok;
}

bool GetDiskFreeSpaceInfo(std::string_view path, uint64_t& freeBytes, std::string* freeBlocks,
                          std::string* bytesPerBlock, std::string* blocksPerCluster) {
  struct statvfs fs {};
  if (path.empty() || ::statvfs(std::string(path).c_str(), &fs) != 0) return false;
  // Blocks free for unprivileged use times the fragment size; for example, 1000 × 4096 gives
  // 4096000.
  freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (freeBlocks) *freeBlocks = std::to_string(fs.f_bavail);
  if (bytesPerBlock) *bytesPerBlock = std::to_string(fs.f_frsize);
  if (blocksPerCluster) blocksPerCluster->assign(1, '1');
  return true;
}

int DriveTypeOfMount(std::string_view device, std::string_view point, std::string_view type) {
  // Type tests come before mount-point tests, so an NFS share under /media is remote and a tmpfs
  // at "/" is a RAM disk.
  if (OneOf(type, {"iso9660", "udf"})) return DRIVE_CDROM;
  if (OneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph",
                   "glusterfs", "sshfs", "fuse.sshfs", "davfs", "fuse.davfs2", "fuse.rclone"}) ||
      StartsWith(device, "//") || device.find(":/") != std::string_view::npos) {
    return DRIVE_REMOTE;
  }
  if (OneOf(type, {"tmpfs", "ramfs"})) return DRIVE_RAMDISK;
  if (StartsWith(point, "/media/") || StartsWith(point, "/run/media/")) return DRIVE_REMOVABLE;
  if (point == "/") return DRIVE_FIXED;
  // Loop devices and squashfs images fall through to DRIVE_UNKNOWN.
  if (StartsWith(device, "/dev/") && !StartsWith(device, "/dev/loop") && type != "squashfs") {
    return DRIVE_FIXED;
  }
  return DRIVE_UNKNOWN;
}

bool FindFirstDriveOfType(int driveType, std::string& root, std::string_view mounts) {
  root.clear();
  std::istringstream lines{std::string(mounts)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, point, type;
    // Lines with fewer than three fields are skipped.
    if (!(fields >> device >> point >> type)) continue;
    point = DecodeMountField(point);
    if (DriveTypeOfMount(DecodeMountField(device), point, type) != driveType) continue;
    // For example, "/media/usb" becomes "/media/usb/", and "/" stays as it is.
    root = point.back() == '/' ? point : point + "/";
    return true;
  }
  return false;
}

bool FindFirstDriveOfType(int driveType, std::string& root) {
  // An unreadable table gives empty text, so the answer is false.
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  return FindFirstDriveOfType(driveType, root, text.str());
}

bool FindFirstSubfolder(std::string_view folder, std::string_view subPath) {
  // A folder holding "*.*" is dropped, leaving only subPath; when both are empty the answer is
  // false.
  std::string path(folder.find("*.*") == std::string_view::npos ? folder : std::string_view());
  if (!subPath.empty()) path = path_text::CombinePath(path, subPath);
  if (path.empty()) return false;
  for (const auto& name : FactsListFolder(path)) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a sub-folder.
    if (::stat(path_text::CombinePath(path, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return true;
    }
  }
  return false;
}

std::string FindFirstFileWithAttributes(std::string_view pattern, std::string_view folder,
                                        uint32_t attributeMask) {
  const std::string base(folder);
  for (const auto& name : FactsListFolder(base)) {
    if (name.front() == '.' || !WildcardMatch(name, pattern, false)) continue;
    const std::string path = path_text::CombinePath(base, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (::access(path.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // Every bit of the mask must be set. A mask of 0 accepts the first visible matching name, and
    // FILE_ATTRIBUTE_DIRECTORY the first matching folder.
    if ((attributes & attributeMask) == attributeMask) return path;
  }
  return {};
}

}  // namespace file_facts
