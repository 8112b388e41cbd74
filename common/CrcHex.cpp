// CRC-32 and hex texts.
#include "CrcHex.h"

#include <new>

CCrc32::CCrc32(bool buildTableNow) {
  if (buildTableNow) AllocateCrcTable();
}

int CCrc32::AllocateCrcTable() {
  // The table is zero-filled and allocated without throwing; a failed allocation returns 1 and
  // leaves crcTable empty.
  crcTable.reset(new (std::nothrow) uint32_t[256]());
  if (!crcTable) return 1;
  BuildCrcTable(crcTable.get());
  return 0;
}

void CCrc32::BuildCrcTable(uint32_t* table) {
  // The polynomial's terms, from x^0 up; reflected, so term e sets bit 31 - e.
  static constexpr int kExponents[] = {0, 1, 2, 4, 5, 7, 8, 10, 11, 12, 16, 22, 23, 26};
  uint32_t polynomial = 0;
  for (const int e : kExponents) polynomial |= 1u << (31 - e);
  table[0] = 0;
  for (uint32_t n = 1; n < 256; ++n) {
    uint32_t c = n;
    // Eight reflected steps per entry: shift right, and xor in the polynomial whenever the bit
    // shifted out was 1.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ polynomial : c >> 1;
    table[n] = c;
  }
}

void CCrc32::FreeCrcTable() { crcTable.reset(); }

bool CCrc32::UpdateCrc32(const void* data, size_t length, uint32_t& crc) {
  // Null data is accepted only with zero length.
  if (data == nullptr && length != 0) return false;
  // The table is built on first use when the constructor did not build it.
  if (!crcTable && AllocateCrcTable() != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t c = crc;
  for (size_t i = 0; i < length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  // The stored value is the complement of the running register, so a start from all ones, as in
  // ComputeCrc32, yields the finished CRC-32.
  crc = ~c;
  return true;
}

bool CCrc32::ComputeCrc32(const void* data, size_t length, uint32_t& crc) {
  uint32_t value = 0xFFFFFFFFu;
  if (!UpdateCrc32(data, length, value)) return false;
  crc = value;
  return true;
}

bool CCrc32::ComputeCrc32Low16(const void* data, size_t length, uint16_t& crc) {
  uint32_t value = 0;
  if (!ComputeCrc32(data, length, value)) return false;
  // Keeps only the low 16 bits of the full CRC-32.
  crc = static_cast<uint16_t>(value & 0xFFFF);
  return true;
}

namespace crc_hex {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

std::string ByteToHex(uint8_t byte) { return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]}; }

std::string BytesToHex(const void* data, size_t count) {
  std::string text;
  // Null data gives an empty text whatever the count.
  if (data == nullptr) return text;
  text.reserve(count * 2);
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < count; ++i) text += ByteToHex(bytes[i]);
  return text;
}

// Reads at most two uppercase hex digits and stops at the first other character: "7F" gives 127,
// "7f" gives 7, and "G1" gives 0.
uint8_t HexToByte(std::string_view twoChars) {
  uint8_t byte = 0;
  for (size_t i = 0; i < 2 && i < twoChars.size(); ++i) {
    const char c = twoChars[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    byte = static_cast<uint8_t>(byte * 16 + digit);
  }
  return byte;
}

size_t HexToBytes(std::string_view text, uint8_t* out, size_t count) {
  if (out == nullptr) return 0;
  for (size_t i = 0; i < count; ++i) {
    // Pairs past the end of the text become 0; all count bytes are written and count is returned.
    out[i] = HexToByte(2 * i < text.size() ? text.substr(2 * i, 2) : std::string_view());
  }
  return count;
}

}  // namespace crc_hex
