/*
 * Opens a compiled help container from a file descriptor or a span in memory, reads the ITSF
 * header and every PMGL listing chunk of the directory into a flat entry list, and then reads
 * objects on demand. Section 0 is set up at open as the stored region from the content offset to
 * the file's end. The other sections are named from ::DataSpace/NameList only when an object of
 * theirs is first read. An LZX section takes its window, reset interval and interval starts from
 * its ControlData and reset table, and decodes each interval into one buffer the size of the whole
 * section, so later objects reuse that work. Failed reads keep their errno in readError_, so
 * results report either the system error or AR_UNEXPECTED_EOF.
 */
#include "ChmArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "LittleEndian.h"
#include "ResultCodes.h"
#include "WholeBytes.h"

namespace {

// Headers of version 2 end at 0x58; longer headers add an 8-byte content offset there, which ends
// at 0x60.
constexpr size_t kItsfHeaderV2 = 0x58;
constexpr size_t kItsfHeaderV3 = 0x60;
constexpr size_t kDirectoryHeaderSize = 0x54;
constexpr size_t kChunkHeaderSize = 20;
// Caps the chunk buffer ReadDirectory allocates at 1 MiB.
constexpr uint32_t kMaxChunkSize = 1u << 20;
constexpr const char* kResetTableFormat =
    "::DataSpace/Storage/%s/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
    "ResetTable";

// Replaces every "%s" with name, searching on past the inserted name so a name that itself holds
// "%s" is not expanded again; Format("::DataSpace/Storage/%s/Content", "MSCompressed") gives
// "::DataSpace/Storage/MSCompressed/Content".
std::string Format(const char* format, const std::string& name) {
  std::string out(format);
  for (size_t at = out.find("%s"); at != std::string::npos; at = out.find("%s", at + name.size())) {
    out.replace(at, 2, name);
  }
  return out;
}

// Encoded integers: 7 bits a byte, most significant first; bit 7 says more follow.
bool ReadEncodedInt(const uint8_t*& p, const uint8_t* end, uint64_t& value) {
  // p moves past each byte consumed, even when the value fails; the bytes 0x81 0x00 give 1 << 7 |
  // 0 = 128.
  value = 0;
  // Nine bytes of 7 bits each is 63 bits, so the shifts never lose a set bit.
  for (int count = 0; count < 9; ++count) {
    if (p >= end) return false;
    const uint8_t byte = *p++;
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;  // longer than 63 bits
}

}  // namespace

struct ChmArchive::Section {
  std::string name;
  bool compressed = false;
  uint64_t base = 0;    // file offset of the section's data (stored sections)
  uint64_t length = 0;  // bytes the section holds, or its compressed length

