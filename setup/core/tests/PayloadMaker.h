// Makes payload archives byte by byte, so a test can build exactly the damage it
// pins: other data before the archive, long comments, disagreeing headers,
// encrypted entries, hostile names.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A method other than 0 or 8 keeps the bytes unchanged but records that method, which is how an
// unsupported method is built.
struct PayloadEntrySpec {
  std::string name;
  std::string data;
  uint16_t method = 8;       // 0 stored, 8 deflated, others stored as they are
  uint32_t unixMode = 0100644;
  std::string password;      // traditional encryption when not empty
  uint16_t dosTime = 0x6000;  // 12:00:00
  uint16_t dosDate = 0x5A21;  // 2025-01-01
};

// All three offsets count from the start of bytes, prefix included, so tests can patch fields
// directly.
struct PayloadLayout {
  std::vector<uint8_t> bytes;
  std::vector<size_t> localOffsets;  // of each local header in `bytes`
  std::vector<size_t> dataOffsets;   // of each entry's stored data in `bytes`
  size_t centralOffset = 0;
};

class PayloadMaker {
 public:
  // Writes each entry's local header and data in order while building the central directory in a
  // separate buffer, then appends that directory and the end record. Offsets written into the
  // archive count from the archive's start, not the file's.
  static PayloadLayout Make(const std::vector<PayloadEntrySpec>& entries, size_t prefixSize = 0,
                            const std::string& comment = {}) {
    PayloadLayout out;
    std::vector<uint8_t>& b = out.bytes;
    b.assign(prefixSize, 0x90);
    std::vector<uint8_t> central;
    for (const PayloadEntrySpec& e : entries) {
      const uint32_t crc = static_cast<uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
      // Method 8 deflates, and every other value leaves the bytes as they are.
      std::string packed = e.method == 8 ? Deflate(e.data) : e.data;
      uint16_t flags = 0;
      if (!e.password.empty()) {
        flags |= 1;
        // Encryption applies after compression, so the packed size written next includes the
        // 12-byte header.
        packed = Encrypt(packed, e.password, crc);
      }
      // local is measured from the archive's start for the central header, while localOffsets
      // keeps the position in bytes.
      const size_t local = b.size() - prefixSize;
      out.localOffsets.push_back(b.size());
      Put32(b, 0x04034B50), Put16(b, 20), Put16(b, flags), Put16(b, e.method);
      Put16(b, e.dosTime), Put16(b, e.dosDate), Put32(b, crc);
      Put32(b, static_cast<uint32_t>(packed.size())), Put32(b, static_cast<uint32_t>(e.data.size()));
      Put16(b, static_cast<uint16_t>(e.name.size())), Put16(b, 0);
      b.insert(b.end(), e.name.begin(), e.name.end());
      out.dataOffsets.push_back(b.size());
      b.insert(b.end(), packed.begin(), packed.end());

      // The high byte 3 of 0x0314 marks a Unix host, so the high 16 bits of the external
      // attributes carry a Unix mode.
      Put32(central, 0x02014B50), Put16(central, 0x0314), Put16(central, 20), Put16(central, flags);
      Put16(central, e.method), Put16(central, e.dosTime), Put16(central, e.dosDate), Put32(central, crc);
      Put32(central, static_cast<uint32_t>(packed.size()));
      Put32(central, static_cast<uint32_t>(e.data.size()));
      Put16(central, static_cast<uint16_t>(e.name.size())), Put16(central, 0), Put16(central, 0);
      Put16(central, 0), Put16(central, 0);
      const bool folder = (e.unixMode & 0170000) == 0040000;
      // The Unix mode goes in the high 16 bits and a DOS attribute in the low bits: 0x10 for a
      // folder, 0x20 otherwise.
      Put32(central, (e.unixMode << 16) | (folder ? 0x10u : 0x20u));
      Put32(central, static_cast<uint32_t>(local));
      central.insert(central.end(), e.name.begin(), e.name.end());
    }
    out.centralOffset = b.size();
    // The directory offset counts from the archive's start, matching the local offsets.
    const size_t centralAt = b.size() - prefixSize;
    b.insert(b.end(), central.begin(), central.end());
    Put32(b, 0x06054B50), Put16(b, 0), Put16(b, 0);
    // The counts for this disk and for the whole archive are equal, as in a single-file archive.
    Put16(b, static_cast<uint16_t>(entries.size())), Put16(b, static_cast<uint16_t>(entries.size()));
    Put32(b, static_cast<uint32_t>(central.size())), Put32(b, static_cast<uint32_t>(centralAt));
    Put16(b, static_cast<uint16_t>(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return out;
  }

  static void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v)), Put16(b, static_cast<uint16_t>(v >> 16));
  }

 private:
  static std::string Deflate(const std::string& data) {
    z_stream z = {};
    // windowBits -15 gives a raw deflate stream with no zlib header or trailer.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound plus slack lets one Z_FINISH call finish, and the output is then cut to total_out.
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }

  // Traditional encryption: a 12-byte header ending in the CRC's high byte.
  static std::string Encrypt(const std::string& data, const std::string& password, uint32_t crc) {
    // The three keys start from fixed values and are advanced by each password byte, then by each
    // plain byte after that byte is encrypted.
    uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
    const auto step = [&keys](uint8_t plain) {
      keys[0] = Crc(keys[0], plain);
      keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
      keys[2] = Crc(keys[2], static_cast<uint8_t>(keys[1] >> 24));
    };
    const auto stream = [&keys]() {
      const uint32_t t = (keys[2] | 2) & 0xFFFF;
      return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    };
    for (const char c : password) step(static_cast<uint8_t>(c));
    std::string header(12, '\x5A');
    // The header bytes are fixed except the last, the CRC's high byte, which a reader compares
    // after decrypting the header to check the password.
    header[11] = static_cast<char>(crc >> 24);
    std::string out;
    for (const char c : header + data) {
      const uint8_t plain = static_cast<uint8_t>(c);
      out.push_back(static_cast<char>(plain ^ stream()));
      step(plain);
    }
    return out;
  }

  static uint32_t Crc(uint32_t crc, uint8_t byte) {
    crc ^= byte;
    // The mask 0u - (crc & 1) is all ones only when the low bit is set, so the polynomial is xored
    // in just then, with no inversion before or after.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    return crc;
  }
};
