// Lays a finished archive out as a split set: the split signature first, local
// headers never across two volumes (their data may run on), the central records
// with disk numbers and per-disk offsets, and the end records in the last volume.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "NewArchiveCopy.h"
#include "WholeBytes.h"
#include "ZipCentralDirectory.h"
#include "ZipKit.h"
#include "ZipRecordLayouts.h"
#include "ZipVolumeSet.h"
#include "ZipWriteTarget.h"

namespace {

// Writes the output as a run of volumes, each a marked copy until Commit. `used_` counts the bytes
// in the current volume, so `disk()` and `used()` together give the disk number and per-disk
// offset of the next byte written.
class VolumeWriter {
 public:
  // `leader`: the name of the writer's own copy beside the set, which holds
  // the volumes as marked copies until the set is complete (NewArchiveCopy.h).
  VolumeWriter(std::string lastPath, uint64_t volumeSize, unsigned mode, std::string leader)
      : lastPath_(std::move(lastPath)), volumeSize_(volumeSize), mode_(mode), leader_(std::move(leader)) {}
  // Temporaries that Commit has not yet renamed are removed, so a failed or cancelled run leaves
  // no volumes behind.
  ~VolumeWriter() {
    Close();
    for (const auto& temp : temps_) unlink(temp.c_str());
  }

  // Counts from 0, and is meaningful only after the first NewVolume.
  uint32_t disk() const { return static_cast<uint32_t>(temps_.size() - 1); }
  uint64_t used() const { return used_; }
  uint64_t room() const { return volumeSize_ - used_; }

  // The previous volume is synced and closed before the next one is opened. A failed close stops
  // the set, so no volume goes missing from the middle.
  int NewVolume() {
    const int rc = Close();
    if (rc != ZK_OK) return rc;
    std::string temp = NewCopyTemplate(lastPath_);
    fd_ = OpenMarkedCopy(&temp, 0, leader_);
    if (fd_ < 0) return ZipKitCodeOfWriteError(errno);
    temps_.push_back(temp);
    used_ = 0;
    return ZK_OK;
  }

  // Writes bytes that must stay in one volume.
  int WriteWhole(const uint8_t* data, size_t size) {
    // No volume could ever hold these bytes, so starting a new one would not help.
    if (size > volumeSize_) return ZK_BUFFER_OVERRUN;
    // For example, with a 100-byte volume and 90 bytes used, a 20-byte header starts a new volume
    // and is written there at offset 0.
    if (size > room()) {
      const int rc = NewVolume();
      if (rc != ZK_OK) return rc;
    }
    return Write(data, size);
  }

  // Writes bytes that may run on into the next volumes.
  int WriteSpanning(const uint8_t* data, size_t size) {
    // With 10 bytes of room left and 25 to write, 10 bytes go into this volume and 15 into a fresh
    // one.
    while (size > 0) {
      if (room() == 0) {
        const int rc = NewVolume();
        if (rc != ZK_OK) return rc;
      }
      const size_t part = static_cast<size_t>(std::min<uint64_t>(size, room()));
      const int rc = Write(data, part);
      if (rc != ZK_OK) return rc;
      data += part;
      size -= part;
    }
    return ZK_OK;
  }

  // Every volume reaches its final name, the last one (name.zip) last. Until
  // that one, the volumes already named stay marked: a kill leaves none of them.
  int Commit() {
    int rc = Close();
    if (rc != ZK_OK) return rc;
    // The last volume gets the archive's own name. The earlier ones get numbered names that
    // `ZipVolumeSet::VolumeName` derives from it.
    const uint32_t last = disk();
    std::vector<std::string> names;
    for (uint32_t i = 0; i <= last; ++i) {
      names.push_back(ZipVolumeSet::VolumeName(lastPath_, i, last));
      if (i == last)
        for (uint32_t k = 0; k < last; ++k) UnmarkCopyAt(names[k]);
      if (rename(temps_[i].c_str(), names[i].c_str()) != 0) {
        for (uint32_t k = 0; k < i; ++k) unlink(names[k].c_str());
        return ZK_CANNOT_CREATE;
      }
      // Emptied so the destructor does not try to unlink a name that was already renamed away.
      temps_[i].clear();
    }
    UnmarkCopyAt(names[last]);
    temps_.clear();
    return ZK_OK;
  }

 private:
  int Write(const uint8_t* data, size_t size) {
    if (!whole_bytes::Write(fd_, data, size)) return ZipKitCodeOfWriteError(errno);
    used_ += size;
    return ZK_OK;
  }

  int Close() {
    if (fd_ < 0) return ZK_OK;
    // The first error is kept. `fd_` is reset even when the close fails, so Close is never
    // repeated on the same descriptor.
    int rc = fchmod(fd_, mode_) == 0 && fsync(fd_) == 0 ? ZK_OK : ZipKitCodeOfWriteError(errno);
    if (close(fd_) != 0 && rc == ZK_OK) rc = ZipKitCodeOfWriteError(errno);
    fd_ = -1;
    return rc;
  }

  std::string lastPath_;
  uint64_t volumeSize_;
  unsigned mode_;
  std::string leader_;
  int fd_ = -1;
  uint64_t used_ = 0;
  std::vector<std::string> temps_;
};

}  // namespace

