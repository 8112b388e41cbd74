#include "LhaArchiveReader.h"

#include <lha_decoder.h>
#include <lha_reader.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "DosTime.h"
#include "EntrySelection.h"
#include "LittleEndian.h"
#include "LegacyNameDecoder.h"
#include "ResultCodes.h"
#include "UnLha32.h"

namespace {

struct StreamState {
  const LhaSource* source;
  uint64_t position;
};

int StreamRead(void* handle, void* buffer, size_t size) {
  auto* state = static_cast<StreamState*>(handle);
  const int64_t n = state->source->ReadAt(state->position, buffer, size);
  if (n < 0) return -1;
  state->position += static_cast<uint64_t>(n);
  return static_cast<int>(n);
}

int StreamSkip(void* handle, size_t bytes) {
  static_cast<StreamState*>(handle)->position += bytes;
  return 1;
}

const LHAInputStreamType kStreamType = {StreamRead, StreamSkip, nullptr};

// The 64-bit sizes of extended header 0x42 in a level-2 header, which this
// liblhasa does not read: it keeps the 32-bit fields.
bool ReadWideSizes(const LHAFileHeader& header, uint64_t* packed, uint64_t* original) {
  if (header.header_level != 2 || header.raw_data_len < 26) return false;
  const uint8_t* raw = header.raw_data;
  const size_t length = header.raw_data_len;
  size_t at = 26;
  for (size_t next = GetLe16(raw + 24); next != 0 && at + next <= length;) {
    if (next < 3) return false;
    if (raw[at] == 0x42 && next >= 3 + 16) {
      *packed = GetLe64(raw + at + 1);
      *original = GetLe64(raw + at + 9);
      return true;
    }
    const size_t following = GetLe16(raw + at + next - 2);
    at += next;
    next = following;
  }
  return false;
}

// The name as the header stores it, in full: liblhasa hands names out as C
// strings, cut at a NUL, and with "." and ".." parts taken out, so neither a
// damaged name (a NUL in an extended header's name) nor one that points
// outside could be told from a plain one.
// Separators are made "/"; a link's "|target" is left off.
std::string StoredName(const LHAFileHeader& header) {
  const uint8_t* raw = header.raw_data;
  const size_t length = header.raw_data_len;
  const auto text = [raw](size_t at, size_t size) {
    return std::string(reinterpret_cast<const char*>(raw + at), size);
  };
  std::string folder, file;
  const unsigned level = header.header_level;
  // Levels 0 and 1 may keep a comment after a NUL in the name field (Amiga).
  if (level <= 1 && length > 22 && 22u + raw[21] <= length) {
    file = text(22, raw[21]);
    file = file.substr(0, file.find('\0'));
  }
  // Extended headers: a type byte, the data, then the size of the next one.
  const size_t sizeBytes = level == 3 ? 4 : 2;
  size_t at = 0, next = 0;
  if (level == 1 && length > raw[0] + 2u) {
    at = raw[0] + 2u;
    next = GetLe16(raw + raw[0]);
  } else if (level == 2 && length >= 26) {
    at = 26;
    next = GetLe16(raw + 24);
  } else if (level == 3 && length >= 28) {
    at = 28;
    next = GetLe32(raw + 24);
  }
  while (next > sizeBytes && at + next <= length) {
    const size_t data = next - 1 - sizeBytes;
    if (raw[at] == 0x01) {
      // A separator in the file name part is a character, as liblhasa reads it.
      file = text(at + 1, data);
      std::replace(file.begin(), file.end(), '/', '_');
    }
    if (raw[at] == 0x02) folder = text(at + 1, data);
    const size_t following = sizeBytes == 4 ? GetLe32(raw + at + next - 4) : GetLe16(raw + at + next - 2);
    at += next;
    next = following;
  }
  std::replace(folder.begin(), folder.end(), '\xFF', '/');
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string name = folder + file;
  name = name.substr(0, name.find('|'));
  // A Unix system's level-2 name separates with 0xFF alone: its "\\" is a character.
  if (level < 2 || header.os_type != 'U') std::replace(name.begin(), name.end(), '\\', '/');
  std::replace(name.begin(), name.end(), '\xFF', '/');
  return name;
}

bool HasDotDotPart(std::string_view name) {
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// liblhasa turns every "\\" byte of a level-0 or level-1 name into "/", also the
// second byte of a double-byte character (表 is 0x95 0x5C in Shift-JIS). Such a
// name is read here as stored, with its folder from extended header 2, so "\\"
// is found only once the name is decoded.
bool StoredLevel01Name(const LHAFileHeader& header, std::string* out) {
  if (header.header_level > 1 || header.symlink_target != nullptr || header.raw_data_len < 24) return false;
  const uint8_t* h = header.raw_data;
  const size_t length = header.raw_data_len;
  const size_t base = size_t{h[0]} + 2;
  const size_t nameLength = h[21];
  if (base > length || 22 + nameLength > base) return false;
  std::string name(reinterpret_cast<const char*>(h + 22), nameLength);
  std::string folder;
  if (header.header_level == 1) {
    if (base < 22 + nameLength + 5) return false;
    size_t at = base;
    for (size_t next = GetLe16(h + base - 2); next != 0;) {
      if (next < 3 || at + next > length) return false;
      if (h[at] == 0x01) name.assign(reinterpret_cast<const char*>(h + at + 1), next - 3);
      if (h[at] == 0x02) folder.assign(reinterpret_cast<const char*>(h + at + 1), next - 3);
      const size_t following = GetLe16(h + at + next - 2);
      at += next;
      next = following;
    }
  }
  const auto highAndBackslash = [](const std::string& text) {
    bool high = false, backslash = false;
    for (const char c : text) {
      high = high || static_cast<unsigned char>(c) >= 0x80;
      backslash = backslash || c == '\\';
    }
    return high && backslash;
  };
  // Elsewhere liblhasa's reading is the same.
  if (!highAndBackslash(name) && !highAndBackslash(folder)) return false;
  std::replace(folder.begin(), folder.end(), '\xFF', '/');
  if (!folder.empty() && folder.back() != '/') folder += '/';
  *out = folder + name;
  return true;
}

LhaMember MakeMember(const LHAFileHeader& header, uint32_t index, uint64_t dataOffset) {
  LhaMember m;
  m.index = index;
  m.dataOffset = dataOffset;
  m.headerOffset = dataOffset - header.raw_data_len;
  m.packedSize = header.compressed_length;
  m.originalSize = header.length;
  m.wideSizes = ReadWideSizes(header, &m.packedSize, &m.originalSize);
  std::string raw;
  if (StoredLevel01Name(header, &raw)) {
    m.backslashSeparates = true;
  } else {
    if (header.path != nullptr) raw += header.path;
    if (header.filename != nullptr) raw += header.filename;
  }
  // MacLHA separates the folders of level-0 names with 0xFF, which no Shift-JIS
  // or UTF-8 text contains. The name is decoded once the archive's names are known.
  std::replace(raw.begin(), raw.end(), '\xFF', '/');
  m.name = std::move(raw);
  const std::string stored = StoredName(header);
  if (stored.find('\0') != std::string::npos) {
    // Refused as damage, and listed whole: each NUL is shown as the symbol for
    // it once the name is decoded.
    m.brokenHeader = true;
    m.name = stored;
  } else if (HasDotDotPart(stored)) {
    // The name as stored, so extraction confines it and says so.
    m.name = stored;
  }
  m.method.assign(header.compress_method, strnlen(header.compress_method, 5));
  if (m.method == LHA_COMPRESS_TYPE_DIR) {
    if (header.symlink_target != nullptr) {
      m.kind = LhaMemberKind::Symlink;
      m.linkTarget = header.symlink_target;
    } else {
      m.kind = LhaMemberKind::Folder;
      if (!m.name.empty() && m.name.back() != '/') m.name += '/';
    }
  }
  m.crc = header.crc;
  m.headerLevel = header.header_level;
  m.osType = header.os_type;
  m.modified = header.timestamp;
  if (header.raw_data_len > 20) m.dosAttributes = header.raw_data[19];
  m.dosDateTime = header.header_level <= 1 && header.raw_data_len > 18
                      ? GetLe32(header.raw_data + 15)
                      : UnixTimeToDosStamp(header.timestamp);
  if (LHA_FILE_HAVE_EXTRA(&header, LHA_FILE_UNIX_PERMS)) m.unixMode = header.unix_perms & 07777;
  // A folder or link of a damaged name is refused like a file: taking it out fails.
  if (m.brokenHeader) {
    m.kind = LhaMemberKind::File;
    m.linkTarget.clear();
    while (!m.name.empty() && m.name.back() == '/') m.name.pop_back();
  }
  return m;
}

// Some Amiga tools stored a folder as an empty -lh0- file whose name ends in a
// separator, and MacLHA writes level-0 folders as -lhd- with 0xFF separators;
// liblhasa refuses both and would end the walk there, hiding every member after
// it. A level-0 or level-1 header of those shapes is read here.
bool ReadEmptyFolderHeader(const LhaSource& source, uint64_t offset, uint32_t index,
                           LhaMember& out) {
  uint8_t h[2 + 255];
  const int64_t got = source.ReadAt(offset, h, sizeof h);
  if (got < 24) return false;
  const size_t total = static_cast<size_t>(h[0]) + 2;
  const uint8_t level = h[20];
  if ((level != 0 && level != 1) || total > static_cast<size_t>(got) || total < 24) return false;
  uint8_t sum = 0;
  for (size_t i = 2; i < total; ++i) sum = static_cast<uint8_t>(sum + h[i]);
  if (sum != h[1] || GetLe32(h + 11) != 0) return false;
  if (std::memcmp(h + 2, "-lh0-", 5) != 0 && std::memcmp(h + 2, "-lhd-", 5) != 0) return false;
  const size_t nameLength = h[21];
  if (22 + nameLength + 2 > total) return false;
  std::string folder;
  std::string name(reinterpret_cast<const char*>(h + 22), nameLength);

  uint64_t extTotal = 0;
  if (level == 1) {
    if (total < 22 + nameLength + 5) return false;
    uint64_t at = offset + total;
    uint32_t next = GetLe16(h + total - 2);
    while (next != 0) {
      if (next < 3) return false;
      std::vector<uint8_t> ext(next);
      if (source.ReadAt(at, ext.data(), next) != next) return false;
      if (ext[0] == 0x01) name.assign(reinterpret_cast<const char*>(ext.data() + 1), next - 3);
      if (ext[0] == 0x02) folder.assign(reinterpret_cast<const char*>(ext.data() + 1), next - 3);
      extTotal += next;
      at += next;
      next = GetLe16(ext.data() + next - 2);
    }
  }
  const uint32_t packed = GetLe32(h + 7);
  if (packed != extTotal) return false;  // an empty body, as the shape says
  // "\\" separates folders too, once the name is decoded: it may be the second
  // byte of a double-byte character.
  std::string path = folder + name;
  std::replace(path.begin(), path.end(), '\xFF', '/');
  if (path.empty() || (!name.empty() && name.back() != '\\' && name.back() != '/' &&
                        name.back() != '\xFF'))
    return false;
  if (path.back() != '/' && path.back() != '\\') path += '/';

  out = LhaMember{};
  out.index = index;
  out.headerOffset = offset;
  out.dataOffset = offset + total + extTotal;
  out.name = std::move(path);
  out.backslashSeparates = true;
  out.method = LHA_COMPRESS_TYPE_DIR;
  out.kind = LhaMemberKind::Folder;
  out.headerLevel = level;
  out.dosAttributes = h[19];
  out.dosDateTime = GetLe32(h + 15);
  out.modified = DosStampToUnixTime(out.dosDateTime);
  return true;
}

// A header liblhasa refuses (a symlink without its target, an unknown layout):
// when its sizes place the next header inside the file, the member is recorded
// as broken, with the name where one can be read, and the walk goes on after it.
bool ReadBrokenHeader(const LhaSource& source, uint64_t offset, uint32_t index, LhaMember& out) {
  uint8_t h[2 + 255];
  const int64_t got = source.ReadAt(offset, h, sizeof h);
  if (got < 26 || h[2] != '-' || h[6] != '-') return false;
  const uint8_t level = h[20];
  uint64_t headerSize = 0;
  std::string name;
  if (level == 0 || level == 1) {
    headerSize = static_cast<uint64_t>(h[0]) + 2;
    if (headerSize < 24 || headerSize > static_cast<uint64_t>(got)) return false;
    uint8_t sum = 0;
    for (size_t i = 2; i < headerSize; ++i) sum = static_cast<uint8_t>(sum + h[i]);
    if (sum != h[1]) return false;
    name.assign(reinterpret_cast<const char*>(h + 22), std::min<size_t>(h[21], headerSize - 22));
  } else if (level == 2) {
    headerSize = GetLe16(h);
    // The extended headers: the file name is type 1.
    for (uint64_t at = 24; at + 2 <= headerSize && at + 2 <= static_cast<uint64_t>(got);) {
      const uint16_t next = GetLe16(h + at);
      if (next < 3 || at + 2 + next > static_cast<uint64_t>(got)) break;
      if (h[at + 2] == 0x01) name.assign(reinterpret_cast<const char*>(h + at + 3), next - 3);
      at += next;
    }
  } else if (level == 3) {
    headerSize = GetLe32(h + 24);
  } else {
    return false;
  }
  const uint64_t packed = GetLe32(h + 7);
  const uint64_t end = offset + headerSize + packed;
  if (headerSize < 24 || end > source.Size()) return false;
  name = name.substr(0, name.find('|'));
  std::replace(name.begin(), name.end(), '\xFF', '/');

  out = LhaMember{};
  out.index = index;
  out.headerOffset = offset;
  out.dataOffset = end - packed;
  out.packedSize = packed;
  out.originalSize = GetLe32(h + 11);
  out.name = name.empty() ? std::string("?") : name;
  out.backslashSeparates = true;
  out.method.assign(reinterpret_cast<const char*>(h + 2), 5);
  out.headerLevel = level;
  out.dosDateTime = level <= 1 ? GetLe32(h + 15) : UnixTimeToDosStamp(static_cast<int32_t>(GetLe32(h + 15)));
  out.modified = level <= 1 ? DosStampToUnixTime(out.dosDateTime) : static_cast<int32_t>(GetLe32(h + 15));
  out.brokenHeader = true;
  return true;
}

NameHost HostOf(uint8_t osType) {
  switch (osType) {
    case 'M': case 'w': case 'W': case '2': return NameHost::Dos;
    case 'U': return NameHost::Unix;
    default: return NameHost::Unknown;
  }
}

// Names are stored in the writer's code page: one encoding is decided for the
// archive from all of them. In the names read as stored, and in those a DOS or
// Windows system wrote, "\\" separates folders, found in the decoded text; in
// a Unix system's name it is a character.
void DecodeNames(std::vector<LhaMember>& members) {
  LegacyNameDecoder names;
  for (const LhaMember& m : members) {
    names.Add(m.name, HostOf(m.osType));
    if (m.kind == LhaMemberKind::Symlink) names.Add(m.linkTarget, HostOf(m.osType));
  }
  for (LhaMember& m : members) {
    m.name = names.Decode(m.name, HostOf(m.osType));
    // A link's target names an entry as the names do.
    if (m.kind == LhaMemberKind::Symlink) m.linkTarget = names.Decode(m.linkTarget, HostOf(m.osType));
    if (m.backslashSeparates || HostOf(m.osType) == NameHost::Dos)
      std::replace(m.name.begin(), m.name.end(), '\\', '/');
    for (size_t at = m.name.find('\0'); at != std::string::npos; at = m.name.find('\0', at))
      m.name.replace(at, 1, "\u2400");
  }
}

struct ReaderDeleter {
  void operator()(LHAReader* r) const { lha_reader_free(r); }
};
struct StreamDeleter {
  void operator()(LHAInputStream* s) const { lha_input_stream_free(s); }
};
struct DecoderDeleter {
  void operator()(LHADecoder* d) const { lha_decoder_free(d); }
};

// The decoders ask for a few bytes at a time; reads go through a buffer.
struct DataState {
  const LhaSource* source;
  uint64_t position;   // next byte to fetch from the source
  uint64_t remaining;  // bytes of the member not fetched yet
  std::vector<uint8_t> buffer = std::vector<uint8_t>(256 * 1024);
  size_t begin = 0;
  size_t end = 0;
  bool failed = false;
};

size_t DataRead(void* out, size_t size, void* user) {
  auto* state = static_cast<DataState*>(user);
  if (state->begin == state->end) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(state->buffer.size(), state->remaining));
    if (want == 0) return 0;
    const int64_t n = state->source->ReadAt(state->position, state->buffer.data(), want);
    if (n <= 0) {
      state->failed = true;
      return 0;
    }
    state->position += static_cast<uint64_t>(n);
    state->remaining -= static_cast<uint64_t>(n);
    state->begin = 0;
    state->end = static_cast<size_t>(n);
  }
  const size_t n = std::min(size, state->end - state->begin);
  std::memcpy(out, state->buffer.data() + state->begin, n);
  state->begin += n;
  return n;
}

}  // namespace

