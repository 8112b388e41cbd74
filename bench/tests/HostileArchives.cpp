/*
 * Builds small archives byte by byte for each format, writing multi-byte header fields low byte
 * first through the Put helpers and TAR fields as octal text, with each format's own checksum, so
 * an entry's name reaches the archive unchanged. Each public builder walks the entries in order,
 * appends a header and then the entry's stored bytes, and closes with that format's end marker. A
 * link's target goes in as data in ZIP and RAR 4, as a header field in TAR, inside the name in
 * LHA, and as an extra record in RAR 5. The builders share no state between calls.
 */
#include "HostileArchives.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace hostile {

namespace {

// Reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted at the end,
// worked one bit at a time; the empty string gives 0.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : data) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// The CRC-16 of LHA headers and data.
uint16_t Crc16(const std::string& data) {
  // Reflected CRC-16 with polynomial 0xA001, starting from 0 with no final inversion; the empty
  // string gives 0.
  uint16_t crc = 0;
  for (const char c : data) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// Only the low byte is kept; Put16 and Put32 build on it low byte first, so Put32 of 0x04034b50
// appends 50 4B 03 04.
void Put8(std::string& out, uint32_t v) { out += static_cast<char>(v & 0xFF); }
void Put16(std::string& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites two bytes in place, low byte first; `at + 1` must already lie inside `out`.
void Set16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// RAR 5's variable-length numbers.
void PutVint(std::string& out, uint64_t v) {
  // Seven bits per byte, lowest first, with the high bit set while more follow: 300 gives 0xAC
  // 0x02. The do-while writes a single 0 byte for 0.
  do {
    const uint8_t low = v & 0x7F;
    v >>= 7;
    out += static_cast<char>(v != 0 ? low | 0x80 : low);
  } while (v != 0);
}

// What an entry stores as data: a link's target, else its content.
const std::string& Content(const Entry& e) { return e.linkTarget.empty() ? e.data : e.linkTarget; }

// Writes width - 1 digits, leaving the field's last byte to the caller; Octal(0644, 8) gives
// "0000644". Bits beyond those digits are dropped.
std::string Octal(uint64_t value, size_t width) {
  std::string digits(width - 1, '0');
  for (size_t i = width - 1; i-- > 0; value >>= 3) digits[i] = static_cast<char>('0' + (value & 7));
  return digits;
}

// The name and link target are cut to 100 bytes, and a symlink (type '2') gets mode 0777. The
// checksum is summed with its field set to eight spaces, then stored as six octal digits and a
// NUL, so the field's eighth byte stays a space.
std::string TarHeader(const std::string& name, uint64_t size, char type, const std::string& link) {
  std::string h(512, '\0');
  h.replace(0, std::min<size_t>(name.size(), 100), name.substr(0, 100));
  h.replace(100, 7, Octal(type == '2' ? 0777 : 0644, 8));
  h.replace(108, 7, Octal(0, 8));
  h.replace(116, 7, Octal(0, 8));
  h.replace(124, 11, Octal(size, 12));
  h.replace(136, 11, Octal(1715000000, 12));
  h[156] = type;
  h.replace(157, std::min<size_t>(link.size(), 100), link.substr(0, 100));
  h.replace(257, 6, std::string("ustar\0", 6));
  h.replace(263, 2, "00");
  h.replace(148, 8, "        ");
  uint32_t sum = 0;
  for (const char c : h) sum += static_cast<uint8_t>(c);
  h.replace(148, 7, Octal(sum, 7) + '\0');
  return h;
}

// Rounds up to whole 512-byte blocks: 3 bytes become 512, while 0 and 512 stay as they are.
std::string Padded(std::string data) {
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

// A record's length counts its own digits, so it grows until it agrees. For key "path" and value
// "x" the body is 8 bytes, the guess 9 fits at once, and the record is "9 path=x\n". A 98-byte
// body gets past 99 and 100 and settles on 101.
std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

}  // namespace

// The local header and the central directory entry share the fields written by `common`. The
// directory is built alongside the file data and appended after all of it. Version made by 0x0014
// marks a DOS host, 0x0314 a Unix host. The external attributes are the DOS archive bit, or else a
// Unix file or link mode in the high 16 bits.
std::string Zip(const std::vector<Entry>& entries, bool dosHost) {
  std::string out, directory;
  for (const Entry& e : entries) {
    const std::string& data = Content(e);
    const uint32_t crc = Crc32(data);
    // Taken before the local header is appended, so the directory entry points at that header.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    auto common = [&](std::string& h) {
      Put16(h, 20);  // version needed
      Put16(h, 0);   // flags
      Put16(h, 0);   // stored
      Put16(h, 0);   // time
      Put16(h, 0x21);  // 1980-01-01
      Put32(h, crc);
      Put32(h, static_cast<uint32_t>(data.size()));
      Put32(h, static_cast<uint32_t>(data.size()));
      Put16(h, static_cast<uint32_t>(e.name.size()));
      Put16(h, 0);  // extra
    };
    Put32(out, 0x04034b50);
    common(out);
    out += e.name + data;
    Put32(directory, 0x02014b50);
    Put16(directory, dosHost ? 0x0014 : 0x0314);
    common(directory);
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, dosHost ? 0x20 : (e.linkTarget.empty() ? 0100644u : 0120777u) << 16);
    Put32(directory, offset);
    directory += e.name;
  }
  // The end record holds zero disk numbers, the entry count twice, the directory's size and start,
  // and an empty comment.
  const uint32_t at = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, at);
  Put16(out, 0);
  return out;
}

