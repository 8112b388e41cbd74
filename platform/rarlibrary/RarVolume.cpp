/*
 * Reads byte ranges of one volume, either with pread from an open file or from a span in memory,
 * and works out volume names. Two naming schemes are handled: x.partN.rar, and x.rar followed by
 * x.r00 and then x.s00. FindRarVolumeNames tries the names RarVolumeName gives, in order, until
 * one is not a regular file.
 */
#include "RarVolume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

std::unique_ptr<RarFileVolume> RarFileVolume::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe is refused, not waited on
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // A zero errno after the close marks "not a regular file" rather than a failed open.
    errno = 0;
    return nullptr;
  }
  return std::unique_ptr<RarFileVolume>(new RarFileVolume(fd, static_cast<uint64_t>(st.st_size)));
}

RarFileVolume::~RarFileVolume() { ::close(fd_); }

bool RarFileVolume::ReadAt(uint64_t offset, void* out, size_t count) {
  // Written as count > size - offset, so offset + count cannot overflow.
  if (offset > size_ || count > size_ - offset) return false;
  auto* p = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t n = pread(fd_, p, count, static_cast<off_t>(offset));
    if (n < 0) {
      int none = 0;
      // The exchange from 0 keeps only the first failing errno.
      readError_.compare_exchange_strong(none, errno, std::memory_order_relaxed);
    }
    // A read of 0 bytes, an early end of file, also fails.
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool RarMemoryVolume::ReadAt(uint64_t offset, void* out, size_t count) {
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithRar(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".rar";
}

// Where the digits of "x.partN.rar" begin in `stem` (the name without ".rar"), or npos.
size_t PartDigitsAt(const std::string& stem) {
  const size_t part = stem.rfind(".part");
  if (part == std::string::npos) return std::string::npos;
  // 5 is the length of ".part". Accepts 1 to 6 digits and nothing after them. "x.part03" gives 6.
  const size_t digitsAt = part + 5;
  if (digitsAt == stem.size() || stem.size() - digitsAt > 6 ||
      stem.find_first_not_of("0123456789", digitsAt) != std::string::npos)
    return std::string::npos;
  return digitsAt;
}

}  // namespace

std::string FirstRarVolumeName(const std::string& name) {
  if (EndsWithRar(name)) {
    const std::string stem = name.substr(0, name.size() - 4);
    const size_t digitsAt = PartDigitsAt(stem);
    if (digitsAt == std::string::npos) return name;
    // Keeps the digit width: "x.part03.rar" gives "x.part01.rar".
    std::string one(stem.size() - digitsAt, '0');
    one.back() = '1';
    return stem.substr(0, digitsAt) + one + name.substr(name.size() - 4);
  }
  // The old naming: x.rar, then x.r00 ... x.r99, x.s00 ...
  if (name.size() < 5 || name[name.size() - 4] != '.') return name;
  const char letter = name[name.size() - 3];
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if ((lower != 'r' && lower != 's') || !digit(name[name.size() - 2]) || !digit(name.back()))
    return name;
  const bool upper = letter != lower;
  return name.substr(0, name.size() - 4) + (upper ? ".RAR" : ".rar");
}

std::string RarVolumeName(const std::string& first, unsigned index) {
  if (index == 0) return first;
  if (!EndsWithRar(first)) return {};
  const std::string stem = first.substr(0, first.size() - 4);
  const std::string extension = first.substr(first.size() - 4);
  const size_t digitsAt = PartDigitsAt(stem);
  if (digitsAt != std::string::npos) {
    const std::string digits = stem.substr(digitsAt);
    // Only a set whose first volume is part 1 goes on. The width is kept but numbers may grow past
    // it: first "x.part01.rar" with index 99 gives "x.part100.rar".
    if (std::stoul(digits) != 1 || index >= 99999) return {};
    std::string number = std::to_string(index + 1);
    if (number.size() < digits.size()) number.insert(0, digits.size() - number.size(), '0');
    return stem.substr(0, digitsAt) + number + extension;
  }
  // The later names keep the case of the first's extension (X.RAR, X.R00).
  const unsigned n = index - 1;
  if (n >= 1000) return {};
  const bool upper = extension[1] == 'R';
  char suffix[8];
  if (n < 100) std::snprintf(suffix, sizeof suffix, upper ? ".R%02u" : ".r%02u", n);
  else std::snprintf(suffix, sizeof suffix, upper ? ".S%02u" : ".s%02u", n - 100);
  return stem + suffix;
}

std::vector<std::string> FindRarVolumeNames(const std::string& first) {
  std::vector<std::string> names{first};
  for (unsigned index = 1;; ++index) {
    const std::string next = RarVolumeName(first, index);
    // Stops at the first missing name, so the set ends before any gap.
    if (next.empty() || !IsFile(next)) break;
    names.push_back(next);
  }
  return names;
}
