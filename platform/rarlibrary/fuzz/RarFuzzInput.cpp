/*
 * Runs one fuzz input down two paths: as a one-volume archive that is scanned and unpacked entry
 * by entry, and as a raw packed stream given to a decoder twice. FuzzArchive checks that no
 * entry's write callback is handed more bytes than the entry claims. FuzzDecoder checks that the
 * decoder's result does not depend on how its input is split. Require turns any broken rule into
 * std::abort, which the fuzzer records as a crash.
 */
#include "RarFuzzInput.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "RarArchive.h"
#include "RarDecoder.h"
#include "RarUnpacker.h"

namespace {

// Larger outputs only cost time: the code paths are the same.
constexpr uint64_t kMaxOutput = 1 << 18;

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Decoded {
  RarDecoder::Status status = RarDecoder::Status::NeedInput;
  std::vector<uint8_t> bytes;
};

// Queues input `piece` bytes at a time in `pending`, with unread bytes starting at `begin`, then
// loops on Run. OutputReady runs again with no new input, NeedInput reads more until all is fed,
// and any other status returns. If no decoder exists for `version`, the result keeps status
// NeedInput and has no bytes.
Decoded DecodeInPieces(unsigned version, uint64_t size, std::span<const uint8_t> packed, size_t piece) {
  Decoded result;
  auto decoder = MakeRarDecoder(version, 1 << 20);
  if (!decoder) return result;
  decoder->StartFile(size, false);
  std::vector<uint8_t> pending;
  size_t begin = 0, fed = 0;
  for (;;) {
    // Before each Run, keep at least inputMargin() + piece unread bytes queued, unless the packed
    // data is used up.
    while (pending.size() - begin < decoder->inputMargin() + piece && fed < packed.size()) {
      const size_t n = std::min(piece, packed.size() - fed);
      pending.insert(pending.end(), packed.begin() + fed, packed.begin() + fed + n);
      fed += n;
    }
    const bool ends = fed == packed.size();
    size_t consumed = 0;
    const std::span<const uint8_t> input(pending.data() + begin, pending.size() - begin);
    result.status = decoder->Run(input, ends, &consumed);
    Require(consumed <= input.size());
    begin += consumed;
    const auto out = decoder->output();
    result.bytes.insert(result.bytes.end(), out.begin(), out.end());
    // Output past the declared size is a decoder fault even before Done.
    Require(result.bytes.size() <= size);
    if (result.status == RarDecoder::Status::Done) {
      Require(result.bytes.size() == size);
      return result;
    }
    if (result.status == RarDecoder::Status::OutputReady) continue;
    if (result.status != RarDecoder::Status::NeedInput) return result;
    if (ends) return result;
  }
}

void FuzzArchive(std::span<const uint8_t> data) {
  RarVolumes volumes;
  volumes.push_back(std::make_unique<RarMemoryVolume>(data));
  RarArchive archive;
  const std::string password = "password";
  ScanRarArchive(volumes, &password, &archive);
  RarUnpacker unpacker(volumes, archive);
  std::string comment;
  unpacker.UnpackComment(&comment);
  for (size_t i = 0; i < archive.entries.size(); ++i) {
    const RarEntry& entry = archive.entries[i];
    // Entries over kMaxOutput (262144) are skipped, so a header claiming a huge size cannot stall
    // the run.
    if (entry.unpackedSize > kMaxOutput) continue;
    uint64_t produced = 0;
    unpacker.Unpack(i, &password, [&](const uint8_t*, size_t n) {
      produced += n;
      Require(produced <= entry.unpackedSize);
      return true;
    });
  }
}

void FuzzDecoder(std::span<const uint8_t> data) {
  if (data.size() < 4) return;
  static const unsigned kVersions[] = {15, 20, 29, 50};
  const unsigned version = kVersions[data[0] % 4];
  // Two bytes give the target size, spread out by 17 and capped. For example 0x01, 0x00 gives 256
  // * 17 = 4352.
  const uint64_t size = (static_cast<uint64_t>(data[1]) << 8 | data[2]) * 17 % kMaxOutput;
  const size_t piece = 1 + data[3] % 64;
  const auto packed = data.subspan(4);
  // A piece one byte longer than the input queues all of it before the first Run.
  const Decoded whole = DecodeInPieces(version, size, packed, packed.size() + 1);
  const Decoded pieces = DecodeInPieces(version, size, packed, piece);
  Require(whole.status == pieces.status);
  // Bytes are compared only on Done; on other statuses the two runs may stop at different points.
  if (whole.status == RarDecoder::Status::Done) Require(whole.bytes == pieces.bytes);
}

}  // namespace

void RarFuzzOneInput(std::span<const uint8_t> data) {
  FuzzArchive(data);
  FuzzDecoder(data);
}
