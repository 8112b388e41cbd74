#include "TarHeaderWalker.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "WholeBytes.h"

namespace gtkit {
namespace {

constexpr size_t kBlock = 512;
// Extension bodies longer than this are left to libarchive (it refuses some).
constexpr uint64_t kMaxExtension = 64 * 1024;
constexpr uint32_t kTypeBits = 0170000;
constexpr uint32_t kFolderBits = 0040000;

// The file type bits of a header's type flag; a hard link is its file's type.
uint32_t TypeBitsOf(unsigned char typeFlag) {
  switch (typeFlag) {
    case '2': return 0120000;
    case '3': return 0020000;
    case '4': return 0060000;
    case '5': return kFolderBits;
    case '6': return 0010000;
    default: return 0100000;
  }
}

uint64_t Padded(uint64_t size) { return (size + kBlock - 1) & ~uint64_t{kBlock - 1}; }

bool IsZeroBlock(const unsigned char* block) {
  for (size_t i = 0; i < kBlock; ++i)
    if (block[i] != 0) return false;
  return true;
}

// libarchive's test: an octal checksum field matching the unsigned or the signed sum.
bool ChecksumMatches(const unsigned char* block) {
  for (int i = 148; i < 156; ++i) {
    const unsigned char c = block[i];
    if (c != ' ' && c != '\0' && (c < '0' || c > '7')) return false;
  }
  int i = 148;
  while (i < 156 && block[i] == ' ') ++i;
  int32_t stored = 0;
  for (; i < 156 && block[i] >= '0' && block[i] <= '7'; ++i) stored = stored * 8 + (block[i] - '0');
  // The whole block summed eight bytes at a time, in four 16-bit lanes (64 words
  // of two bytes each stay under 65536), then the checksum field counted as blanks.
  uint64_t lanes = 0;
  for (size_t j = 0; j < kBlock; j += 8) {
    uint64_t word;
    std::memcpy(&word, block + j, sizeof word);
    lanes += (word & 0x00FF00FF00FF00FFu) + ((word >> 8) & 0x00FF00FF00FF00FFu);
  }
  int32_t sum = static_cast<int32_t>((lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) +
                                     (lanes >> 32 & 0xFFFF) + (lanes >> 48));
  for (int j = 148; j < 156; ++j) sum += ' ' - block[j];
  if (stored == sum) return true;
  int32_t signedSum = 0;
  for (size_t j = 0; j < kBlock; ++j) signedSum += static_cast<signed char>(block[j]);
  for (int j = 148; j < 156; ++j) signedSum += ' ' - static_cast<signed char>(block[j]);
  return stored == signedSum;
}

// The value the listing shows for the checksum field.
uint32_t ChecksumField(const unsigned char* block) {
  uint32_t value = 0;
  for (int i = 148; i < 156; ++i) {
    const unsigned char c = block[i];
    if (c >= '0' && c <= '7')
      value = value * 8 + static_cast<uint32_t>(c - '0');
    else if (value != 0)
      break;
  }
  return value;
}

// A number field as every reader reads it alike: blanks, octal digits, then only
// blanks and NULs. Anything else (base-256, signs, junk) is left to libarchive.
bool PlainOctal(const unsigned char* field, size_t size, uint64_t* value) {
  size_t i = 0;
  while (i < size && field[i] == ' ') ++i;
  if (i == size || field[i] < '0' || field[i] > '7') return false;
  uint64_t v = 0;
  for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) v = v * 8 + (field[i] - '0');
  for (; i < size; ++i)
    if (field[i] != ' ' && field[i] != '\0') return false;
  *value = v;
  return true;
}

// The text of a NUL-padded field; false unless it is plain ASCII.
bool AsciiText(const unsigned char* text, size_t size, std::string* out) {
  const size_t length = std::find(text, text + size, '\0') - text;
  for (size_t i = 0; i < length; ++i)
    if (text[i] >= 0x80) return false;
  out->assign(reinterpret_cast<const char*>(text), length);
  return true;
}

bool Digits(std::string_view text, size_t max, int64_t* value) {
  if (text.empty() || text.size() > max) return false;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

TarHeaderWalker::TarHeaderWalker(int fd, uint64_t fileSize, uint64_t start)
    : fd_(fd), fileSize_(fileSize), next_(start), position_(start), lastChainAt_(start) {}

const unsigned char* TarHeaderWalker::View(uint64_t offset, size_t length) {
  if (offset > fileSize_ || length > fileSize_ - offset) return nullptr;
  if (offset >= windowAt_ && offset + length <= windowAt_ + filled_)
    return window_.data() + (offset - windowAt_);
  // Headers close together (small entries) are read many at a time; after a big
  // entry's data, only the next header chain is.
  const bool near = offset - lastChainAt_ < 32 * 1024;
  const size_t want = std::max<size_t>(length, near ? 16 * 1024 : 4 * 1024);
  if (window_.size() < want) window_.resize(want);
  const ssize_t n = whole_bytes::ReadOnceAt(fd_, window_.data(), want, offset);
  filled_ = n > 0 ? static_cast<size_t>(n) : 0;
  windowAt_ = offset;
  return filled_ >= length ? window_.data() : nullptr;
}

bool TarHeaderWalker::ParsePax(const unsigned char* body, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if ((body[i] < 0x20 || body[i] >= 0x7f) && body[i] != '\n') return false;
  const std::string_view records(reinterpret_cast<const char*>(body), size);
  for (size_t at = 0; at < records.size();) {
    const std::string_view rest = records.substr(at);
    const size_t space = rest.find(' ');
    int64_t length = 0;
    if (space == std::string_view::npos || !Digits(rest.substr(0, space), 6, &length) ||
        static_cast<size_t>(length) <= space + 1 || static_cast<size_t>(length) > rest.size() ||
        rest[static_cast<size_t>(length) - 1] != '\n')
      return false;
    const std::string_view record = rest.substr(space + 1, static_cast<size_t>(length) - space - 2);
    const size_t equals = record.find('=');
    if (equals == 0 || equals == std::string_view::npos) return false;
    const std::string_view key = record.substr(0, equals);
    const std::string_view value = record.substr(equals + 1);
    if (key == "path") {
      if (value.empty()) return false;
      paxPath_.assign(value);
    } else if (key == "size") {
      if (!Digits(value, 18, &paxSize_)) return false;
    } else if (key == "mtime") {
      const size_t dot = value.find('.');
      int64_t fraction = 0;
      if (!Digits(value.substr(0, dot), 18, &paxTime_) ||
          (dot != std::string_view::npos && dot + 1 < value.size() &&
           !Digits(value.substr(dot + 1), 18, &fraction)))
        return false;
    } else if (key != "linkpath" && key != "atime" && key != "ctime" && key != "uid" &&
               key != "gid" && key != "uname" && key != "gname" && key != "comment" &&
               key != "SCHILY.dev" && key != "SCHILY.ino" && key != "SCHILY.nlink") {
      return false;  // anything that may name, size, place or convert the entry
    }
    at += static_cast<size_t>(length);
  }
  return true;
}

TarHeaderWalker::Step TarHeaderWalker::Next(TarListedEntry* entry) {
  const uint64_t at = next_;
  // libarchive takes no file without a first block for a tar.
  if (at == fileSize_) return first_ ? Step::Unsure : Step::End;
  const unsigned char* block = View(at, kBlock);
  if (block == nullptr) return Step::Unsure;  // a cut block
  if (IsZeroBlock(block)) return Step::End;
  const bool first = first_;
  first_ = false;
  if (!ChecksumMatches(block)) {
    if (first) return Step::Unsure;  // libarchive then finds no tar at all
    next_ = at + kBlock;
    return Step::Damaged;
  }
  lastChainAt_ = at;
  entry->checksum = ChecksumField(block);

  std::string longName;
  bool seenLongName = false, seenLongLink = false, seenPax = false;
  paxPath_.clear();
  paxSize_ = -1;
  paxTime_ = -1;
  uint64_t headerAt = at;
  while (true) {
    if (headerAt != at) {
      block = View(headerAt, kBlock);
      if (block == nullptr || IsZeroBlock(block) || !ChecksumMatches(block)) return Step::Unsure;
    }
    const unsigned char type = block[156];
    if (type != 'L' && type != 'K' && type != 'x') break;
    bool& seen = type == 'L' ? seenLongName : type == 'K' ? seenLongLink : seenPax;
    uint64_t size = 0;
    if (seen || !PlainOctal(block + 124, 12, &size) || size > kMaxExtension) return Step::Unsure;
    seen = true;
    const unsigned char* body = View(headerAt + kBlock, static_cast<size_t>(Padded(size)));
    if (body == nullptr) return Step::Unsure;
    if (type == 'L' && (!AsciiText(body, static_cast<size_t>(size), &longName) || longName.empty()))
      return Step::Unsure;
    if (type == 'x' && !ParsePax(body, static_cast<size_t>(size))) return Step::Unsure;
    headerAt += kBlock + Padded(size);
  }
  // Views move the window: `block` is read again after the bodies.
  block = View(headerAt, kBlock);
  if (block == nullptr) return Step::Unsure;
  if (seenLongName && !paxPath_.empty()) return Step::Unsure;

  const unsigned char type = block[156];
  uint64_t mode = 0, mtime = 0, size = 0;
  if (!PlainOctal(block + 100, 8, &mode) || !PlainOctal(block + 136, 12, &mtime) ||
      !PlainOctal(block + 124, 12, &size))
    return Step::Unsure;
  std::string name;
  if (std::memcmp(block + 257, "ustar  \0", 8) == 0) {
    // GNU: a real size or an old sparse map changes what the entry holds.
    if (block[483] != 0 || block[386] != 0) return Step::Unsure;
    if (!AsciiText(block, 100, &name)) return Step::Unsure;
  } else if (std::memcmp(block + 257, "ustar", 5) == 0 && block[345] != 0) {
    std::string prefix;
    if (!AsciiText(block + 345, 155, &prefix) || !AsciiText(block, 100, &name))
      return Step::Unsure;
    if (prefix.back() != '/') prefix += '/';
    name = prefix + name;
  } else if (!AsciiText(block, 100, &name)) {
    return Step::Unsure;
  }
  if (seenLongName) name = longName;
  if (!paxPath_.empty()) name = paxPath_;
  // A backslash is shown one way or another by what the whole archive holds
  // (the reader decides): names with one are left to it.
  if (name.empty() || name.find('\\') != std::string::npos) return Step::Unsure;

  const bool regular = type == '0' || type == '\0' || type == '7';
  uint64_t data = 0;
  bool folder = false;
  if (regular) {
    data = paxSize_ >= 0 ? static_cast<uint64_t>(paxSize_) : size;
    // An old tar's folder is a file whose name ends in "/"; it holds no data.
    folder = name.back() == '/';
    if (folder && data != 0) return Step::Unsure;
  } else if (type == '1') {
    // A hard link's size decides between rules on whether it holds data.
    if (size != 0 || paxSize_ >= 0) return Step::Unsure;
    folder = (mode & kTypeBits) == kFolderBits;
  } else if (type >= '2' && type <= '6') {
    if (paxSize_ >= 0) return Step::Unsure;
    folder = type == '5';
  } else {
    return Step::Unsure;
  }
  const uint64_t dataAt = headerAt + kBlock;
  if (dataAt > fileSize_ || Padded(data) > fileSize_ - dataAt) return Step::Unsure;

  entry->name = std::move(name);
  if (folder && entry->name.back() != '/') entry->name += '/';
  entry->isFolder = folder;
  entry->time = paxTime_ >= 0 ? paxTime_ : static_cast<int64_t>(mtime);
  // Bits above the type field stay, as libarchive keeps them.
  entry->mode = (static_cast<uint32_t>(mode) & ~kTypeBits) | (folder ? kFolderBits : TypeBitsOf(type));
  entry->size = regular ? data : 0;
  position_ = dataAt;
  next_ = dataAt + Padded(data);
  return Step::Entry;
}

}  // namespace gtkit
