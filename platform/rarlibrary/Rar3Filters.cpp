/*
 * Replaces the archive's filter programs with local code: RecogniseRar3Filter names a program from
 * its bytes, and RunRar3Filter runs the matching routine on one decoded block. E8 and Itanium
 * patch addresses in place, turning absolute targets back into relative ones using the block's
 * file offset. Delta, Rgb and Audio build their result in a new buffer that is swapped into the
 * block. A routine returns false for a block or register it refuses.
 */
#include "Rar3Filters.h"

#include <zlib.h>

#include <cstdlib>

#include "LittleEndian.h"

namespace {

// Finds 0xE8 (and 0xE9 when e9) and rewrites the little-endian operand after it, with offset being
// the operand's position in the file. A non-negative address below 16 MiB loses the offset, so
// 0x1000 at offset 0x200 becomes 0xE00. A negative one whose sum with the offset is non-negative
// gains 0x1000000. The four bytes after a match are not scanned as opcodes.
bool E8(std::vector<uint8_t>* block, uint32_t fileOffset, bool e9) {
  const uint32_t size = static_cast<uint32_t>(block->size());
  if (size < 4) return false;
  constexpr uint32_t kFileSize = 0x1000000;
  uint8_t* data = block->data();
  const uint8_t second = e9 ? 0xE9 : 0xE8;
  for (uint32_t at = 0; at < size - 4;) {
    const uint8_t byte = data[at++];
    if (byte != 0xE8 && byte != second) continue;
    const uint32_t offset = at + fileOffset;
    const uint32_t address = GetLe32(data + at);
    if (address & 0x80000000u) {
      if (((address + offset) & 0x80000000u) == 0) PutLe(data + at, address + kFileSize, 4);
    } else if (((address - kFileSize) & 0x80000000u) != 0) {
      PutLe(data + at, address - offset, 4);
    }
    at += 4;
  }
  return true;
}

// Reads count bits at bitPos through one little-endian 32-bit load, so four bytes from bitPos / 8
// must lie in the block; bitPos 18 reads from byte 2 shifted right by 2.
uint32_t ItaniumBits(const uint8_t* data, uint32_t bitPos, uint32_t count) {
  const uint8_t* p = data + bitPos / 8;
  const uint32_t field = GetLe32(p) >> (bitPos & 7);
  return field & (0xFFFFFFFFu >> (32 - count));
}

void ItaniumSetBits(uint8_t* data, uint32_t value, uint32_t bitPos, uint32_t count) {
  uint8_t* p = data + bitPos / 8;
  const unsigned shift = bitPos & 7;
  uint32_t andMask = ~((0xFFFFFFFFu >> (32 - count)) << shift);
  value <<= shift;
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>((p[i] & andMask) | value);
    andMask = (andMask >> 8) | 0xFF000000u;
    value >>= 8;
  }
}

// Walks 16-byte bundles. The low five bits of a bundle's first byte, when 0x10 or more, index
// kMasks, whose bits pick which of three 41-bit slots from bit 5 are checked. A slot whose four
// bits at 37 equal 5 has its 20-bit field at bit 13 made relative by subtracting the bundle
// number, fileOffset / 16.
bool Itanium(std::vector<uint8_t>* block, uint32_t fileOffset) {
  const uint32_t size = static_cast<uint32_t>(block->size());
  if (size < 21) return false;
  static const uint8_t kMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  uint8_t* data = block->data();
  fileOffset >>= 4;
  for (uint32_t at = 0; at < size - 21; at += 16, data += 16, ++fileOffset) {
    const int kind = (data[0] & 0x1F) - 0x10;
    if (kind < 0) continue;
    const uint8_t mask = kMasks[kind];
    for (uint32_t slot = 0; slot <= 2; ++slot) {
      if (!(mask & (1u << slot))) continue;
      const uint32_t start = slot * 41 + 5;
      if (ItaniumBits(data, start + 37, 4) != 5) continue;
      const uint32_t offset = ItaniumBits(data, start + 13, 20);
      ItaniumSetBits(data, (offset - fileOffset) & 0xFFFFF, start + 13, 20);
    }
  }
  return true;
}

// Input holds each channel's bytes one after another, and output interleaves them, each byte being
// its channel's previous output minus the input byte. With 2 channels, [1, 2, 3, 4] gives out[0]
// 255, out[2] 253, out[1] 253 and out[3] 249.
bool Delta(std::vector<uint8_t>* block, uint32_t channels) {
  const size_t size = block->size();
  if (channels == 0 || channels > 1024) return false;
  std::vector<uint8_t> out(size);
  size_t from = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t previous = 0;
    for (size_t to = c; to < size; to += channels) {
      previous = static_cast<uint8_t>(previous - (*block)[from++]);
      out[to] = previous;
    }
  }
  block->swap(out);
  return true;
}

