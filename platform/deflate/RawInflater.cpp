#include "RawInflater.h"

#include <climits>
#include <cstring>

namespace {

uint32_t Capped(size_t size) {
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Deflate's bits go least significant first, a Huffman code's first bit being
// its most significant.
class BitWriter {
 public:
  void Put(uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void PutCode(uint32_t code, unsigned length) {
    while (length-- > 0) Bit((code >> length) & 1);
  }
  // A literal in the fixed code.
  void PutLiteral(uint8_t value) {
    if (value < 144)
      PutCode(0x30u + value, 8);
    else
      PutCode(0x190u + (value - 144u), 9);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | bit << (count_ % 8));
    ++count_;
  }
  std::vector<uint8_t> bytes_;
  unsigned count_ = 0;
};

// What the ending of our own makes, last of the bytes the decoder hands out:
// only a decoder that read its block from its first bit makes them there.
constexpr uint8_t kEndingBytes[] = {0x00, 0xA5, 0xFF, 0x5A};
// More than the last symbols of any stream can make from the bits a decoder holds.
constexpr size_t kMostTail = 4u << 20;

}  // namespace

bool RawInflater::InflateWhole(const uint8_t* in, size_t inSize, const uint8_t* history,
                               size_t historySize, uint8_t* out, size_t outSize) {
  if (!ready() || inSize > UINT32_MAX || outSize > UINT32_MAX || historySize > UINT32_MAX)
    return false;
  if (!Begin(Crc::kSkip, history, static_cast<uint32_t>(historySize))) return false;
  std::ptrdiff_t used = 0;
  size_t produced = 0;
  // Every input byte belongs to the stream: nothing left unread, none read ahead.
  return Run(in, static_cast<uint32_t>(inSize), &used, out, static_cast<uint32_t>(outSize),
             &produced) == kEnd &&
         used == static_cast<std::ptrdiff_t>(inSize) && produced == outSize;
}

void RawInflater::Reset() {
  if (ready()) Begin(Crc::kKeep, nullptr, 0);
}

RawInflater::Status RawInflater::Step(const uint8_t* in, size_t inSize, std::ptrdiff_t* used,
                                      uint8_t* out, size_t outSize, size_t* produced) {
  return Run(in, Capped(inSize), used, out, Capped(outSize), produced);
}

bool RawInflater::StartAt(const uint8_t* window, size_t windowSize, uint8_t bits,
                          unsigned bitCount) {
  if (!ready() || windowSize > UINT32_MAX || bitCount > 7) return false;
  if (!Begin(Crc::kSkip, window, static_cast<uint32_t>(windowSize))) return false;
  Prime(bits, bitCount);
  return true;
}

bool RawInflater::EndsAtBlock(uint8_t bits, unsigned bitCount, bool storedLength,
                              std::vector<uint8_t>& tail) {
  tail.clear();
  if (!ready() || bitCount > 7 || (storedLength && bitCount != 0) || !Save()) return false;
  BitWriter ending;
  ending.Put(bits, bitCount);
  // An empty stored block from its length field on.
  if (storedLength) ending.Put(0xffff0000u, 32);
  // A block of fixed codes making kEndingBytes, then an empty last block.
  ending.Put(0, 1);
  ending.Put(1, 2);
  for (const uint8_t byte : kEndingBytes) ending.PutLiteral(byte);
  ending.PutCode(0, 7);
  ending.Put(1, 1);
  ending.Put(1, 2);
  ending.PutCode(0, 7);
  // Zero bytes after the ending, for a decoder that loads whole words.
  std::vector<uint8_t> padded = ending.bytes();
  const size_t endingSize = padded.size();
  padded.resize(endingSize + 16, 0);
  const uint8_t* in = padded.data();
  std::ptrdiff_t taken = 0;
  bool ended = false;
  uint8_t out[4096];
  while (tail.size() < kMostTail) {
    std::ptrdiff_t used = 0;
    size_t produced = 0;
    const uint32_t left = static_cast<uint32_t>(endingSize - static_cast<size_t>(taken));
    const Status status = Run(in + taken, left, &used, out, sizeof out, &produced);
    taken += used;
    tail.insert(tail.end(), out, out + produced);
    if (status == kEnd) {
      ended = true;
      break;
    }
    // Bad data, or the decoder wants more than the ending: no block ends there.
    const bool allTaken = taken == static_cast<std::ptrdiff_t>(endingSize);
    if (status != kMore || (produced < sizeof out && allTaken)) break;
  }
  // Every byte of the ending taken, and its bytes made last.
  constexpr size_t kMarks = sizeof kEndingBytes;
  const bool there = ended && taken >= 0 &&
                     static_cast<size_t>(taken) + HeldAtEnd() == endingSize &&
                     tail.size() >= kMarks &&
                     std::memcmp(tail.data() + tail.size() - kMarks, kEndingBytes, kMarks) == 0;
  if (!there) {
    Restore();
    tail.clear();
    return false;
  }
  tail.resize(tail.size() - kMarks);
  return true;
}
