// Shrink (method 1): LZW with codes of 9 to 13 bits. Code 256 is a control code:
// after it, 1 widens the codes by one bit and 2 frees every code that is no
// other code's prefix (a partial clear). Freed codes are reused lowest first.
#include <array>
#include <vector>

#include "LegacyDecoderBase.h"
#include "ZipKit.h"

namespace {

constexpr int kCodes = 8192;
constexpr uint16_t kControl = 256;
constexpr int16_t kFree = -1;

class ShrinkDecoder : public LegacyDecoderBase {
 public:
  explicit ShrinkDecoder(uint64_t size) : LegacyDecoderBase(size) {
    parent_.fill(kFree);
    for (int c = 0; c < 256; ++c) value_[c] = static_cast<uint8_t>(c);
  }

 private:
  int Step() override {
    uint32_t code = 0;
    if (!Bits(codeBits_, &code)) return ZK_UNEXPECTED_EOF;
    if (code == kControl) {
      uint32_t what = 0;
      if (!Bits(codeBits_, &what)) return ZK_UNEXPECTED_EOF;
      if (what == 1 && codeBits_ < 13) {
        ++codeBits_;
      } else if (what == 2) {
        PartialClear();
      } else {
        return ZK_BAD_STRUCTURE;
      }
      return ZK_OK;
    }
    if (previous_ < 0) {  // the first code is a plain byte
      if (code > 255) return ZK_BAD_STRUCTURE;
      Emit(static_cast<uint8_t>(code));
      previous_ = static_cast<int>(code);
      return ZK_OK;
    }
    // A code not yet defined stands for the previous string plus its own first byte.
    const bool known = code < 256 || parent_[code] != kFree;
    if (!Expand(known ? static_cast<int>(code) : previous_)) return ZK_BAD_STRUCTURE;
    const uint8_t first = string_.back();
    for (auto it = string_.rbegin(); it != string_.rend(); ++it) Emit(*it);
    if (!known) Emit(first);
    if (nextFree_ < kCodes) {
      parent_[nextFree_] = static_cast<int16_t>(previous_);
      value_[nextFree_] = first;
      FindNextFree();
    }
    previous_ = static_cast<int>(code);
    return ZK_OK;
  }

  // The string of a code, last byte first.
  bool Expand(int code) {
    string_.clear();
    while (code >= 256) {
      if (parent_[code] == kFree || string_.size() >= kCodes) return false;
      string_.push_back(value_[code]);
      code = parent_[code];
    }
    string_.push_back(static_cast<uint8_t>(code));
    return true;
  }

  void PartialClear() {
    std::array<bool, kCodes> hasChild{};
    for (int c = 257; c < kCodes; ++c)
      if (parent_[c] != kFree && parent_[c] >= 257) hasChild[parent_[c]] = true;
    for (int c = 257; c < kCodes; ++c)
      if (!hasChild[c]) parent_[c] = kFree;
    nextFree_ = 256;
    FindNextFree();
  }

  void FindNextFree() {
    while (++nextFree_ < kCodes && parent_[nextFree_] != kFree) {
    }
  }

  std::array<int16_t, kCodes> parent_;
  std::array<uint8_t, kCodes> value_{};
  std::vector<uint8_t> string_;
  int codeBits_ = 9;
  int previous_ = -1;
  int nextFree_ = 257;
};

}  // namespace

std::unique_ptr<ZipRawDecoder> CreateShrinkDecoder(uint64_t unpackedSize) {
  return std::make_unique<ShrinkDecoder>(unpackedSize);
}
