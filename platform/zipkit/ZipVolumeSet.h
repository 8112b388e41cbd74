// An archive as one stream of bytes: a single file, or a split set
// (name.z01, name.z02, ..., name.zip) read as the volumes joined in order.
// Opening it is also the suite's look at the archive that applies the journal
// of an append whose writer died (ZipAppendJournal): the one place where
// reading may change the file, and only back to the archive it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZipVolumeSet {
 public:
  ZipVolumeSet() = default;
  ~ZipVolumeSet();
  ZipVolumeSet(const ZipVolumeSet&) = delete;
  ZipVolumeSet& operator=(const ZipVolumeSet&) = delete;

  // Opens the last (or only) volume, after rolling back an abandoned append
  // that the journal beside it proves was made to this archive. Kit codes.
  int Open(const std::string& path);
  // Opens the volumes before the last one once the directory says how many disks
  // the set has (the last volume is disk `lastDisk`). ZK_VOLUME_MISSING when
  // one is not there: missingVolume() names it.
  int AttachDisks(uint32_t lastDisk);
  const std::string& missingVolume() const { return missing_; }
  // Whether Open found the archive half-changed by an add it cannot undo now
  // (no write access): a test of it must not end as sound.
  bool halfChanged() const { return halfChanged_; }

  // Reads from the joined stream; false on a short read or an error.
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const;
  // The kit's code for the last read this thread's ReadAt failed: the system's
  // error it met (a disk's EIO is no end of the archive), else ZK_UNEXPECTED_EOF.
  static int ReadFailureCode();
  // Reads from one disk, offsets relative to its start.
  bool ReadOnDisk(uint32_t disk, uint64_t offset, void* buffer, size_t size) const;
  // Where bytes [offset, offset + size) of the joined stream lie when one
  // volume holds them all: its descriptor (for reading only) and their offset
  // in it. False when they cross volumes or run past the end.
  bool InOneFile(uint64_t offset, uint64_t size, int* fd, uint64_t* fileOffset) const;

  uint64_t size() const { return total_; }
  uint32_t diskCount() const { return static_cast<uint32_t>(volumes_.size()); }
  uint64_t DiskStart(uint32_t disk) const;
  uint64_t DiskSize(uint32_t disk) const;
  uint64_t LastDiskStart() const { return DiskStart(diskCount() - 1); }
  const std::string& path() const { return path_; }

  // What tells the last volume's file apart from another file, or from itself
  // changed since.
  struct Stamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, modifiedNs = 0, changed = 0, changedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  const Stamp& stamp() const { return stamp_; }

  // The name of volume `disk` of a set whose last volume is `lastPath`.
  static std::string VolumeName(const std::string& lastPath, uint32_t disk, uint32_t lastDisk);

 private:
  struct Volume {
    int fd = -1;
    uint64_t start = 0;
    uint64_t size = 0;
  };
  std::string path_;
  std::string missing_;
  bool halfChanged_ = false;
  std::vector<Volume> volumes_;  // in disk order
  uint64_t total_ = 0;
  Stamp stamp_;
};
