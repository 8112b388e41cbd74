// Random-access bytes an archive is read from: a file or a memory span.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class LhaSource {
 public:
  virtual ~LhaSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to `size` bytes at `offset`; fewer at the end; -1 on a read error.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t size) const = 0;
  // The system's error of the first read that failed (an errno), else 0: a
  // read the disk failed is no damage of the archive.
  virtual int ReadError() const { return 0; }
};

class LhaFileSource : public LhaSource {
 public:
  LhaFileSource() = default;
  ~LhaFileSource() override;
  LhaFileSource(const LhaFileSource&) = delete;
  LhaFileSource& operator=(const LhaFileSource&) = delete;

  // False when the path is no readable regular file.
  bool Open(const std::string& path);
  uint64_t Size() const override { return size_; }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t size) const override;
  int ReadError() const override { return readError_.load(std::memory_order_relaxed); }
  // Identity of the open file, to tell a changed archive from the one read before.
  std::string Identity() const { return identity_; }
  unsigned Mode() const { return mode_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  unsigned mode_ = 0;
  std::string identity_;
  mutable std::atomic<int> readError_{0};
};

class LhaMemorySource : public LhaSource {
 public:
  explicit LhaMemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t size) const override;

 private:
  std::span<const uint8_t> bytes_;
};
