/*
 * Reads a cabinet's header, folder records and data block headers through the caller's functions.
 * ReadCabinetInfo parses only the fixed header. ReadCabinetLayout goes past the optional reserve
 * area and the previous and next names to the folder records. It then scans the file records for
 * folder indexes that mark a cabinet-spanning folder, and walks each folder's data block headers
 * to sum its sizes. Every read goes through CabinetReader, which seeks to an absolute offset
 * first.
 */
#include "CabinetLayout.h"

#include <unistd.h>

#include <cstring>

#include "LittleEndian.h"

namespace {

constexpr size_t kFixedHeader = 36;
constexpr uint16_t kFlagPrevious = 0x01;
constexpr uint16_t kFlagNext = 0x02;
constexpr uint16_t kFlagReserve = 0x04;
constexpr uint16_t kContinuedFromPrevious = 0xFFFD;
[[maybe_unused]] constexpr uint16_t kContinuedToNext = 0xFFFE;  // the format's; a start is what is looked for
constexpr uint16_t kContinuedBothWays = 0xFFFF;

// Reads at absolute offsets through the caller's functions.
class CabinetReader {
 public:
  CabinetReader(const FdiFunctions& io, FdiHandle handle) : io_(io), handle_(handle) {}

  bool ReadAt(uint64_t offset, void* out, size_t count) {
    if (io_.seek(handle_, static_cast<int64_t>(offset), SEEK_SET) < 0) return false;
    auto* p = static_cast<unsigned char*>(out);
    // Reads can come back short, so it loops; a zero or negative count fails the whole request.
    while (count > 0) {
      const long n = io_.read(handle_, p, count);
      if (n <= 0) return false;
      p += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  // A zero-terminated name of at most 256 bytes; `offset` moves past it.
  bool ReadName(uint64_t& offset, std::string* name) {
    // Room for 256 name bytes plus the terminator; a short read near the end of the file is kept,
    // and only finding no zero byte fails.
    unsigned char buf[257];
    size_t got = 0;
    if (io_.seek(handle_, static_cast<int64_t>(offset), SEEK_SET) < 0) return false;
    while (got < sizeof buf) {
      const long n = io_.read(handle_, buf + got, sizeof buf - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    const void* end = std::memchr(buf, 0, got);
    if (end == nullptr) return false;
    const size_t length = static_cast<const unsigned char*>(end) - buf;
    if (name != nullptr) name->assign(reinterpret_cast<const char*>(buf), length);
    // The offset moves past the terminator too: a five-byte name moves it by six.
    offset += length + 1;
    return true;
  }

 private:
  const FdiFunctions& io_;
  FdiHandle handle_;
};

bool ParseFixedHeader(const unsigned char* h, FdiCabinetInfo* info) {
  if (std::memcmp(h, "MSCF", 4) != 0) return false;
  const uint16_t flags = GetLe16(h + 30);
  info->cabinetSize = GetLe32(h + 8);
  info->folderCount = GetLe16(h + 26);
  info->fileCount = GetLe16(h + 28);
  info->setId = GetLe16(h + 32);
  info->cabinetIndex = GetLe16(h + 34);
  info->hasPrevious = (flags & kFlagPrevious) != 0;
  info->hasNext = (flags & kFlagNext) != 0;
  info->hasReserve = (flags & kFlagReserve) != 0;
  return true;
}

}  // namespace

bool ReadCabinetInfo(const FdiFunctions& io, FdiHandle handle, FdiCabinetInfo* info) {
  unsigned char h[kFixedHeader];
  CabinetReader reader(io, handle);
  // Parsing into a local leaves `info` untouched when the read or signature check fails.
  FdiCabinetInfo parsed;
  if (!reader.ReadAt(0, h, sizeof h) || !ParseFixedHeader(h, &parsed)) return false;
  if (info != nullptr) *info = parsed;
  return true;
}

bool ReadCabinetLayout(const FdiFunctions& io, FdiHandle handle, CabinetLayout* layout) {
  CabinetReader reader(io, handle);
  unsigned char h[kFixedHeader];
  if (!reader.ReadAt(0, h, sizeof h) || !ParseFixedHeader(h, &layout->info)) return false;

  uint64_t offset = kFixedHeader;
  unsigned folderReserve = 0;
  unsigned dataReserve = 0;
  if (layout->info.hasReserve) {
    unsigned char r[4];
    if (!reader.ReadAt(offset, r, sizeof r)) return false;
    // The reserve area starts with a two-byte header reserve size, then one byte each for the
    // per-folder and per-block reserve; the header reserve itself is skipped.
    folderReserve = r[2];
    dataReserve = r[3];
    offset += 4 + GetLe16(r);
  }
  // Each link is a cabinet name followed by a disk name; only the cabinet name is kept.
  if (layout->info.hasPrevious &&
      !(reader.ReadName(offset, &layout->previousName) && reader.ReadName(offset, nullptr)))
    return false;
  if (layout->info.hasNext &&
      !(reader.ReadName(offset, &layout->nextName) && reader.ReadName(offset, nullptr)))
    return false;

  layout->dataReserve = dataReserve;
  for (unsigned i = 0; i < layout->info.folderCount; ++i) {
    unsigned char f[8];
    if (!reader.ReadAt(offset, f, sizeof f)) return false;
    offset += sizeof f + folderReserve;
    // A folder record holds the first block's offset, then the block count, then the method; the
    // sizes start at zero and are summed below.
    layout->folders.push_back({GetLe16(f + 6), 0, 0, GetLe32(f), GetLe16(f + 4)});
  }

  // Only the folder index of each file matters here: does the set go on from before?
  // The files are read where the decompressor reads them, right after the
  // folders, whatever the header's offset of them says.
  uint64_t fileOffset = offset;
  for (unsigned i = 0; i < layout->info.fileCount; ++i) {
    unsigned char e[16];
    // A short or unreadable file list ends the scan without failing the layout, since only the
    // continuation flags are wanted from it.
    if (!reader.ReadAt(fileOffset, e, sizeof e)) break;
    const uint16_t folder = GetLe16(e + 8);
    if (folder == kContinuedFromPrevious || folder == kContinuedBothWays)
      layout->continuesPreviousFolder = true;
    // Any of the three continuation markers means the set spans cabinets, but only the two that
    // include the previous cabinet mark the first folder as continued.
    if (folder >= kContinuedFromPrevious && folder <= kContinuedBothWays) layout->spansCabinets = true;
    fileOffset += sizeof e;
    if (!reader.ReadName(fileOffset, nullptr)) break;
  }

  // Real data blocks never overlap, so a file holds at most size / 8 of them;
  // a hostile header that points every folder at the same blocks stops there.
  const int64_t fileSize = io.seek(handle, 0, SEEK_END);
  // The budget is shared by all folders: a 4000-byte file allows 500 block headers in all.
  uint64_t budget = fileSize > 0 ? static_cast<uint64_t>(fileSize) / 8 : 0;
  for (CabinetFolderLayout& folder : layout->folders) {
    uint64_t block = folder.dataOffset;
    for (unsigned b = 0; b < folder.blockCount && budget > 0; ++b, --budget) {
      unsigned char d[8];
      if (!reader.ReadAt(block, d, sizeof d)) break;
      folder.packedSize += GetLe16(d + 4);
      folder.unpackedSize += GetLe16(d + 6);
      // The next header follows this one's eight bytes, its reserve and its packed data: with no
      // reserve and 1000 packed bytes, it lies 1008 bytes on.
      block += sizeof d + dataReserve + GetLe16(d + 4);
    }
  }
  return true;
}
