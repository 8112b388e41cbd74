// The standard CRC-32 (reflected polynomial 0xEDB88320, the checksum of ZIP,
// gzip and zlib) over byte buffers, and bytes to and from upper-case hex text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Holds its own table, built at construction when asked, else on first use.
class CCrc32 {
 public:
  CCrc32() = default;
  explicit CCrc32(bool buildTableNow);

  // 0 when the table stands, 1 when its memory could not be had.
  int AllocateCrcTable();
  // Fills 256 entries.
  static void BuildCrcTable(uint32_t* table);
  void FreeCrcTable();
  bool HasCrcTable() const { return crcTable != nullptr; }

  // Runs the table over the buffer from the register value `crc` and stores the
  // complement, so one call covers a whole buffer; to go on with a further
  // buffer, pass the complement of the previous result. False (and `crc` left
  // alone) when the table cannot be built.
  bool UpdateCrc32(const void* data, size_t length, uint32_t& crc);
  bool ComputeCrc32(const void* data, size_t length, uint32_t& crc);
  // The low half of the buffer's CRC-32.
  bool ComputeCrc32Low16(const void* data, size_t length, uint16_t& crc);

 private:
  std::unique_ptr<uint32_t[]> crcTable;
};

namespace crc_hex {

std::string ByteToHex(uint8_t byte);
std::string BytesToHex(const void* data, size_t count);
// Upper-case digits only: at the first other character the byte keeps the
// digits read so far ("ab" gives 0, "A-" gives 0x0A).
uint8_t HexToByte(std::string_view twoChars);
// `count` bytes from the first 2 * count characters of the text; returns count.
size_t HexToBytes(std::string_view text, uint8_t* out, size_t count);

}  // namespace crc_hex
