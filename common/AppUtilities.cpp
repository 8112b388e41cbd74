// Construction of the utility object, and its CRC-32 and hexadecimal operations.
#include "AppUtilities.h"

#include <new>

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

CAppUtilities::CAppUtilities() = default;

// A non-zero request builds the table at once; otherwise UpdateCrc32 builds it on its first call.
CAppUtilities::CAppUtilities(int crcTableRequest) {
  if (crcTableRequest != 0) {
    crcTableRequested = static_cast<uint32_t>(crcTableRequest);
    AllocateCrcTable();
  }
}

CAppUtilities::CAppUtilities(CTempFileList* shared) : sharedTempFiles(shared) {}


CAppUtilities::~CAppUtilities() { FreeCrcTable(); }

int CAppUtilities::AllocateCrcTable() {
  // The 256 entries start zeroed, and nothrow turns a failed allocation into a return of 1 instead
  // of an exception.
  crcTable.reset(new (std::nothrow) uint32_t[256]());
  if (!crcTable) return 1;
  BuildCrcTable(crcTable.get());
  return 0;
}

void CAppUtilities::BuildCrcTable(uint32_t* table) {
  static constexpr int kExponents[] = {0, 1, 2, 4, 5, 7, 8, 10, 11, 12, 16, 22, 23, 26};
  uint32_t polynomial = 0;
  // Each exponent e sets bit 31 - e, so x^0 lands in bit 31. This is the bit-reversed polynomial
  // that the least-significant-bit-first loop below needs.
  for (const int e : kExponents) polynomial |= 1u << (31 - e);
  table[0] = 0;
  for (uint32_t n = 1; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ polynomial : c >> 1;
    table[n] = c;
  }
}

void CAppUtilities::FreeCrcTable() { crcTable.reset(); }

bool CAppUtilities::UpdateCrc32(const void* data, size_t length, uint32_t& crc) {
  if (!crcTable) {
    crcTableRequested = 1;
    if (AllocateCrcTable() != 0) return false;
  }
  // A null pointer with zero length is accepted: no bytes are read and `crc` just becomes its
  // complement.
  if (data == nullptr && length != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t c = crc;
  for (size_t i = 0; i < length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  // Because of this complement, continuing a running CRC over a further block needs the earlier
  // result complemented again before it is passed in.
  crc = ~c;
  return true;
}

bool CAppUtilities::ComputeCrc32(const void* data, size_t length, uint32_t& crc) {
  // Starting from all ones makes empty input give ~0xFFFFFFFF = 0.
  uint32_t value = 0xFFFFFFFFu;
  if (!UpdateCrc32(data, length, value)) return false;
  crc = value;
  return true;
}

bool CAppUtilities::ComputeCrc32Low16(const void* data, size_t length, uint16_t& crc) {
  uint32_t value = 0;
  if (!ComputeCrc32(data, length, value)) return false;
  // Only the low half is kept: 0x12345678 gives 0x5678.
  crc = static_cast<uint16_t>(value & 0xFFFF);
  return true;
}

std::string CAppUtilities::ByteToHex(uint8_t byte) const {
  return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

std::string CAppUtilities::BytesToHex(const void* data, size_t count) const {
  std::string text;
  if (data == nullptr) return text;
  text.reserve(count * 2);
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < count; ++i) text += ByteToHex(bytes[i]);
  return text;
}

void CAppUtilities::HexToByte(const char* twoChars, uint8_t& byte) const {
  // A character outside 0-9/A-F keeps the digits read so far: "7g" gives 7, "g7" gives 0.
  byte = 0;
  if (twoChars == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    const char c = twoChars[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return;
    byte = static_cast<uint8_t>(byte * 16 + digit);
  }
}

size_t CAppUtilities::HexToBytes(std::string_view text, uint8_t* out, size_t count) const {
  if (out == nullptr) return 0;
  for (size_t i = 0; i < count; ++i) {
    // Past the end of `text` the missing characters read as '\0', so "AB1" with count 2 gives
    // 0xAB, 0x01.
    const char pair[2] = {2 * i < text.size() ? text[2 * i] : '\0',
                          2 * i + 1 < text.size() ? text[2 * i + 1] : '\0'};
    HexToByte(pair, out[i]);
  }
  // Always `count`, however short `text` was.
  return count;
}
