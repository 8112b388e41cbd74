// Builds ARJ archives byte by byte for the cases no real tool writes: other
// hosts, odd methods and types, hostile names, damaged headers.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Fields map one to one onto the header AppendHeader writes, and data.size() becomes the packed
// size, so entries not built by Stored must set originalSize and crc themselves.
struct ArjTestEntry {
  std::string name;  // raw bytes as stored
  std::string data;  // packed bytes
  uint32_t originalSize = 0;
  uint32_t crc = 0;
  uint8_t method = 0;
  uint8_t fileType = 0;
  uint8_t flags = 0;
  uint8_t hostOs = 2;
  uint8_t minVersion = 1;
  uint8_t archiverVersion = 11;
  uint32_t timeStamp = 0x58A63904;  // 2024-05-06 07:08:08
  uint16_t namePosition = 0;
  uint16_t fileMode = 0;
  std::string comment;
  std::string extendedHeader;  // one extended header when not empty

  // A stored entry holding `content`.
  static ArjTestEntry Stored(std::string name, std::string content) {
    ArjTestEntry e;
    e.name = std::move(name);
    e.originalSize = static_cast<uint32_t>(content.size());
    // zlib's CRC-32 of the content; with method 0 the packed bytes are the content, so sizes and
    // CRC agree.
    e.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    e.data = std::move(content);
    return e;
  }
};

class ArjTestArchive {
 public:
  // The main header goes first, as file type 2 with the archive comment; every Add appends after
  // it.
  explicit ArjTestArchive(std::string comment = {}) {
    ArjTestEntry main;
    main.name = "test.arj";
    main.fileType = 2;
    main.comment = std::move(comment);
    AppendHeader(main);
  }

  ArjTestArchive& Add(const ArjTestEntry& entry) {
    AppendHeader(entry);
    bytes_ += entry.data;
    return *this;
  }

  // The end marker; without it the archive is cut off.
  std::string Finish() const { return bytes_ + std::string("\x60\xEA\x00\x00", 4); }
  // For cut-off cases: everything written so far, with no end marker.
  std::string Unfinished() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

  static void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream writes and closes within this statement; a failed write is not
    // reported.
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  // Least significant byte first; bits above 16 are dropped.
  static void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  }
  static void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
  }

  void AppendHeader(const ArjTestEntry& e) {
    std::string h;
    // 30 is the fixed part's length counted from this byte: 8 single bytes, four 32-bit and three
    // 16-bit fields.
    h += static_cast<char>(30);
    h += static_cast<char>(e.archiverVersion);
    h += static_cast<char>(e.minVersion);
    h += static_cast<char>(e.hostOs);
    h += static_cast<char>(e.flags);
    h += static_cast<char>(e.method);
    h += static_cast<char>(e.fileType);
    h += '\0';
    Put32(h, e.timeStamp);
    Put32(h, static_cast<uint32_t>(e.data.size()));
    Put32(h, e.originalSize);
    Put32(h, e.crc);
    Put16(h, e.namePosition);
    Put16(h, e.fileMode);
    Put16(h, 0);
    h += e.name;
    h += '\0';
    h += e.comment;
    h += '\0';
    bytes_ += "\x60\xEA";
    // Counts only h, not the marker, this field or the CRC: name "a.txt" with no comment gives 30
    // + 6 + 1 = 37.
    Put16(bytes_, static_cast<uint32_t>(h.size()));
    bytes_ += h;
    Put32(bytes_, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(h.data()), static_cast<uInt>(h.size()))));
    // Written as size, bytes and four zero bytes in place of a CRC.
    if (!e.extendedHeader.empty()) {
      Put16(bytes_, static_cast<uint32_t>(e.extendedHeader.size()));
      bytes_ += e.extendedHeader;
      Put32(bytes_, 0);
    }
    // A zero size ends the extended headers and is written for every entry.
    Put16(bytes_, 0);
  }

  std::string bytes_;
};
