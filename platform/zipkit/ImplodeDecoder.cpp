// Implode (method 6): an LZ77 window of 4 or 8 KiB with Shannon-Fano coded
// lengths, distances and (optionally) literals. The code trees are stored first
// as runs of bit lengths; a tree's codes are the canonical codes of those lengths
// with every bit inverted.
#include <array>

#include "LegacyDecoderBase.h"
#include "ZipKit.h"

namespace {

constexpr int kMaxBits = 16;

struct ShannonFanoTree {
  std::array<uint16_t, kMaxBits + 1> count{};
  std::array<uint16_t, 256> symbol{};
};

class ImplodeDecoder : public LegacyDecoderBase {
 public:
  ImplodeDecoder(uint16_t flags, uint64_t size)
      : LegacyDecoderBase(size), bigWindow_((flags & 2) != 0), literalTree_((flags & 4) != 0) {}

 private:
  int Start() override {
    if (literalTree_ && !ReadTree(256, &literals_)) return ZK_BAD_STRUCTURE;
    if (!ReadTree(64, &lengths_) || !ReadTree(64, &distances_)) return ZK_BAD_STRUCTURE;
    return ZK_OK;
  }

  int Step() override {
    uint32_t literal = 0;
    if (!Bits(1, &literal)) return ZK_UNEXPECTED_EOF;
    if (literal) {
      int byte = 0;
      if (literalTree_) {
        byte = DecodeSymbol(literals_);
      } else {
        uint32_t b = 0;
        byte = Bits(8, &b) ? static_cast<int>(b) : -1;
      }
      if (byte < 0) return ZK_BAD_STRUCTURE;
      Emit(static_cast<uint8_t>(byte));
      return ZK_OK;
    }
    const int lowBits = bigWindow_ ? 7 : 6;
    uint32_t low = 0;
    if (!Bits(lowBits, &low)) return ZK_UNEXPECTED_EOF;
    const int high = DecodeSymbol(distances_);
    int length = DecodeSymbol(lengths_);
    if (high < 0 || length < 0) return ZK_BAD_STRUCTURE;
    if (length == 63) {
      uint32_t more = 0;
      if (!Bits(8, &more)) return ZK_UNEXPECTED_EOF;
      length += static_cast<int>(more);
    }
    length += literalTree_ ? 3 : 2;
    Copy((static_cast<uint32_t>(high) << lowBits | low) + 1, static_cast<uint32_t>(length));
    return ZK_OK;
  }

  // A stored tree: a byte giving the number of bytes that follow minus one, each
  // of them a run of (high nibble + 1) symbols whose bit length is low nibble + 1.
  bool ReadTree(int symbols, ShannonFanoTree* tree) {
    uint8_t runs = 0;
    if (!Byte(&runs)) return false;
    std::array<uint8_t, 256> lengths{};
    int n = 0;
    for (int r = 0; r <= runs; ++r) {
      uint8_t b = 0;
      if (!Byte(&b)) return false;
      const int length = (b & 0x0F) + 1;
      for (int k = 0; k <= (b >> 4); ++k) {
        if (n >= symbols) return false;
        lengths[n++] = static_cast<uint8_t>(length);
      }
    }
    if (n != symbols) return false;
    // Canonical codes: shorter first, then by symbol. The code must be complete.
    tree->count.fill(0);
    for (int s = 0; s < symbols; ++s) ++tree->count[lengths[s]];
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      left = (left << 1) - tree->count[len];
      if (left < 0) return false;
    }
    if (left != 0) return false;
    std::array<uint16_t, kMaxBits + 2> offset{};
    for (int len = 1; len <= kMaxBits; ++len) offset[len + 1] = offset[len] + tree->count[len];
    for (int s = 0; s < symbols; ++s) tree->symbol[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    return true;
  }

  // One code, bit by bit, each bit inverted; -1 when the input ran out.
  int DecodeSymbol(const ShannonFanoTree& tree) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      uint32_t bit = 0;
      if (!Bits(1, &bit)) return -1;
      code |= static_cast<int>(bit ^ 1);
      const int count = tree.count[len];
      if (code - first < count) return tree.symbol[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

  bool bigWindow_;
  bool literalTree_;
  ShannonFanoTree literals_, lengths_, distances_;
};

}  // namespace

std::unique_ptr<ZipRawDecoder> CreateImplodeDecoder(uint16_t generalFlags, uint64_t unpackedSize) {
  return std::make_unique<ImplodeDecoder>(generalFlags, unpackedSize);
}