// A name longer than 100 bytes, or one holding a NUL, first gets a pax 'x' header with a path
// record. The ustar field still receives the first 100 bytes. Links have size 0 and no data
// blocks, with type '1' for a hard link and '2' for a symlink. Two zero blocks end the archive.
std::string Tar(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    const bool link = !e.linkTarget.empty();
    if (e.name.size() > 100 || e.name.find('\0') != std::string::npos) {
      const std::string records = PaxRecord("path", e.name);
      out += TarHeader("PaxHeader", records.size(), 'x', "") + Padded(records);
    }
    out += TarHeader(e.name, link ? 0 : e.data.size(), link ? (e.hardLink ? '1' : '2') : '0', e.linkTarget);
    if (!link) out += Padded(e.data);
  }
  return out + std::string(1024, '\0');
}

// The flag byte 0x08 says a NUL-ended original name follows the header. The data is one final
// stored deflate block (byte 1), whose LEN and one's-complement NLEN are 16 bits each, followed by
// the CRC-32 and the size as the trailer.
std::string Gzip(const std::string& storedName, const std::string& data) {
  std::string out("\x1f\x8b\x08\x08", 4);
  Put32(out, 1715000000);
  out += std::string("\0\3", 2);  // no extra flags, Unix
  out += storedName;
  out += '\0';
  Put8(out, 1);  // the last block, stored
  Put16(out, static_cast<uint32_t>(data.size()));
  Put16(out, static_cast<uint32_t>(~data.size() & 0xFFFF));
  out += data;
  Put32(out, Crc32(data));
  Put32(out, static_cast<uint32_t>(data.size()));
  return out;
}

