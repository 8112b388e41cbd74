#include "ArchiveFileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ArchiveWriteLock.h"
#include "CopyPace.h"
#include "NewArchiveCopy.h"
#include "ResultCodes.h"
#include "StoppableSync.h"
#include "WholeBytes.h"
#include "ZipCentralDirectory.h"
#include "ZipVolumeSet.h"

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
    const ssize_t got = whole_bytes::ReadOnce(in, buffer.data(), buffer.size());
    if (got == 0) return 0;
    if (got < 0) return errno;
    if (!whole_bytes::Write(out, buffer.data(), static_cast<size_t>(got))) return errno;
    done += static_cast<uint64_t>(got);
  }
}

}  // namespace

FileOperationResult FileOperationResult::Failure(int error) {
  return {error, std::strerror(error)};
}

FileOperationResult FileOperationResult::Failure(int error, std::string reason) {
  return {error, std::move(reason)};
}

namespace archive_file {

void SetRenameFunction(RenameFunction rename) { g_rename = rename != nullptr ? rename : &::rename; }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// The names a set's volumes take when its last volume becomes `target`.
std::vector<std::string> TargetsOf(const std::vector<std::string>& volumes, const std::string& target) {
  std::vector<std::string> targets;
  const auto last = static_cast<uint32_t>(volumes.size() - 1);
  for (uint32_t disk = 0; disk <= last; ++disk) targets.push_back(ZipVolumeSet::VolumeName(target, disk, last));
  return targets;
}

// Takes the archive's write lock. With `progress` it waits while another
// writer of the suite works on the archive, asking `progress` so that Stop
// stays live; without, such an archive is refused at once. A read-only
// archive, which no writer of the suite may change, is taken as it is.
FileOperationResult LockArchive(ArchiveWriteLock* lock, const std::string& path, const CopyProgress* progress) {
  ArchiveWriteLock::KeepWaiting keepWaiting = [] { return false; };
  if (progress != nullptr) keepWaiting = [progress] { return !*progress || (*progress)(0, 1); };
  const int rc = lock->Acquire(path, keepWaiting);
  if (rc == AR_OK || rc == AR_PERMISSION_DENIED) return Ok();
  if (rc == AR_APP_CANCELLED && progress != nullptr) return FileOperationResult::Failure(ECANCELED);
  if (rc == AR_APP_CANCELLED || rc == AR_ARCHIVE_BUSY)
    return FileOperationResult::Failure(EBUSY, archive_file::kArchiveBusyText);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileOperationResult::Failure(errno);
  return FileOperationResult::Failure(EIO, ArchiveResultText(rc, 0));
}

// One volume copied into a marked copy beside `target`, not yet given its name.
int CopyVolume(const std::string& source, const std::string& target, uint64_t* done, uint64_t total,
               const CopyProgress& progress, NewArchiveCopy* copy) {
  Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return errno;
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  // Read once from start to end: a larger read-ahead serves that best.
  ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (const int error = copy->Open(target); error != 0) return error;
  const uint64_t before = *done;
  CopyProgress within;
  if (progress) within = [&](uint64_t part, uint64_t) { return progress(before + part, total); };
  int error = CopyBytes(in.fd, copy->fd(), static_cast<uint64_t>(info.st_size), within);
  if (error == 0 && ::fchmod(copy->fd(), info.st_mode & 07777) != 0) error = errno;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (error == 0 && ::futimens(copy->fd(), times) != 0) error = errno;
  *done = before + static_cast<uint64_t>(info.st_size);
  // The new file is on disk before it takes the target's name.
  if (error == 0) {
    std::function<bool()> keepGoing;
    if (progress) keepGoing = [&progress, done, total] { return progress(*done, total); };
    error = SyncUnlessStopped(copy->fd(), keepGoing);
  }
  return error;
}

// Every volume copied, then each given its target's name; the last volume last.
FileOperationResult CopyVolumes(const std::vector<std::string>& volumes, const std::vector<std::string>& targets,
                                const CopyProgress& progress, const std::function<bool()>& stillTheSource = {}) {
  uint64_t total = 0;
  for (const auto& volume : volumes) {
    struct stat info {};
    if (::stat(volume.c_str(), &info) == 0) total += static_cast<uint64_t>(info.st_size);
  }
  std::vector<std::unique_ptr<NewArchiveCopy>> copies;
  uint64_t done = 0;
  for (size_t i = 0; i < volumes.size(); ++i) {
    copies.push_back(std::make_unique<NewArchiveCopy>());
    if (const int error = CopyVolume(volumes[i], targets[i], &done, total, progress, copies.back().get()); error != 0)
      return FileOperationResult::Failure(error);
  }
  if (stillTheSource && !stillTheSource())
    return FileOperationResult::Failure(EAGAIN, "the archive was changed while it was copied");
  for (size_t i = 0; i < copies.size(); ++i)
    if (const int error = copies[i]->Publish(targets[i]); error != 0) return FileOperationResult::Failure(error);
  return Ok();
}

// Renames every volume, undoing the renames done when one fails.
FileOperationResult RenameVolumes(const std::vector<std::string>& volumes, const std::vector<std::string>& targets,
                                  bool replace) {
  for (size_t i = 0; i < volumes.size(); ++i) {
    FileOperationResult renamed = Ok();
    if (replace) {
      if (g_rename(volumes[i].c_str(), targets[i].c_str()) != 0) renamed = FileOperationResult::Failure(errno);
    } else if (::renameat2(AT_FDCWD, volumes[i].c_str(), AT_FDCWD, targets[i].c_str(), RENAME_NOREPLACE) != 0) {
      renamed = FileOperationResult::Failure(errno);
      // A file system without the flag: a new link cannot replace anything either.
      if (errno == EINVAL || errno == ENOSYS) {
        renamed = Ok();
        if (::link(volumes[i].c_str(), targets[i].c_str()) != 0) {
          renamed = FileOperationResult::Failure(errno);
        } else if (::unlink(volumes[i].c_str()) != 0) {
          renamed = FileOperationResult::Failure(errno);
          ::unlink(targets[i].c_str());
        }
      }
    }
    if (!renamed.ok()) {
      while (i-- > 0) ::rename(targets[i].c_str(), volumes[i].c_str());
      return renamed;
    }
  }
  return Ok();
}

// A set's earlier volumes replace files of their names only along with the
// last volume, which the user agreed to replace: else such a file is someone
// else's, and the copy is refused.
FileOperationResult VolumeNamesFree(const std::vector<std::string>& targets) {
  struct stat info {};
  if (targets.size() < 2 || ::lstat(targets.back().c_str(), &info) == 0) return Ok();
  for (size_t i = 0; i + 1 < targets.size(); ++i)
    if (::lstat(targets[i].c_str(), &info) == 0)
      return FileOperationResult::Failure(EEXIST, std::strerror(EEXIST) + (": " + NameOf(targets[i])));
  return Ok();
}

// The lock first: a writer may make the set anew with another count of volumes.
FileOperationResult LockedVolumes(const std::string& path, ArchiveWriteLock* lock, const CopyProgress* progress,
                                  std::vector<std::string>* volumes) {
  if (FileOperationResult locked = LockArchive(lock, path, progress); !locked.ok()) return locked;
  return archive_file::ArchiveVolumes(path, volumes);
}

// A copy's or move's start: the source set locked, its volumes, and their
// names beside `target`, each free unless the user agreed to replace it.
FileOperationResult LockedVolumesAndFreeTargets(const std::string& source, const std::string& target,
                                                const CopyProgress& progress, ArchiveWriteLock* lock,
                                                std::vector<std::string>* volumes,
                                                std::vector<std::string>* targets) {
  if (FileOperationResult locked = LockedVolumes(source, lock, &progress, volumes); !locked.ok())
    return locked;
  *targets = TargetsOf(*volumes, target);
  return VolumeNamesFree(*targets);
}

}  // namespace

