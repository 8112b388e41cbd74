// Walks the members of an LHA archive and decodes them, through liblhasa.
// Headers are parsed by liblhasa's reader; the walk records where each member
// lies, so a member can be decoded or copied raw without walking again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LhaSource.h"

enum class LhaMemberKind { File, Folder, Symlink };

struct LhaMember {
  uint32_t index = 0;
  uint64_t headerOffset = 0;
  uint64_t dataOffset = 0;
  uint64_t packedSize = 0;
  uint64_t originalSize = 0;
  std::string name;  // UTF-8, "/" separators; folders end in "/"
  std::string method;
  std::string linkTarget;
  LhaMemberKind kind = LhaMemberKind::File;
  uint16_t crc = 0;
  uint8_t headerLevel = 0;
  uint8_t osType = 0;
  uint8_t dosAttributes = 0;
  uint32_t dosDateTime = 0;  // DOS date in the high half, time in the low half, local time
  int64_t modified = 0;      // seconds since 1970
  uint32_t unixMode = 0;     // 0 when the header carries none
  bool truncated = false;    // its data runs past the end of the file
  bool brokenHeader = false; // its header could not be read; only its place and name are known
  bool wideSizes = false;    // its sizes come from extended header 0x42 (64-bit)
  bool backslashSeparates = false;  // while scanning: `name` is as stored, "\\" a separator

  uint64_t End() const { return dataOffset + packedSize; }
};

struct LhaScan {
  std::vector<LhaMember> members;
  uint64_t firstHeader = 0;  // bytes before it (a self-extractor) are kept on rewrite
  bool damaged = false;      // a header was broken or data truncated; members may be missing
};

class LhaArchiveReader {
 public:
  // UNLHA_OK (check `damaged`), or UNLHA_ERROR_NOT_ARCHIVE when no member was found.
  static int Scan(const LhaSource& source, LhaScan& scan);

  // Decodes one member into `sink` (false from the sink stops with
  // UNLHA_ERROR_BUFFER); the CRC-16 and length are checked at the end. A folder
  // yields nothing, a symbolic link its target.
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;
  static int Decode(const LhaSource& source, const LhaMember& member, const Sink& sink);
};

// Names compared as the library compares them: case ignored, "\" as "/",
// leading "./" and "/" and a trailing "/" removed.
std::string LhaComparableName(std::string_view name);
