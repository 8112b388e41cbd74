/*
 * Runs the fuzz checks for the ARJ reader and decoder. It walks the input as an archive and
 * unpacks every small entry, then feeds it to the decoder alone as raw packed data, once all at
 * once and once in small chunks. Require aborts the process so the fuzzer records a crash when a
 * rule is broken. The rules are: never more output than the stated size, never consume more than
 * was handed in, exactly the stated size on Done, and no NeedInput once the input has ended.
 */
#include "ArjFuzzInput.h"

#include <cstdlib>
#include <vector>

#include "ArjArchive.h"
#include "ArjDecoder.h"

namespace {

// Larger outputs only cost time: the code paths are the same.
constexpr uint64_t kMaxOutput = 1 << 18;

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Decoded {
  ArjDecoder::Status status;
  std::vector<uint8_t> bytes;
};

// Feeds `packed` to a decoder in pieces of `piece` bytes, keeping what it did not consume.
Decoded DecodeInPieces(int method, uint64_t size, std::span<const uint8_t> packed, size_t piece) {
  ArjDecoder decoder(method, size);
  Decoded result{ArjDecoder::Status::NeedInput, {}};
  std::vector<uint8_t> pending;
  size_t begin = 0;  // pending[begin..] is what the decoder has not consumed
  size_t fed = 0;
  for (;;) {
    // The consumed front is erased only after 64 KiB, so the buffer is not shifted on every call.
    if (begin > 65536) {
      pending.erase(pending.begin(), pending.begin() + begin);
      begin = 0;
    }
    while (pending.size() - begin < ArjDecoder::kInputMargin && fed < packed.size()) {
      const size_t n = std::min(piece, packed.size() - fed);
      pending.insert(pending.end(), packed.begin() + fed, packed.begin() + fed + n);
      fed += n;
    }
    const bool ends = fed == packed.size();
    size_t consumed = 0;
    const std::span<const uint8_t> input(pending.data() + begin, pending.size() - begin);
    result.status = decoder.Run(input, ends, &consumed);
    Require(consumed <= input.size());
    begin += consumed;
    const auto out = decoder.output();
    result.bytes.insert(result.bytes.end(), out.begin(), out.end());
    Require(result.bytes.size() <= size);
    if (result.status == ArjDecoder::Status::Done) {
      Require(result.bytes.size() == size);
      return result;
    }
    if (result.status == ArjDecoder::Status::BadData) return result;
    // A decoder that asks for more after the end was signalled would never finish.
    Require(!(result.status == ArjDecoder::Status::NeedInput && ends));
  }
}

void FuzzArchive(std::span<const uint8_t> data) {
  ArjArchive archive;
  if (archive.OpenMemory(data) != 0) return;
  for (const ArjEntry& entry : archive.entries()) {
    // Limits the time spent on each input.
    if (entry.originalSize > kMaxOutput) continue;
    uint64_t produced = 0;
    archive.Unpack(entry, [&](std::span<const uint8_t> bytes) {
      produced += bytes.size();
      return 0;
    });
    // Only the amount is checked; the bytes are dropped.
    Require(produced <= entry.originalSize);
  }
}

void FuzzDecoder(std::span<const uint8_t> data) {
  if (data.size() < 4) return;
  const int method = 1 + data[0] % 4;
  // For example, bytes 0x01 and 0x00 give 256 times 17, which is 4352 bytes.
  const uint64_t size = (static_cast<uint64_t>(data[1]) << 8 | data[2]) * 17 % kMaxOutput;
  const size_t piece = 1 + data[3] % 64;
  const auto packed = data.subspan(4);
  // A piece one larger than the data puts everything into the first top-up.
  const Decoded whole = DecodeInPieces(method, size, packed, packed.size() + 1);
  const Decoded pieces = DecodeInPieces(method, size, packed, piece);
  Require(whole.status == pieces.status);
  // Bytes are compared only on Done, since a BadData run may stop at different points in each
  // chunking.
  if (whole.status == ArjDecoder::Status::Done) Require(whole.bytes == pieces.bytes);
}

}  // namespace

void ArjFuzzOneInput(std::span<const uint8_t> data) {
  FuzzArchive(data);
  FuzzDecoder(data);
}