// A link's "|target" is joined to its name before the split at the last slash. Name "x/y" with
// target "../z" gives the folder "x/y|../" and the name "z".
std::string Lha(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    const bool link = !e.linkTarget.empty();
    const bool folderEntry = !link && !e.name.empty() && e.name.back() == '/';
    // The folders go in a header of their own, separated by 0xFF; a link's
    // "|target" goes with them, all but its last part.
    const std::string whole = link ? e.name + "|" + e.linkTarget : e.name;
    const size_t slash = whole.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : whole.substr(0, slash + 1);
    const std::string name = whole.substr(folder.size());
    std::replace(folder.begin(), folder.end(), '/', '\xFF');
    const std::string& data = link ? std::string() : e.data;
    std::string h;
    Put16(h, 0);  // the header's size, set below
    h += link || folderEntry ? "-lhd-" : "-lh0-";
    Put32(h, static_cast<uint32_t>(data.size()));
    Put32(h, static_cast<uint32_t>(data.size()));
    Put32(h, 1715000000);
    Put8(h, 0x20);
    Put8(h, 2);  // level
    Put16(h, Crc16(data));
    Put8(h, 'U');
    // Extended headers, each followed by the size of the next: the header's
    // CRC, the file name, its folders; one for a comment keeps the size off a
    // multiple of 256, which LHA reads as a padded header.
    Put16(h, 5);
    Put8(h, 0x00);
    const size_t crcAt = h.size();
    Put16(h, 0);
    Put16(h, static_cast<uint32_t>(name.size() + 3));
    Put8(h, 0x01);
    h += name;
    if (!folder.empty()) {
      Put16(h, static_cast<uint32_t>(folder.size() + 3));
      Put8(h, 0x02);
      h += folder;
    }
    if (link) {  // a link is a folder entry with the Unix mode of a link
      Put16(h, 5);
      Put8(h, 0x50);
      Put16(h, 0120777);
    }
    // The +2 counts the zero next-size written below. A 254-byte header would end at 256, so a
    // 4-byte comment header makes it 260 instead.
    if ((h.size() + 2) % 256 == 0) {
      Put16(h, 4);
      Put8(h, 0x3F);
      Put8(h, ' ');
    }
    Put16(h, 0);
    // The size is set first and the CRC last, since the CRC covers the whole header with its own
    // field still zero.
    Set16(h, 0, static_cast<uint32_t>(h.size()));
    Set16(h, crcAt, Crc16(h));
    out += h + data;
  }
  // A single zero byte ends the archive.
  return out + '\0';
}

// A main header named "hostile.arj" (file type 2) comes first, then one type-0 header per entry.
// Each header sits behind the 0x60 0xEA mark and its size, and is followed by its CRC-32 and a
// zero extended-header size. The mark with size 0 ends the archive.
std::string Arj(const std::vector<Entry>& entries) {
  std::string out;
  auto header = [&out](const std::string& name, uint8_t fileType, const std::string& data) {
    std::string h;
    for (const uint32_t byte : {30u, 11u, 1u, 2u, 0u, 0u, uint32_t{fileType}, 0u}) Put8(h, byte);
    Put32(h, 0x58A63904);
    Put32(h, static_cast<uint32_t>(data.size()));
    Put32(h, static_cast<uint32_t>(data.size()));
    Put32(h, Crc32(data));
    Put16(h, 0);
    Put16(h, 0644);
    Put16(h, 0);
    h += name + '\0' + '\0';  // the name, then an empty comment
    out += "\x60\xEA";
    Put16(out, static_cast<uint32_t>(h.size()));
    out += h;
    Put32(out, Crc32(h));
    Put16(out, 0);  // no extended header
    out += data;
  };
  header("hostile.arj", 2, "");
  for (const Entry& e : entries) header(e.name, 0, e.data);
  return out + std::string("\x60\xEA\0\0", 4);
}

// Every file goes in one folder with one stored data block, so more than 32768 bytes of data in
// total throws length_error. Each file entry takes 16 bytes plus its name and a NUL.
std::string Cab(const std::vector<Entry>& entries) {
  std::string files, data;
  for (const Entry& e : entries) {
    Put32(files, static_cast<uint32_t>(e.data.size()));
    Put32(files, static_cast<uint32_t>(data.size()));
    Put16(files, 0);       // folder
    Put16(files, 0x5821);  // 2024-01-01
    Put16(files, 0);
    Put16(files, 0x20);
    files += e.name + '\0';
    data += e.data;
  }
  if (data.size() > 32768) throw std::length_error("one data block only");
  // The offset covers the 36-byte header, the 8-byte folder entry and the file entries. One 3-byte
  // file named "a" gives 36 + 8 + 18 = 62, and a cabinet size of 62 + 8 + 3 = 73.
  const uint32_t dataAt = 36 + 8 + static_cast<uint32_t>(files.size());
  std::string out = "MSCF";
  Put32(out, 0);
  Put32(out, dataAt + 8 + static_cast<uint32_t>(data.size()));
  Put32(out, 0);
  Put32(out, 44);  // the first file
  Put32(out, 0);
  Put8(out, 3);
  Put8(out, 1);
  Put16(out, 1);  // folders
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, dataAt);  // the folder: its data, one block, stored
  Put16(out, 1);
  Put16(out, 0);
  out += files;
  // The data block header holds a zero checksum and equal packed and unpacked sizes.
  Put32(out, 0);  // no checksum
  Put16(out, static_cast<uint32_t>(data.size()));
  Put16(out, static_cast<uint32_t>(data.size()));
  return out + data;
}

