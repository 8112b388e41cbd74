#include "ArchiveFileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "CopyPace.h"
#include "DiscardedFile.h"
#include "StoppableSync.h"

namespace {

archive_file::RenameFunction g_rename = &::rename;

FileOperationResult Ok() { return {}; }

// Closes the descriptor when the scope ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int out = fd;
    fd = -1;
    return out;
  }
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Bytes copied between looks at `progress` at most; fewer on a slow disk.
constexpr size_t kCopyStep = size_t{8} << 20;

// The bytes of `in` into `out`: the kernel copies where it can, else a buffer.
// ECANCELED once `progress` says stop.
int CopyBytes(int in, int out, uint64_t total, const archive_file::CopyProgress& progress) {
  bool kernelCopy = true;
  std::vector<char> buffer;
  uint64_t done = 0;
  CopyPace pace(kCopyStep);
  for (;;) {
    if (progress && !progress(done, total)) return ECANCELED;
    if (kernelCopy) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, pace.step(), 0);
      if (n > 0) {
        pace.Done(static_cast<size_t>(n));
        done += static_cast<uint64_t>(n);
        continue;
      }
      if (n == 0) return 0;
      if (errno == EINTR) continue;
      // File systems or kernels that cannot: the same bytes by hand.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
      kernelCopy = false;
      buffer.resize(size_t{1} << 20);
    }
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(out, buffer.data() + put, static_cast<size_t>(got - put));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      put += n;
    }
    done += static_cast<uint64_t>(got);
  }
}

}  // namespace

FileOperationResult FileOperationResult::Failure(int error) {
  return {error, std::strerror(error)};
}

namespace archive_file {

void SetRenameFunction(RenameFunction rename) { g_rename = rename != nullptr ? rename : &::rename; }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

FileOperationResult CopyFile(const std::string& source, const std::string& target, const CopyProgress& progress) {
  if (SameFile(source, target)) return Ok();
  Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return FileOperationResult::Failure(errno);
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return FileOperationResult::Failure(errno);
  if (!S_ISREG(info.st_mode)) return FileOperationResult::Failure(EINVAL);
  // Read once from start to end: a larger read-ahead serves that best.
  ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  std::string temporary = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
  Descriptor out{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (out.fd < 0) return FileOperationResult::Failure(errno);
  int error = CopyBytes(in.fd, out.fd, static_cast<uint64_t>(info.st_size), progress);
  if (error == 0 && ::fchmod(out.fd, info.st_mode & 07777) != 0) error = errno;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (error == 0 && ::futimens(out.fd, times) != 0) error = errno;
  // The new file is on disk before it takes the target's name.
  if (error == 0) {
    const auto size = static_cast<uint64_t>(info.st_size);
    std::function<bool()> keepGoing;
    if (progress) keepGoing = [&progress, size] { return progress(size, size); };
    error = SyncUnlessStopped(out.fd, keepGoing);
  }
  if (error == 0 && ::close(out.Release()) != 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    // The name goes at once, the file when it is closed.
    ::unlink(temporary.c_str());
    CloseDiscardedFile(out.Release());
    return FileOperationResult::Failure(error);
  }
  return Ok();
}

FileOperationResult MoveFile(const std::string& source, const std::string& target, const CopyProgress& progress) {
  if (SameFile(source, target)) return Ok();
  if (g_rename(source.c_str(), target.c_str()) == 0) return Ok();
  if (errno != EXDEV) return FileOperationResult::Failure(errno);
  FileOperationResult copied = CopyFile(source, target, progress);
  if (!copied.ok()) return copied;
  if (::unlink(source.c_str()) != 0) return FileOperationResult::Failure(errno);
  return Ok();
}

FileOperationResult RenameNoReplace(const std::string& source, const std::string& target) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Ok();
  if (errno != EINVAL && errno != ENOSYS) return FileOperationResult::Failure(errno);
  // A file system without the flag: a new link cannot replace anything either.
  if (::link(source.c_str(), target.c_str()) != 0) return FileOperationResult::Failure(errno);
  if (::unlink(source.c_str()) != 0) {
    const int error = errno;
    ::unlink(target.c_str());
    return FileOperationResult::Failure(error);
  }
  return Ok();
}

FileOperationResult CreateFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return FileOperationResult::Failure(error.value());
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileOperationResult::Failure(errno);
  if (!S_ISDIR(info.st_mode)) return FileOperationResult::Failure(ENOTDIR);
  return Ok();
}

std::string RenamedPath(const std::string& archivePath, const std::string& typedName) {
  std::string name = NameOf(typedName);
  if (name.empty() || name == "." || name == "..") return {};
  const std::string oldName = NameOf(archivePath);
  const size_t oldDot = oldName.find_last_of('.');
  const size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if ((dot == std::string::npos || dot == 0) && oldDot != std::string::npos && oldDot != 0)
    name += oldName.substr(oldDot);
  const size_t slash = archivePath.find_last_of('/');
  return (slash == std::string::npos ? std::string() : archivePath.substr(0, slash + 1)) + name;
}

std::string NewFolderPath(const std::string& location, const std::string& name) {
  // Folders below the location, one or several deep; an absolute name or a ".."
  // part would reach elsewhere.
  if (name.empty() || name.front() == '/') return {};
  std::string below;
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    if (part == "..") return {};
    if (!part.empty() && part != ".") below += part + '/';
    start = end + 1;
  }
  if (below.empty()) return {};
  std::string path = location;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + below;
}

}  // namespace archive_file