std::string LhaComparableName(std::string_view name) {
  std::string out = NormalizeEntryName(name);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

int LhaArchiveReader::Scan(const LhaSource& source, LhaScan& scan) {
  scan = LhaScan{};
  const uint64_t size = source.Size();
  uint64_t expected = 0;
  // One liblhasa walk per stretch; a stretch ends at the end marker, at damage,
  // or at a header liblhasa refuses, which is read here instead or passed over.
  for (uint64_t start = 0;;) {
    StreamState state{&source, start};
    std::unique_ptr<LHAInputStream, StreamDeleter> stream(lha_input_stream_new(&kStreamType, &state));
    if (!stream) return UNLHA_ERROR_OPEN;
    std::unique_ptr<LHAReader, ReaderDeleter> reader(lha_reader_new(stream.get()));
    if (!reader) return UNLHA_ERROR_OPEN;
    lha_reader_set_dir_policy(reader.get(), LHA_READER_DIR_PLAIN);

    bool lost = false;  // the walk cannot go on: data cut short, or positions that disagree
    while (LHAFileHeader* header = lha_reader_next_file(reader.get())) {
      const uint64_t dataOffset = state.position;
      if (header->raw_data_len > dataOffset) {
        lost = true;
        break;
      }
      LhaMember member = MakeMember(*header, static_cast<uint32_t>(scan.members.size()), dataOffset);
      if (scan.members.empty()) {
        scan.firstHeader = member.headerOffset;
      } else if (member.headerOffset != expected) {
        lost = true;
        break;
      }
      expected = member.End();
      member.truncated = expected > size;
      const bool wide = member.wideSizes;
      scan.members.push_back(std::move(member));
      if (expected > size) {
        lost = true;
        break;
      }
      // liblhasa skips by the 32-bit size: a new walk starts after the member.
      if (wide) break;
    }
    if (lost) {
      scan.damaged = true;
      break;
    }
    if (!scan.members.empty() && scan.members.back().wideSizes &&
        scan.members.back().End() == expected && start != expected) {
      start = expected;
      continue;
    }
    if (expected >= size) break;
    // Anything but the end marker where the next header should be is a header
    // liblhasa refused. Without a member yet, only the very start is tried.
    uint8_t next = 0;
    if (source.ReadAt(expected, &next, 1) == 1 && next == 0) break;
    const uint32_t index = static_cast<uint32_t>(scan.members.size());
    LhaMember member;
    if (!ReadEmptyFolderHeader(source, expected, index, member)) {
      scan.damaged = true;
      if (!ReadBrokenHeader(source, expected, index, member)) break;
    }
    if (scan.members.empty()) scan.firstHeader = member.headerOffset;
    expected = member.End();
    scan.members.push_back(std::move(member));
    start = expected;
  }
  // A walk the disk cut short is told as the disk's failure, never as damage.
  if (const int error = source.ReadError(); error != 0) return UNLHA_ERROR_SYSTEM | ReadFailureCode(error);
  if (scan.members.empty()) return UNLHA_ERROR_NOT_ARCHIVE;
  DecodeNames(scan.members);
  return UNLHA_OK;
}

int LhaArchiveReader::Decode(const LhaSource& source, const LhaMember& member, const Sink& sink) {
  if (member.kind == LhaMemberKind::Folder) return UNLHA_OK;
  if (member.kind == LhaMemberKind::Symlink) {
    return sink(reinterpret_cast<const uint8_t*>(member.linkTarget.data()),
                member.linkTarget.size())
               ? UNLHA_OK
               : UNLHA_ERROR_BUFFER;
  }
  if (member.brokenHeader) return UNLHA_ERROR_DAMAGED;
  if (member.truncated) return UNLHA_ERROR_TRUNCATED;
  std::string method = member.method;
  LHADecoderType* type = lha_decoder_for_name(method.data());
  if (type == nullptr) return UNLHA_ERROR_UNKNOWN_METHOD;
  DataState state{&source, member.dataOffset, member.packedSize};
  std::unique_ptr<LHADecoder, DecoderDeleter> decoder(
      lha_decoder_new(type, DataRead, &state, static_cast<size_t>(member.originalSize)));
  if (!decoder) return UNLHA_ERROR_DAMAGED;
  std::vector<uint8_t> chunk(64 * 1024);
  uint64_t total = 0;
  for (;;) {
    const size_t n = lha_decoder_read(decoder.get(), chunk.data(), chunk.size());
    if (n == 0) break;
    total += n;
    if (total > member.originalSize) return UNLHA_ERROR_DATA;
    if (!sink(chunk.data(), n)) return UNLHA_ERROR_BUFFER;
  }
  if (state.failed)
    return source.ReadError() != 0 ? UNLHA_ERROR_SYSTEM | ReadFailureCode(source.ReadError()) : UNLHA_ERROR_TRUNCATED;
  if (total != member.originalSize) return UNLHA_ERROR_DATA;
  if (lha_decoder_get_crc(decoder.get()) != member.crc) return UNLHA_ERROR_CRC;
  return UNLHA_OK;
}
