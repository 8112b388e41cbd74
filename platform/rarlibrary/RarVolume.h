// The bytes of one archive volume, from a file or from memory, read at offsets.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

class RarVolume {
 public:
  virtual ~RarVolume() = default;
  virtual uint64_t size() const = 0;
  // False when the range is not wholly inside the volume or cannot be read.
  virtual bool ReadAt(uint64_t offset, void* out, size_t count) = 0;
  // The errno of the first read the system failed, else 0.
  virtual int readError() const { return 0; }
};

class RarFileVolume final : public RarVolume {
 public:
  // Null when the file cannot be opened: errno says why, 0 for no regular file.
  static std::unique_ptr<RarFileVolume> Open(const std::string& path);
  ~RarFileVolume() override;
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t count) override;
  int readError() const override { return readError_.load(std::memory_order_relaxed); }

 private:
  RarFileVolume(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
  std::atomic<int> readError_{0};
};

class RarMemoryVolume final : public RarVolume {
 public:
  explicit RarMemoryVolume(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* out, size_t count) override;

 private:
  std::span<const uint8_t> bytes_;
};

using RarVolumes = std::vector<std::unique_ptr<RarVolume>>;

// The names of the volumes that follow `first` on disk: "x.part1.rar" goes on
// with x.part2.rar ..., "x.rar" with x.r00, x.r01 ...; `first` comes first.
std::vector<std::string> FindRarVolumeNames(const std::string& first);

// The name of volume `index` (0 the first) of the set that starts with `first`;
// empty when the naming goes no further.
std::string RarVolumeName(const std::string& first, unsigned index);

// The name the set's first volume has when `name` is that of a later one
// ("x.part3.rar" -> "x.part1.rar", "x.r04" -> "x.rar"); else `name` itself.
std::string FirstRarVolumeName(const std::string& name);
