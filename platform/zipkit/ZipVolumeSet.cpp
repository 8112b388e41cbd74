/*
 * Presents a ZIP archive as one byte stream over one or more volume files. Open checks the append
 * journal, then opens the last volume and records its stamp. Once the directory gives the disk
 * count, AttachDisks opens the earlier volumes by derived names and lays them end to end, giving
 * each a start offset in the joined stream. ReadAt splits a read across volumes in order and
 * leaves the cause of a failure in a thread-local errno, which ReadFailureCode turns into a kit
 * code.
 */
#include "ZipVolumeSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "WholeBytes.h"
#include "ZipAppendJournal.h"
#include "ZipKit.h"

namespace {

// Why this thread's last ReadAt failed: an errno, or 0 when the data ended first.
thread_local int t_readError = 0;

// Accepts only a regular file, read-only. On any failure *fd is left negative, so the caller has
// nothing to close. Only Open asks for the stamp.
int OpenVolume(const std::string& path, int* fd, uint64_t* size, ZipVolumeSet::Stamp* stamp = nullptr) {
  *fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe is refused, not waited on
  if (*fd < 0) return ZipKitCodeOfOpenError(errno);
  struct stat st;
  if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(*fd);
    *fd = -1;
    return ZK_CANNOT_OPEN;
  }
  *size = static_cast<uint64_t>(st.st_size);
  if (stamp != nullptr)
    *stamp = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), *size,
              st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  return ZK_OK;
}

}  // namespace

ZipVolumeSet::~ZipVolumeSet() {
  for (auto& v : volumes_)
    if (v.fd >= 0) close(v.fd);
}

int ZipVolumeSet::Open(const std::string& path) {
  // Every program of the suite reads a ZIP through here: an add whose writer
  // died with its keeper (a group kill, a power loss) is undone before it is read.
  halfChanged_ = LookAtZipAppendJournal(path) == ZipJournalLook::kPending;
  path_ = path;
  Volume last;
  const int rc = OpenVolume(path, &last.fd, &last.size, &stamp_);
  if (rc != ZK_OK) return rc;
  // Until AttachDisks runs, the set is the last volume alone, starting at offset 0.
  volumes_.assign(1, last);
  total_ = last.size;
  return ZK_OK;
}

std::string ZipVolumeSet::VolumeName(const std::string& lastPath, uint32_t disk, uint32_t lastDisk) {
  if (disk >= lastDisk) return lastPath;
  const size_t slash = lastPath.rfind('/');
  const size_t dot = lastPath.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExt ? lastPath.substr(0, dot) : lastPath;
  // The case of the extension's first letter picks the volume suffix: "/a/b.ZIP" with disk 0 gives
  // "/a/b.Z01". In "d.x/arch" the dot lies before the slash, so the whole path is the stem and the
  // result is "d.x/arch.z01".
  const bool upper = hasExt && dot + 1 < lastPath.size() && lastPath[dot + 1] == 'Z';
  char ext[16];
  std::snprintf(ext, sizeof ext, upper ? ".Z%02u" : ".z%02u", disk + 1);
  return stem + ext;
}

int ZipVolumeSet::AttachDisks(uint32_t lastDisk) {
  // Valid only once, right after a successful Open. A repeat call finds more than one volume and
  // is refused.
  if (volumes_.size() != 1) return ZK_UNEXPECTED;
  if (lastDisk == 0) return ZK_OK;
  if (lastDisk > 9999) return ZK_BAD_STRUCTURE;
  Volume last = volumes_.front();
  volumes_.clear();
  uint64_t start = 0;
  for (uint32_t disk = 0; disk < lastDisk; ++disk) {
    Volume v;
    const std::string name = VolumeName(path_, disk, lastDisk);
    const int rc = OpenVolume(name, &v.fd, &v.size);
    if (rc != ZK_OK) {
      // On failure, every volume opened so far is closed and the set falls back to the last volume
      // alone. Only a file that is not found is named, through ZK_VOLUME_MISSING; other codes pass
      // through.
      for (auto& open : volumes_) close(open.fd);
      volumes_.assign(1, last);
      if (rc != ZK_FILE_NOT_FOUND) return rc;
      missing_ = name;
      return ZK_VOLUME_MISSING;
    }
    // Starts are cumulative: volumes of 100 and 50 bytes start at 0 and 100, and the last volume
    // starts at 150.
    v.start = start;
    start += v.size;
    volumes_.push_back(v);
  }
  last.start = start;
  volumes_.push_back(last);
  total_ = start + last.size;
  return ZK_OK;
}

uint64_t ZipVolumeSet::DiskStart(uint32_t disk) const {
  // A disk past the end maps to total_, an empty place at the stream's end, and DiskSize gives 0
  // for it.
  return disk < volumes_.size() ? volumes_[disk].start : total_;
}

uint64_t ZipVolumeSet::DiskSize(uint32_t disk) const {
  return disk < volumes_.size() ? volumes_[disk].size : 0;
}

bool ZipVolumeSet::ReadOnDisk(uint32_t disk, uint64_t offset, void* buffer, size_t size) const {
  // The bound is checked as offset first, then size against what remains, so offset + size cannot
  // overflow.
  if (disk >= volumes_.size() || offset > volumes_[disk].size ||
      size > volumes_[disk].size - offset)
    return false;
  return ReadAt(volumes_[disk].start + offset, buffer, size);
}

bool ZipVolumeSet::InOneFile(uint64_t offset, uint64_t size, int* fd, uint64_t* fileOffset) const {
  for (const auto& v : volumes_) {
    // Volumes below the offset are skipped before the subtraction, so offset - v.start never
    // wraps.
    if (offset < v.start || offset - v.start >= v.size) continue;
    if (size > v.size - (offset - v.start)) return false;
    *fd = v.fd;
    *fileOffset = offset - v.start;
    return true;
  }
  return false;
}

int ZipVolumeSet::ReadFailureCode() { return t_readError != 0 ? ZipKitCodeOfOpenError(t_readError) : ZK_UNEXPECTED_EOF; }

bool ZipVolumeSet::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  // Cleared first, so a range check that fails reports as ZK_UNEXPECTED_EOF.
  t_readError = 0;
  if (offset > total_ || size > total_ - offset) return false;
  auto* out = static_cast<char*>(buffer);
  for (const auto& v : volumes_) {
    if (size == 0) break;
    // Volumes are in order, so the first one not skipped holds the offset. Each later chunk then
    // starts at inside 0.
    if (offset >= v.start + v.size) continue;
    const uint64_t inside = offset - v.start;
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, v.size - inside));
    // A short count is the file's end; an error keeps its errno for the text.
    const ssize_t n = whole_bytes::ReadAt(v.fd, out, chunk, inside);
    if (n < 0) t_readError = errno;
    if (n != static_cast<ssize_t>(chunk)) return false;
    out += chunk;
    offset += chunk;
    size -= chunk;
  }
  return size == 0;
}