// The header CRC is the low 16 bits of the CRC-32 over the block from its type byte on. The marker
// comes first, then an archive block (0x73), a file block (0x74) per entry followed by its data,
// and an end block (0x7B).
std::string Rar4(const std::vector<Entry>& entries, int version, int hostOs) {
  std::string out("Rar!\x1a\x07\x00", 7);
  auto block = [&out](uint8_t type, uint16_t flags, const std::string& body) {
    std::string h;
    Put8(h, type);
    Put16(h, flags);
    Put16(h, static_cast<uint32_t>(7 + body.size()));
    h += body;
    Put16(out, Crc32(h) & 0xFFFF);
    out += h;
  };
  block(0x73, 0, std::string(6, '\0'));
  for (const Entry& e : entries) {
    // A Unix link keeps its target as its data.
    const std::string& data = Content(e);
    std::string body;
    Put32(body, static_cast<uint32_t>(data.size()));
    Put32(body, static_cast<uint32_t>(data.size()));
    Put8(body, static_cast<uint32_t>(hostOs));
    Put32(body, Crc32(data));
    Put32(body, 0x58A63904);
    Put8(body, static_cast<uint32_t>(version));
    Put8(body, 0x30);  // stored
    Put16(body, static_cast<uint32_t>(e.name.size()));
    // Host OS 3 takes a Unix file or link mode; any other host takes the DOS archive bit.
    Put32(body, hostOs != 3 ? 0x20 : e.linkTarget.empty() ? 0100644 : 0120777);
    body += e.name;
    block(0x74, 0x8000, body);
    out += data;
  }
  block(0x7B, 0x4000, "");
  return out;
}

// Each block is a CRC-32 over its size number and body, followed by both. A link carries a
// redirection record in an extra area, and header flags 0x03 announce that area.
std::string Rar5(const std::vector<Entry>& entries) {
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  auto block = [&out](const std::string& body) {
    std::string h;
    PutVint(h, body.size());
    h += body;
    Put32(out, Crc32(h));
    out += h;
  };
  block(std::string("\x01\x00\x00", 3));  // main header
  for (const Entry& e : entries) {
    const bool link = !e.linkTarget.empty();
    std::string extra;
    if (link) {
      std::string record;
      PutVint(record, 5);  // redirection
      PutVint(record, e.hardLink ? 4 : 1);  // a hard link, or a Unix symlink
      PutVint(record, 0);
      PutVint(record, e.linkTarget.size());
      record += e.linkTarget;
      PutVint(extra, record.size());
      extra += record;
    }
    const std::string& data = link ? std::string() : e.data;
    std::string body;
    PutVint(body, 2);  // file header
    PutVint(body, link ? 0x03 : 0x02);  // an extra area, a data area
    if (link) PutVint(body, extra.size());
    PutVint(body, data.size());
    PutVint(body, 0x04);  // a CRC
    PutVint(body, data.size());
    PutVint(body, link && !e.hardLink ? 0120777 : 0100644);
    Put32(body, Crc32(data));
    PutVint(body, 0);  // stored
    PutVint(body, 1);  // Unix
    PutVint(body, e.name.size());
    body += e.name + extra;
    block(body);
    out += data;
  }
  block(std::string("\x05\x00\x00", 3));  // end of archive
  return out;
}

// Only the first match is replaced. Equal lengths keep every offset after it valid, and a length
// mismatch or missing name throws invalid_argument carrying `from`.
std::string ChmRenamed(std::string chm, const std::string& from, const std::string& to) {
  const size_t at = chm.find(from);
  if (from.size() != to.size() || at == std::string::npos) throw std::invalid_argument(from);
  chm.replace(at, from.size(), to);
  return chm;
}

}  // namespace hostile