FileOperationResult ArchiveVolumes(const std::string& path, std::vector<std::string>* volumes) {
  volumes->assign(1, path);
  ZipVolumeSet set;
  if (set.Open(path) != ZK_OK) return Ok();
  ZipDirectory directory;
  const int rc = LocateZipRecords(set, &directory);
  if (rc == ZK_VOLUME_MISSING)
    return FileOperationResult::Failure(ENOENT, "the volume " + NameOf(set.missingVolume()) + " of the set is missing");
  if (rc != ZK_OK || directory.lastDisk == 0) return Ok();
  *volumes = TargetsOf(std::vector<std::string>(directory.lastDisk + size_t{1}), path);
  return Ok();
}

FileOperationResult CopyFile(const std::string& source, const std::string& target, const CopyProgress& progress) {
  if (SameFile(source, target)) return Ok();
  std::vector<std::string> volumes, targets;
  ArchiveWriteLock lock;
  if (FileOperationResult ready = LockedVolumesAndFreeTargets(source, target, progress, &lock, &volumes, &targets);
      !ready.ok())
    return ready;
  return CopyVolumes(volumes, targets, progress);
}

FileOperationResult MoveFile(const std::string& source, const std::string& target, const CopyProgress& progress) {
  if (SameFile(source, target)) return Ok();
  std::vector<std::string> volumes, targets;
  ArchiveWriteLock lock;
  if (FileOperationResult ready = LockedVolumesAndFreeTargets(source, target, progress, &lock, &volumes, &targets);
      !ready.ok())
    return ready;
  FileOperationResult renamed = RenameVolumes(volumes, targets, true);
  if (renamed.ok() || renamed.error != EXDEV) return renamed;

  // Across file systems: the source goes only when it is still what was copied.
  std::vector<ArchiveIdentity> identities;
  for (const auto& volume : volumes) identities.push_back(ArchiveIdentity::Of(volume));
  const auto unchanged = [&] {
    for (size_t i = 0; i < volumes.size(); ++i)
      if (!(ArchiveIdentity::Of(volumes[i]) == identities[i])) return false;
    return true;
  };
  if (FileOperationResult copied = CopyVolumes(volumes, targets, progress, unchanged); !copied.ok()) return copied;
  if (!unchanged()) return FileOperationResult::Failure(EAGAIN, "the archive was changed while it was copied; it was kept");
  // The last volume first: a set that loses it is no longer taken for a whole one.
  for (size_t i = volumes.size(); i-- > 0;)
    if (::unlink(volumes[i].c_str()) != 0) return FileOperationResult::Failure(errno);
  return Ok();
}

FileOperationResult RenameNoReplace(const std::string& source, const std::string& target) {
  std::vector<std::string> volumes;
  ArchiveWriteLock lock;
  if (FileOperationResult locked = LockedVolumes(source, &lock, nullptr, &volumes); !locked.ok()) return locked;
  const std::vector<std::string> targets = TargetsOf(volumes, target);
  for (const auto& name : targets)
    if (struct stat info {}; ::lstat(name.c_str(), &info) == 0 && !SameFile(name, source))
      return FileOperationResult::Failure(EEXIST, std::strerror(EEXIST) + (": " + NameOf(name)));
  return RenameVolumes(volumes, targets, false);
}

FileOperationResult DeleteArchive(const std::string& path) {
  std::vector<std::string> volumes;
  ArchiveWriteLock lock;
  if (FileOperationResult locked = LockedVolumes(path, &lock, nullptr, &volumes); !locked.ok()) return locked;
  for (size_t i = volumes.size(); i-- > 0;)
    if (::unlink(volumes[i].c_str()) != 0 && (errno != ENOENT || i + 1 == volumes.size()))
      return FileOperationResult::Failure(errno);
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
