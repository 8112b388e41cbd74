// The container of compiled help files (ITSF): the header, the directory of named
// objects, the sections and the LZX-compressed section with its reset table.
// Reads from a file or from memory; turning bits into bytes is LzxDecoder's job.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LzxDecoder.h"

struct ChmEntry {
  std::string name;  // as stored: "/index.html", "/sub/", "::DataSpace/NameList"
  uint64_t section = 0;
  uint64_t offset = 0;  // inside the section
  uint64_t length = 0;
};

class ChmArchive {
 public:
  // Directories larger than this are refused as damaged.
  static constexpr size_t kMaxEntries = 65536;

  ChmArchive();
  ~ChmArchive();
  ChmArchive(const ChmArchive&) = delete;
  ChmArchive& operator=(const ChmArchive&) = delete;

  // Reads the header and the directory. AR_OK; AR_CANNOT_OPEN_ARCHIVE when the
  // file cannot be opened; AR_BAD_STRUCTURE or AR_UNEXPECTED_EOF when it is not a
  // readable help file.
  int Open(const std::string& path);
  // The same over bytes in memory, which must outlive the archive.
  int OpenMemory(std::span<const uint8_t> data);

  const std::vector<ChmEntry>& entries() const { return entries_; }
  // True when some directory entries could not be decoded and were left out.
  bool damaged() const { return damaged_; }
  uint64_t fileSize() const { return size_; }
  // Exact, case-sensitive lookup.
  const ChmEntry* Find(std::string_view name) const;

  // Reads one object whole. A compressed interval is decoded once and kept for
  // the following objects. AR_OK; AR_BAD_STRUCTURE for damaged data;
  // AR_UNKNOWN_METHOD for a section this reader cannot decode;
  // AR_UNEXPECTED_EOF for a truncated file; AR_OUT_OF_MEMORY.
  int Read(const ChmEntry& entry, std::vector<uint8_t>& out);
  // The same without a copy where it can: `bytes` points into the decoded
  // section, or into `scratch` for stored objects; valid until the next call.
  int View(const ChmEntry& entry, std::vector<uint8_t>& scratch, std::span<const uint8_t>& bytes);

 private:
  struct Section;

  bool ReadAt(uint64_t offset, void* out, size_t size) const;
  // The code of the last ReadAt that failed: the system's error it met, else
  // AR_UNEXPECTED_EOF for a file that ends too soon.
  int ShortReadCode() const;
  int ReadStructure();
  int ReadHeader();
  int ReadDirectory();
  int ParseListingChunk(const uint8_t* chunk, size_t chunkSize);
  int LoadSections();
  int PrepareCompressed(Section& section);
  int DecodeInterval(Section& section, size_t interval);
  int ReadInternal(std::string_view name, std::vector<uint8_t>& out);
  int ReadRange(const ChmEntry& entry, std::vector<uint8_t>& out);

  int fd_ = -1;
  std::span<const uint8_t> memory_;
  uint64_t size_ = 0;
  uint64_t directoryOffset_ = 0;
  uint64_t directoryLength_ = 0;
  uint64_t contentOffset_ = 0;
  std::vector<ChmEntry> entries_;
  std::vector<std::unique_ptr<Section>> sections_;
  bool damaged_ = false;
  int sectionsResult_ = -1;  // -1 until the section names were read
  LzxDecoder lzx_;
  mutable int readError_ = 0;  // the errno of the last ReadAt, 0 when it did not fail
};
