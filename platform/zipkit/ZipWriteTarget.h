// The archive file as libzip's source: reads the existing archive and writes the
// changed one to a private file beside it, which replaces the archive (or becomes
// a split set) only when libzip has written it completely.
#pragma once

#include <zip.h>

#include "ArchiveWriteLock.h"
#include "ZipLibzipDirectory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZipWriteTarget {
 public:
  // `replace`: an existing file is not read; the new archive takes its place
  // (and its permissions) once complete.
  ZipWriteTarget(std::string path, uint64_t volumeSize, bool replace = false);
  ~ZipWriteTarget();
  ZipWriteTarget(const ZipWriteTarget&) = delete;
  ZipWriteTarget& operator=(const ZipWriteTarget&) = delete;

  // A libzip source over this target; the target must outlive it.
  zip_source_t* CreateSource(zip_error_t* error);
  bool exists() const { return exists_; }
  // Shows libzip the directory with values of exactly 0xFFFFFFFF in ZIP64
  // fields (ZipLibzipDirectory.h), for a source made after this call. False
  // when the archive holds none, or cannot be read so.
  bool ShowMarkersAsZip64();
  // The lock the run holds: the new archive replaces the old one only while the
  // old one is still the one read.
  void GuardWith(const ArchiveWriteLock* lock) { lock_ = lock; }
  bool changedUnderneath() const { return changedUnderneath_; }
  // The file written is itself a copy of the suite (an append's new entries):
  // it stays marked, its lock held, until the target goes.
  void KeepAsCopy() { keepAsCopy_ = true; }
  // Called once libzip has written the whole archive, before the new file is
  // made to reach the disk: what the run kept for writing can go meanwhile.
  void WhenWritten(std::function<void()> written) { written_ = std::move(written); }
  // Asked between steps of the passes after libzip's own write (the ZIP64
  // completion, the split into volumes), each a copy of the whole archive;
  // false stops the write as libzip's cancel would.
  void KeepGoingWhile(std::function<bool()> keepGoing) { keepGoing_ = std::move(keepGoing); }

 private:
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd);
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd);
  zip_int64_t Fail(int zipError, int systemError);
  uint64_t ShownSize() const { return shown_ ? directory_.at + directory_.bytes.size() : size_; }
  zip_int64_t Read(void* data, zip_uint64_t length);
  int BeginWrite();
  int CommitWrite();
  void RollbackWrite();
  int WriteEmptyArchive();
  bool BufferWrite(const void* data, size_t size);
  bool FlushWrites();
  void StartWriteback();

  static constexpr size_t kWriteBufferSize = 256 * 1024;
  static constexpr uint64_t kWritebackStep = 8 << 20;

  std::string path_;
  uint64_t volumeSize_;
  bool exists_ = false;
  uint64_t size_ = 0;
  int64_t mtime_ = 0;
  unsigned mode_ = 0;
  int readFd_ = -1;
  uint64_t readPos_ = 0;
  bool shown_ = false;  // libzip reads directory_ in place of the file's own
  ZipDirectoryForLibzip directory_;
  int writeFd_ = -1;
  uint64_t writePos_ = 0;     // where the next write lands
  uint64_t endPos_ = 0;       // the new file's size, pending bytes included
  uint64_t writtenEnd_ = 0;   // the end of what was written out
  uint64_t writebackFrom_ = 0;  // the disk was asked to take everything before this
  std::vector<char> pending_;   // bytes gathered for the file from pendingAt_ on
  uint64_t pendingAt_ = 0;
  std::string tempPath_;
  const ArchiveWriteLock* lock_ = nullptr;
  bool changedUnderneath_ = false;
  bool keepAsCopy_ = false;
  std::function<void()> written_;
  std::function<bool()> keepGoing_;
  zip_error_t error_;
};

// Writes a finished single-file archive as a split set beside `lastVolumePath`
// (name.z01, name.z02, ..., name.zip). Kit codes; ZK_APP_CANCELLED once
// `keepGoing` (asked every few megabytes) says no.
int WriteSplitSet(const std::string& joinedPath, const std::string& lastVolumePath,
                  uint64_t volumeSize, unsigned mode, const std::function<bool()>& keepGoing = {});
