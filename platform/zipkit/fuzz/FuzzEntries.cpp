/*
 * Runs one input through each of three fuzz targets. The first drives the rare ZIP decoders
 * through a decoding stream over memory. The second checks the small-entry inflater against
 * libdeflate. The third hands the whole kit a scratch archive file. Each returns quietly when the
 * input is too short or refused; only FuzzSmallInflateOnce calls abort here.
 */
#include "FuzzEntries.h"

#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "SmallInflate.h"
#include "ZipDecodingStream.h"
#include "ZipKit.h"

namespace {

class MemoryStream : public ZipEntryStream {
 public:
  MemoryStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Hands out whatever is left, up to `size`, and returns 0 with *got = 0 once the data is used
  // up, which the reading loop takes as the end.
  int Read(void* buffer, size_t size, size_t* got) override {
    *got = std::min(size, size_ - pos_);
    std::memcpy(buffer, data_ + pos_, *got);
    pos_ += *got;
    return 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

std::unique_ptr<ZipRawDecoder> DecoderFor(uint8_t selector, uint64_t size) {
  // Selector 9 gives 9 % 14 = 9, an Implode decoder with (9 - 5) << 1 = 8. The default cases 5 to
  // 11 give the even values 0 to 12, and Reduce gets its case number, 1 to 4.
  switch (selector % 14) {
    case 0: return CreateShrinkDecoder(size);
    case 1: case 2: case 3: case 4: return CreateReduceDecoder(selector % 14, size);
    case 12: return CreateDeflate64Decoder();
    case 13: return CreateBzip2Decoder();
    default: return CreateImplodeDecoder(static_cast<uint16_t>(((selector % 14) - 5) << 1), size);
  }
}

}  // namespace

void FuzzZipDecodersOnce(const uint8_t* data, size_t size) {
  if (size < 3) return;
  // Little-endian 16 bits, so the declared size is at most 65,535; the compressed bytes start at
  // offset 3.
  const uint64_t declared = data[1] | (data[2] << 8);
  auto stream = CreateDecodingStream(std::make_unique<MemoryStream>(data + 3, size - 3),
                                     DecoderFor(data[0], declared), declared, 0, false);
  std::vector<uint8_t> out(4096);
  // Up to 65,536 reads of 4 KiB each, stopping at the first error or empty read, so a decoder that
  // keeps producing output still ends.
  for (int guard = 0; guard < 1 << 16; ++guard) {
    size_t got = 0;
    if (stream->Read(out.data(), out.size(), &got) != 0 || got == 0) return;
  }
}

void FuzzSmallInflateOnce(const uint8_t* data, size_t size) {
  if (size < 2) return;
  // Modulo 1025 keeps the size between 0 and 1,024, whatever bytes 0-1 hold.
  const size_t expected = (data[0] | (data[1] << 8)) % 1025;
  std::vector<uint8_t> ours(expected + 1), theirs(expected + 1);
  if (!InflateSmall(data + 2, size - 2, ours.data(), expected)) return;
  // Allocated once per process and reused. With no actual-size pointer, libdeflate succeeds only
  // when it produces exactly `expected` bytes, so a shorter or longer reading counts as a
  // difference.
  static libdeflate_decompressor* const reference = libdeflate_alloc_decompressor();
  const libdeflate_result result =
      libdeflate_deflate_decompress(reference, data + 2, size - 2, theirs.data(), expected, nullptr);
  if (result != LIBDEFLATE_SUCCESS || std::memcmp(ours.data(), theirs.data(), expected) != 0) std::abort();
}

void FuzzZipArchiveOnce(const uint8_t* data, size_t size) {
  // The kit reads archives from files: one scratch file per process.
  static const std::string path = "/tmp/zipkit-fuzz-" + std::to_string(getpid()) + ".zip";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  const bool written = std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (written) {
    UnzipKit kit;
    UnzipRequest request;
    request.zipFile = path;
    UnzipReply reply;
    request.function = UNZIP_COUNT;
    // Entries are described only after a successful count; NEXT_ENTRY repeats until it returns
    // nonzero.
    if (kit.Run(request, &reply) == 0) {
      request.function = UNZIP_NEXT_ENTRY;
      while (kit.Run(request, &reply) == 0) {
      }
      request.function = UNZIP_EXTRACT;
      request.testFlag = true;
      request.fileSpec = "*.*";
      request.password = "secret";
      kit.Run(request, &reply);
    }
  }
  // Removed even when the write failed, so no scratch file outlives the call.
  unlink(path.c_str());
}
