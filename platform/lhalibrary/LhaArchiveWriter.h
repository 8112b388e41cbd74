// Writes LHA members (header level 2, lh5 or lh0) and copies existing members
// raw, into an open file. The caller owns the file and its final rename.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "LhaSource.h"

class LhaArchiveWriter {
 public:
  // `folder`: where a file that lists as 0 bytes but holds data is copied while
  // it is stored (the archive's own folder, so its file system).
  explicit LhaArchiveWriter(int fd, std::string folder = ".") : fd_(fd), folder_(std::move(folder)) {}

  // Told the bytes written so far after each block reaches the file; false
  // stops the writing with UNLHA_ERROR_STOPPED.
  void SetKeepGoing(std::function<bool(uint64_t written)> keepGoing) { keepGoing_ = std::move(keepGoing); }

  // Each returns UNLHA_OK or an UNLHA_ERROR_* code.
  int CopyRaw(const LhaSource& source, uint64_t offset, uint64_t size);
  // Stores the file at `sourcePath` under `name` ("/" separators). A file that
  // changed while it was read is stored as read, and `changed` says how.
  int AddFile(const std::string& name, const std::string& sourcePath, bool store,
              std::string* changed = nullptr);
  int AddFolder(const std::string& name, int64_t modified, uint32_t mode);
  // A symbolic link, as Unix LHA tools store one: a -lhd- member named
  // "name|target" with the link's type in its permission field.
  int AddSymlink(const std::string& name, const std::string& target, int64_t modified);
  // Writes the end marker and flushes.
  int Finish();

  // The member for `data`, as AddFile would write it (tests and fuzzing use it).
  static std::vector<uint8_t> BuildMember(const std::string& name, std::span<const uint8_t> data,
                                          int64_t modified, uint32_t mode, bool store);

 private:
  int Write(const void* data, size_t size);
  int Flush();

  int fd_;
  std::string folder_;
  std::vector<uint8_t> buffer_;
  std::function<bool(uint64_t)> keepGoing_;
  uint64_t written_ = 0;
};