  // -1 until checked, then AR_OK or why the section cannot be read.
  int status = -1;
  // The LZX section, set up on first use.
  unsigned windowBits = 0;
  uint64_t intervalSize = 0;  // output bytes between two resets
  uint64_t uncompressedLength = 0;
  std::vector<uint64_t> intervalStarts;  // compressed offsets, one past the last is the end
  std::unique_ptr<uint8_t[]> data;
  std::vector<int8_t> intervalState;  // 0 not decoded, 1 decoded, 2 damaged
};

ChmArchive::ChmArchive() = default;

ChmArchive::~ChmArchive() {
  // Only a file-backed archive holds a descriptor; a memory-backed one leaves fd_ at -1.
  if (fd_ >= 0) close(fd_);
}

int ChmArchive::Open(const std::string& path) {
  // Non-blocking, so a FIFO named like a help file cannot stall the open.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A file that is not there is no help file; one the system refuses says why.
  if (fd_ < 0) return errno == ENOENT || errno == ENOTDIR ? AR_CANNOT_OPEN_ARCHIVE : ReadFailureCode(errno);
  struct stat st;
  // Directories, devices and FIFOs are refused; the size taken from stat bounds every later
  // ReadAt.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return AR_CANNOT_OPEN_ARCHIVE;
  size_ = static_cast<uint64_t>(st.st_size);
  return ReadStructure();
}

int ChmArchive::OpenMemory(std::span<const uint8_t> data) {
  // fd_ stays -1, which routes ReadAt to copying from this span.
  memory_ = data;
  size_ = data.size();
  return ReadStructure();
}

int ChmArchive::ReadStructure() {
  int rc = ReadHeader();
  if (rc == AR_OK) rc = ReadDirectory();
  if (rc != AR_OK) return rc;
  // Section 0 is added only after the header and directory pass; its base is absolute, so
  // section-0 entry offsets count from the content offset.
  auto stored = std::make_unique<Section>();
  stored->base = contentOffset_;
  stored->length = size_ - contentOffset_;
  sections_.push_back(std::move(stored));
  return AR_OK;
}

int ChmArchive::ShortReadCode() const {
  return readError_ != 0 ? ReadFailureCode(readError_) : AR_UNEXPECTED_EOF;
}

bool ChmArchive::ReadAt(uint64_t offset, void* out, size_t size) const {
  // Cleared on each call, so ShortReadCode reports this read and not an older failure.
  readError_ = 0;
  // Written as a difference so offset + size cannot overflow: with size_ 100 and offset 90, a
  // 20-byte read fails because only 10 bytes remain.
  if (offset > size_ || size_ - offset < size) return false;
  if (fd_ < 0) {
    if (size > 0) std::memcpy(out, memory_.data() + offset, size);
    return true;
  }
  // A short count is the file's end; an error keeps its errno for the text.
  const ssize_t n = whole_bytes::ReadAt(fd_, out, size, offset);
  if (n < 0) readError_ = errno;
  return n == static_cast<ssize_t>(size);
}

int ChmArchive::ReadHeader() {
  // Zeroed and sized for version 3; only the first 0x58 bytes are read at first, so a shorter file
  // fails as a short read.
  uint8_t header[kItsfHeaderV3] = {};
  if (!ReadAt(0, header, kItsfHeaderV2)) return ShortReadCode();
  if (std::memcmp(header, "ITSF", 4) != 0) return AR_BAD_STRUCTURE;
  const uint32_t headerLength = GetLe32(header + 8);
  directoryOffset_ = GetLe64(header + 72);
  directoryLength_ = GetLe64(header + 80);
  // The declared header length picks the layout; from 0x60 on, the content offset is read from
  // byte 0x58.
  if (headerLength >= kItsfHeaderV3) {
    if (!ReadAt(kItsfHeaderV2, header + kItsfHeaderV2, 8)) return ShortReadCode();
    contentOffset_ = GetLe64(header + kItsfHeaderV2);
  } else {
    // Older headers carry no content offset: the content follows the directory.
    contentOffset_ = directoryOffset_ + directoryLength_;
  }
  // The directory's length is not checked here; ReadDirectory bounds its own reads by the chunk
  // count.
  if (directoryOffset_ > size_ || contentOffset_ > size_) return AR_UNEXPECTED_EOF;
  return AR_OK;
}

int ChmArchive::ReadDirectory() {
  uint8_t header[kDirectoryHeaderSize];
  if (!ReadAt(directoryOffset_, header, sizeof header)) return ShortReadCode();
  if (std::memcmp(header, "ITSP", 4) != 0) return AR_BAD_STRUCTURE;
  const uint32_t headerLength = GetLe32(header + 8);
  // The header length, chunk size and chunk count sit at bytes 8, 16 and 44 of the directory
  // header.
  const uint32_t chunkSize = GetLe32(header + 16);
  const uint32_t chunkCount = GetLe32(header + 44);
  // A chunk must be larger than its 20-byte header to hold any entry.
  if (headerLength < kDirectoryHeaderSize || chunkSize <= kChunkHeaderSize ||
      chunkSize > kMaxChunkSize)
    return AR_BAD_STRUCTURE;
  const uint64_t chunksStart = directoryOffset_ + headerLength;
  // Division avoids overflow: with 10000 bytes after the header and 4096-byte chunks only 2 fit,
  // so a count of 3 is refused.
  if (chunksStart > size_ || (size_ - chunksStart) / chunkSize < chunkCount)
    return AR_UNEXPECTED_EOF;

  // Every listing chunk in file order. Their chain and the header's first-chunk
  // field are not trusted: some compilers write the latter wrong, and a reader
  // that follows it misses whole chunks of the directory.
  std::vector<uint8_t> chunk(chunkSize);
  for (uint32_t i = 0; i < chunkCount; ++i) {
    if (!ReadAt(chunksStart + static_cast<uint64_t>(i) * chunkSize, chunk.data(), chunkSize))
      return ShortReadCode();
    // Index chunks repeat names for lookup only; every entry is in a listing chunk, so they are
    // skipped.
    if (std::memcmp(chunk.data(), "PMGI", 4) == 0) continue;  // an index chunk
    // Any other signature refuses the whole directory, not just this chunk.
    if (std::memcmp(chunk.data(), "PMGL", 4) != 0) return AR_BAD_STRUCTURE;
    const int rc = ParseListingChunk(chunk.data(), chunkSize);
    if (rc != AR_OK) return rc;
  }
  return AR_OK;
}

int ChmArchive::ParseListingChunk(const uint8_t* chunk, size_t chunkSize) {
  // The free space counts unused bytes at the chunk's end: a 4096-byte chunk with 96 free holds
  // entries from byte 20 up to byte 4000.
  const uint32_t freeSpace = GetLe32(chunk + 4);
  if (freeSpace > chunkSize - kChunkHeaderSize) return AR_BAD_STRUCTURE;
  const uint8_t* p = chunk + kChunkHeaderSize;
  const uint8_t* const end = chunk + chunkSize - freeSpace;
  while (p < end) {
    // An entry that cannot be decoded hides the rest of its chunk; what came
    // before it stays readable and the directory counts as damaged.
    ChmEntry entry;
    uint64_t nameLength = 0;
    // The name length is checked against the bytes left before the name is copied.
    if (!ReadEncodedInt(p, end, nameLength) || nameLength > static_cast<uint64_t>(end - p)) {
      damaged_ = true;
      return AR_OK;
    }
    entry.name.assign(reinterpret_cast<const char*>(p), nameLength);
    p += nameLength;
    if (!ReadEncodedInt(p, end, entry.section) || !ReadEncodedInt(p, end, entry.offset) ||
        !ReadEncodedInt(p, end, entry.length)) {
      damaged_ = true;
      return AR_OK;
    }
    // Too many entries refuses the whole archive, unlike one undecodable entry, which only marks
    // it damaged.
    if (entries_.size() >= kMaxEntries) return AR_BAD_STRUCTURE;
    entries_.push_back(std::move(entry));
  }
  return AR_OK;
}

const ChmEntry* ChmArchive::Find(std::string_view name) const {
  // A linear scan; with duplicate names the first one listed wins.
  for (const auto& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

int ChmArchive::ReadInternal(std::string_view name, std::vector<uint8_t>& out) {
  const ChmEntry* entry = Find(name);
  // A missing internal object makes its section count as damaged.
  if (entry == nullptr) return AR_BAD_STRUCTURE;
  return Read(*entry, out);
}

// Section 0 is stored; the names of the others come from the name list, and each
// keeps its data in a "Content" object of section 0.
int ChmArchive::LoadSections() {
  // The result is cached; failure is stored first, so every early return below leaves
  // AR_BAD_STRUCTURE for later calls.
  if (sectionsResult_ >= 0) return sectionsResult_;
  sectionsResult_ = AR_BAD_STRUCTURE;

  std::vector<uint8_t> list;
  const ChmEntry* listEntry = Find("::DataSpace/NameList");
  if (listEntry == nullptr || listEntry->section != 0 || ReadRange(*listEntry, list) != AR_OK ||
      list.size() < 4)
    return sectionsResult_;
  // The list holds a 16-bit name count at byte 2, then per name a 16-bit character count and
  // UTF-16 characters plus a terminator; "Uncompressed", at 12 characters, takes 2 + 26 bytes.
  const size_t count = GetLe16(list.data() + 2);
  size_t at = 4;
  for (size_t i = 0; i < count; ++i) {
    if (at + 2 > list.size()) return sectionsResult_;
    const size_t chars = GetLe16(list.data() + at);
    at += 2;
    if ((chars + 1) * 2 > list.size() - at) return sectionsResult_;
    std::string name;
    // Only the low byte of each UTF-16 unit is kept.
    for (size_t c = 0; c < chars; ++c) name += static_cast<char>(list[at + 2 * c]);
    at += (chars + 1) * 2;
    // The first name only renames section 0, which ReadStructure already added.
    if (i == 0) {
      sections_[0]->name = name;
      continue;
    }
    auto section = std::make_unique<Section>();
    section->name = name;
    // Only this exact name is decoded as LZX; any other section is read as stored bytes at its
    // base.
    section->compressed = name == "MSCompressed";
    const ChmEntry* content = Find(Format("::DataSpace/Storage/%s/Content", name));
    // The Content object must lie wholly inside section 0; its offset is relative to the content
    // start, hence contentOffset_ is added.
    if (content != nullptr && content->section == 0 && content->offset <= sections_[0]->length &&
        content->length <= sections_[0]->length - content->offset) {
      section->base = contentOffset_ + content->offset;
      section->length = content->length;
    } else {
      section->status = AR_BAD_STRUCTURE;  // no data: every object of it is unreadable
    }
    sections_.push_back(std::move(section));
  }
  sectionsResult_ = AR_OK;
  return sectionsResult_;
}

int ChmArchive::PrepareCompressed(Section& section) {
  // Cached per section: failure is recorded first, so each bail-out below stays failed for later
  // objects.
  if (section.status >= 0) return section.status;
  section.status = AR_BAD_STRUCTURE;

  std::vector<uint8_t> control;
  if (ReadInternal(Format("::DataSpace/Storage/%s/ControlData", section.name), control) != AR_OK ||
      control.size() < 24 || std::memcmp(control.data() + 4, "LZXC", 4) != 0)
    return section.status;
  // The version, reset interval and window size sit at bytes 8, 12 and 16; version 2 counts the
  // last two in frames, version 1 as they stand.
  const uint32_t version = GetLe32(control.data() + 8);
  uint64_t resetInterval = GetLe32(control.data() + 12);
  uint64_t windowSize = GetLe32(control.data() + 16);
  if (version == 2) {
    resetInterval *= LzxDecoder::kFrameSize;
    windowSize *= LzxDecoder::kFrameSize;
  } else if (version != 1) {
    return section.status = AR_UNKNOWN_METHOD;
  }
  unsigned bits = 15;
  while (bits <= 21 && (uint64_t{1} << bits) != windowSize) ++bits;
  if (bits > 21) return section.status = AR_UNKNOWN_METHOD;
  if (resetInterval == 0 || resetInterval % LzxDecoder::kFrameSize != 0)
    return section.status;

  // Without the reset table the intervals cannot be found: the section is unreadable.
  std::vector<uint8_t> table;
  if (ReadInternal(Format(kResetTableFormat, section.name), table) != AR_OK || table.size() < 40)
    return section.status;
  // The entry count, entry size, table offset, uncompressed and compressed lengths and frame size
  // sit at bytes 4, 8, 12, 16, 24 and 32 of the table.
  const uint32_t entryCount = GetLe32(table.data() + 4);
  const uint32_t entrySize = GetLe32(table.data() + 8);
  const uint32_t tableOffset = GetLe32(table.data() + 12);
  const uint64_t uncompressed = GetLe64(table.data() + 16);
  const uint64_t compressed = GetLe64(table.data() + 24);
  const uint64_t frameSize = GetLe64(table.data() + 32);
  // One entry a frame; so every interval's start is in the table.
  if (entrySize != 8 || frameSize != LzxDecoder::kFrameSize || tableOffset > table.size() ||
      (table.size() - tableOffset) / 8 < entryCount || compressed > section.length ||
      uncompressed > entryCount * uint64_t{LzxDecoder::kFrameSize})
    return section.status;

  const uint64_t framesPerInterval = resetInterval / LzxDecoder::kFrameSize;
  // Rounded up, so a last partial interval counts: 5 frames of data with a 2-frame interval give 3
  // intervals, read from table entries 0, 2 and 4.
  const uint64_t intervals = (uncompressed + resetInterval - 1) / resetInterval;
  section.intervalStarts.reserve(intervals + 1);
  for (uint64_t k = 0; k < intervals; ++k) {
    const uint64_t start = GetLe64(table.data() + tableOffset + 8 * (k * framesPerInterval));
    // Starts must begin at 0, never go backwards and stay within the compressed length, so every
    // interval's input range below is well formed.
    if (start > compressed || (k == 0 ? start != 0 : start < section.intervalStarts.back()))
      return section.status;
    section.intervalStarts.push_back(start);
  }
  // The compressed length closes the last interval, so interval k's input is always [starts[k],
  // starts[k + 1]).
  section.intervalStarts.push_back(compressed);

  // One buffer for the whole uncompressed section, at least a byte, which intervals fill as they
  // are decoded.
  section.data.reset(new (std::nothrow) uint8_t[uncompressed > 0 ? uncompressed : 1]);
  if (!section.data) return section.status = AR_OUT_OF_MEMORY;
  section.windowBits = bits;
  section.intervalSize = resetInterval;
  section.uncompressedLength = uncompressed;
  section.intervalState.assign(intervals, 0);
  return section.status = AR_OK;
}

int ChmArchive::DecodeInterval(Section& section, size_t interval) {
  if (section.intervalState[interval] == 1) return AR_OK;
  if (section.intervalState[interval] == 2) return AR_BAD_STRUCTURE;
  // Marked damaged before any work, so every failure below keeps it from being decoded again; only
  // a refused read puts it back to 0.
  section.intervalState[interval] = 2;
  const uint64_t inStart = section.intervalStarts[interval];
  const uint64_t inEnd = section.intervalStarts[interval + 1];
  std::vector<uint8_t> input(inEnd - inStart);
  if (!ReadAt(section.base + inStart, input.data(), input.size())) {
    // Data the disk would not give is not damage: a later object tries it again.
    if (readError_ != 0) section.intervalState[interval] = 0;
    return ShortReadCode();
  }
  const uint64_t outStart = interval * section.intervalSize;
  // The last interval can be short: with 100000 bytes and 65536-byte intervals, interval 1 starts
  // at 65536 and yields 34464.
  const uint64_t outSize = std::min(section.intervalSize, section.uncompressedLength - outStart);
  // One decoder serves all sections and is set up again only when the window size changes.
  if (lzx_.windowSize() != (size_t{1} << section.windowBits)) {
    const int rc = lzx_.Init(section.windowBits);
    if (rc != LzxDecoder::kOk) return rc == LzxDecoder::kNoMemory ? AR_OUT_OF_MEMORY : AR_BAD_STRUCTURE;
  }
  if (lzx_.DecodeInterval(input, std::span(section.data.get() + outStart, outSize), outStart) !=
      LzxDecoder::kOk)
    return AR_BAD_STRUCTURE;
  section.intervalState[interval] = 1;
  return AR_OK;
}

int ChmArchive::ReadRange(const ChmEntry& entry, std::vector<uint8_t>& out) {
  const Section& section = *sections_[entry.section];
  // Bounds are checked against the section's own length, as a difference, so offset + length
  // cannot overflow.
  if (entry.offset > section.length || entry.length > section.length - entry.offset)
    return AR_BAD_STRUCTURE;
  out.resize(entry.length);
  return ReadAt(section.base + entry.offset, out.data(), out.size()) ? AR_OK : ShortReadCode();
}

int ChmArchive::Read(const ChmEntry& entry, std::vector<uint8_t>& out) {
  std::span<const uint8_t> bytes;
  const int rc = View(entry, out, bytes);
  if (rc != AR_OK) {
    out.clear();
    return rc;
  }
  try {
    // For stored objects View already filled out as scratch; only a view into a decoded section is
    // copied.
    if (bytes.data() != out.data()) out.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    out.clear();
    return AR_OUT_OF_MEMORY;
  }
  return AR_OK;
}

int ChmArchive::View(const ChmEntry& entry, std::vector<uint8_t>& scratch,
                     std::span<const uint8_t>& bytes) {
  // Cleared first, so a failure never leaves a span from an earlier call.
  bytes = {};
  try {
    int rc = AR_BAD_STRUCTURE;
    if (sections_.empty()) return rc;
    // Section 0 is read without loading the name list, which itself lives in section 0.
    if (entry.section == 0) {
      rc = ReadRange(entry, scratch);
      if (rc == AR_OK) bytes = scratch;
      return rc;
    }
    if (LoadSections() != AR_OK || entry.section >= sections_.size()) return AR_BAD_STRUCTURE;
    Section& section = *sections_[entry.section];
    if (!section.compressed) {
      // A stored section keeps status -1 unless its Content object was missing, which marked it
      // damaged.
      rc = section.status >= 0 ? section.status : ReadRange(entry, scratch);
      if (rc == AR_OK) bytes = scratch;
      return rc;
    }
    rc = PrepareCompressed(section);
    if (rc != AR_OK) return rc;
    if (entry.offset > section.uncompressedLength ||
        entry.length > section.uncompressedLength - entry.offset)
      return AR_BAD_STRUCTURE;
    // An empty object succeeds with an empty span and decodes nothing.
    if (entry.length == 0) return AR_OK;
    // Decodes only the intervals the object touches: offset 70000 and length 70000 with 65536-byte
    // intervals need intervals 1 to 2.
    const size_t first = entry.offset / section.intervalSize;
    const size_t last = (entry.offset + entry.length - 1) / section.intervalSize;
    for (size_t k = first; k <= last; ++k) {
      rc = DecodeInterval(section, k);
      if (rc != AR_OK) return rc;
    }
    bytes = std::span<const uint8_t>(section.data.get() + entry.offset, entry.length);
    return AR_OK;
  } catch (const std::bad_alloc&) {
    return AR_OUT_OF_MEMORY;
  }
}