int WriteSplitSet(const std::string& joinedPath, const std::string& lastVolumePath,
                  uint64_t volumeSize, unsigned mode, const std::function<bool()>& keepGoing) {
  ZipVolumeSet source;
  int rc = source.Open(joinedPath);
  if (rc != ZK_OK) return rc;
  // A set of one volume is an ordinary archive.
  if (source.size() <= volumeSize) {
    if (rename(joinedPath.c_str(), lastVolumePath.c_str()) != 0) return ZK_CANNOT_CREATE;
    UnmarkCopyAt(lastVolumePath);
    return ZK_OK;
  }
  ZipDirectory dir;
  rc = ReadZipDirectory(source, nullptr, &dir);
  if (rc != ZK_OK) return rc;

  // Entries are visited in the order their local headers appear in the joined file. This lets each
  // one's bytes run up to the next header, or up to the central directory for the last one.
  std::vector<size_t> order(dir.entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return dir.entries[a].joinedOffset < dir.entries[b].joinedOffset;
  });

  const size_t slash = joinedPath.rfind('/');
  // `rfind` returning npos makes `slash + 1` equal 0, so a path with no slash gives the whole
  // string.
  VolumeWriter out(lastVolumePath, volumeSize, mode, joinedPath.substr(slash + 1));
  rc = out.NewVolume();
  static const uint8_t kSplitSignature[4] = {'P', 'K', 7, 8};
  if (rc == ZK_OK) rc = out.WriteWhole(kSplitSignature, sizeof kSplitSignature);
  std::vector<std::pair<uint32_t, uint64_t>> placed(dir.entries.size());
  std::vector<uint8_t> buffer(1 << 20);
  for (size_t k = 0; rc == ZK_OK && k < order.size(); ++k) {
    const ZipCentralEntry& entry = dir.entries[order[k]];
    const uint64_t start = entry.joinedOffset;
    // Everything between the two headers is copied: the local header, the data, and anything that
    // follows the data.
    const uint64_t end = k + 1 < order.size() ? dir.entries[order[k + 1]].joinedOffset : dir.directoryOffset;
    uint8_t fixed[kZipLocalSize];
    ZipLocalHeader local;
    if (end < start + sizeof fixed || !source.ReadAt(start, fixed, sizeof fixed) || !ReadZipLocalHeader(fixed, &local))
      return ZK_BAD_STRUCTURE;
    const uint64_t headerSize = local.Size();
    if (end < start + headerSize) return ZK_BAD_STRUCTURE;
    std::vector<uint8_t> header(headerSize);
    if (!source.ReadAt(start, header.data(), header.size())) return ZK_UNEXPECTED_EOF;
    // The volume is switched before the place is recorded. Otherwise WriteWhole would move the
    // header to a new volume after `placed` had already named the old one.
    if (header.size() > out.room() && (rc = out.NewVolume()) != ZK_OK) break;
    // Indexed by directory position, because the central records are written in directory order.
    placed[order[k]] = {out.disk(), out.used()};
    rc = out.WriteWhole(header.data(), header.size());
    if (rc == ZK_OK)
      rc = whole_bytes::CopyRange(
          start + headerSize, end - start - headerSize, buffer,
          [&source](uint64_t at, uint8_t* data, size_t n) { return source.ReadAt(at, data, n) ? ZK_OK : ZK_UNEXPECTED_EOF; },
          [&out](const uint8_t* data, size_t n) { return out.WriteSpanning(data, n); },
          whole_bytes::CopyWatch{.keepGoing = &keepGoing, .stopCode = ZK_APP_CANCELLED});
  }

  ZipEndValues endValues;
  endValues.entries = dir.entries.size();
  endValues.comment = dir.comment;
  bool first = true;
  for (size_t i = 0; rc == ZK_OK && i < dir.entries.size(); ++i) {
    const ZipCentralEntry& entry = dir.entries[i];
    std::vector<uint8_t> record(dir.raw.begin() + static_cast<long>(entry.recordOffset),
                                dir.raw.begin() + static_cast<long>(entry.recordOffset + entry.recordSize));
    // Each record gets the disk and offset where its local header actually landed, widened into
    // its ZIP64 field where the record keeps them there.
    if (!SetZipCentralPlace(record.data(), record.size(), placed[i].first, placed[i].second))
      return ZK_BAD_STRUCTURE;
    // The same early switch as for the headers keeps `directoryDisk`, `directoryOffset` and
    // `entriesOnDisk` in step with where the record is really written.
    if (record.size() > out.room() && (rc = out.NewVolume()) != ZK_OK) break;
    if (first) {
      endValues.directoryDisk = out.disk();
      endValues.directoryOffset = out.used();
      first = false;
    }
    // Only the records on the directory's last disk are counted. The count restarts whenever the
    // directory crosses onto a new volume.
    if (out.disk() != endValues.disk) endValues.entriesOnDisk = 0;
    endValues.disk = out.disk();
    ++endValues.entriesOnDisk;
    endValues.directorySize += record.size();
    rc = out.WriteWhole(record.data(), record.size());
  }
  if (rc != ZK_OK) return rc;
  // The end records must not be split across volumes. If they move to a fresh volume, none of the
  // directory's records are on that disk, so the count is zero.
  if (EndRecordsSize(endValues) > out.room()) {
    rc = out.NewVolume();
    if (rc != ZK_OK) return rc;
    endValues.entriesOnDisk = 0;
  }
  // With no entries there is no directory to measure, so its start is taken to be where the end
  // records begin.
  if (first) {  // no entries: the directory is empty and starts where the end records do
    endValues.directoryDisk = out.disk();
    endValues.directoryOffset = out.used();
  }
  endValues.disk = out.disk();
  endValues.position = out.used();
  std::vector<uint8_t> tail;
  AppendEndRecords(endValues, &tail);
  rc = out.WriteWhole(tail.data(), tail.size());
  if (rc != ZK_OK) return rc;
  return out.Commit();
}