// Reads the input one channel after another into every third byte, with width being register 0
// less 3. Once i reaches width + 3, the earlier outputs at i - width and i - width - 3 join the
// last value, and the one nearest last + first - second wins, ties going to last.
bool Rgb(std::vector<uint8_t>* block, uint32_t width, uint32_t posR) {
  const uint32_t size = static_cast<uint32_t>(block->size());
  if (width < 3 || size < 3) return false;
  width -= 3;
  if (width > size || posR > 2) return false;
  std::vector<uint8_t> out(size);
  const uint8_t* src = block->data();
  for (uint32_t channel = 0; channel < 3; ++channel) {
    uint32_t previous = 0;
    for (uint32_t i = channel; i < size; i += 3) {
      uint32_t predicted = previous;
      if (i >= width + 3) {
        const uint32_t upper = out[i - width], upperLeft = out[i - width - 3];
        predicted = previous + upper - upperLeft;
        const int pa = std::abs(static_cast<int>(predicted - previous));
        const int pb = std::abs(static_cast<int>(predicted - upper));
        const int pc = std::abs(static_cast<int>(predicted - upperLeft));
        if (pa <= pb && pa <= pc) predicted = previous;
        else if (pb <= pc) predicted = upper;
        else predicted = upperLeft;
      }
      previous = static_cast<uint8_t>(predicted - *src++);
      out[i] = static_cast<uint8_t>(previous);
    }
  }
  // Adds each triple's byte at posR + 1 to its bytes at posR and posR + 2.
  for (uint32_t i = posR; i + 2 < size; i += 3) {
    const uint8_t g = out[i + 1];
    out[i] = static_cast<uint8_t>(out[i] + g);
    out[i + 2] = static_cast<uint8_t>(out[i + 2] + g);
  }
  block->swap(out);
  return true;
}

// Interleaves channels stored one after another. Each output is ((8 * previous + k1*d1 + k2*d2 +
// k3*d3) >> 3) & 0xFF minus the input byte, where d1 to d3 are recent deltas.
bool Audio(std::vector<uint8_t>* block, uint32_t channels) {
  const uint32_t size = static_cast<uint32_t>(block->size());
  if (channels == 0 || channels > 128) return false;
  std::vector<uint8_t> out(size);
  const uint8_t* src = block->data();
  for (uint32_t channel = 0; channel < channels; ++channel) {
    uint32_t previousByte = 0, previousDelta = 0, dif[7] = {};
    int d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    for (uint32_t i = channel, count = 0; i < size; i += channels, ++count) {
      d3 = d2;
      d2 = static_cast<int>(previousDelta) - d1;
      d1 = static_cast<int>(previousDelta);
      uint32_t predicted = 8 * previousByte + k1 * d1 + k2 * d2 + k3 * d3;
      predicted = (predicted >> 3) & 0xFF;
      const uint32_t current = *src++;
      predicted -= current;
      out[i] = static_cast<uint8_t>(predicted);
      previousDelta = static_cast<uint32_t>(static_cast<int8_t>(predicted - previousByte));
      previousByte = predicted & 0xFF;
      const int d = static_cast<int8_t>(current) * 8;
      dif[0] += std::abs(d);
      dif[1] += std::abs(d - d1);
      dif[2] += std::abs(d + d1);
      dif[3] += std::abs(d - d2);
      dif[4] += std::abs(d + d2);
      dif[5] += std::abs(d - d3);
      dif[6] += std::abs(d + d3);
      // On samples 0, 32, 64 and so on, the smallest of the seven error sums steps one weight by
      // one, keeping k1 to k3 between -17 and 16, and every sum restarts at zero.
      if ((count & 0x1F) == 0) {
        uint32_t minDif = dif[0], which = 0;
        dif[0] = 0;
        for (uint32_t j = 1; j < 7; ++j) {
          if (dif[j] < minDif) {
            minDif = dif[j];
            which = j;
          }
          dif[j] = 0;
        }
        switch (which) {
          case 1: if (k1 >= -16) --k1; break;
          case 2: if (k1 < 16) ++k1; break;
          case 3: if (k2 >= -16) --k2; break;
          case 4: if (k2 < 16) ++k2; break;
          case 5: if (k3 >= -16) --k3; break;
          case 6: if (k3 < 16) ++k3; break;
        }
      }
    }
  }
  block->swap(out);
  return true;
}

}  // namespace

// A program counts as known only when byte 0 equals the XOR of the rest, and its size and the zlib
// CRC-32 of all its bytes both match an entry.
Rar3FilterType RecogniseRar3Filter(const uint8_t* code, size_t size) {
  if (size == 0) return Rar3FilterType::Unknown;
  uint8_t check = 0;
  for (size_t i = 1; i < size; ++i) check ^= code[i];
  if (check != code[0]) return Rar3FilterType::Unknown;
  struct Known {
    size_t size;
    uint32_t crc;
    Rar3FilterType type;
  };
  static const Known kKnown[] = {
      {53, 0xAD576887, Rar3FilterType::E8},     {57, 0x3CD7E57E, Rar3FilterType::E8E9},
      {120, 0x3769893F, Rar3FilterType::Itanium}, {29, 0x0E06077D, Rar3FilterType::Delta},
      {149, 0x1C2C5DC8, Rar3FilterType::Rgb},    {216, 0xBC85E701, Rar3FilterType::Audio},
  };
  const uint32_t crc = static_cast<uint32_t>(crc32(0, code, static_cast<uInt>(size)));
  for (const Known& k : kKnown)
    if (k.size == size && k.crc == crc) return k.type;
  return Rar3FilterType::Unknown;
}

bool RunRar3Filter(Rar3FilterType type, const uint32_t registers[7], uint32_t fileOffset,
                   std::vector<uint8_t>* data) {
  // Blocks above kRar3MaxFilterBlock are refused; register 0 is the channel count or row width,
  // and register 1 is Rgb's posR.
  if (data->size() > kRar3MaxFilterBlock) return false;
  switch (type) {
    case Rar3FilterType::E8: return E8(data, fileOffset, false);
    case Rar3FilterType::E8E9: return E8(data, fileOffset, true);
    case Rar3FilterType::Itanium: return Itanium(data, fileOffset);
    case Rar3FilterType::Delta: return Delta(data, registers[0]);
    case Rar3FilterType::Rgb: return Rgb(data, registers[0], registers[1]);
    case Rar3FilterType::Audio: return Audio(data, registers[0]);
    default: return false;
  }
}
