// Entry data decoded from the stored (already decrypted) bytes, by method. The
// declared size is a limit: data that decodes to more is an error and the
// excess is never handed out. Size and, when the entry carries one, CRC are
// checked at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ZipArchiveData.h"

// Turns compressed bytes into plain bytes. Decoders take spans, never files.
class ZipRawDecoder {
 public:
  virtual ~ZipRawDecoder() = default;
  // Consumes from [*in, inEnd) and writes at most outSize bytes; `finished` once
  // the stream's end was decoded. A call with no input means the input has
  // ended. Kit codes (ZK_BAD_STRUCTURE on bad data).
  virtual int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
                     size_t* produced, bool* finished) = 0;
};

std::unique_ptr<ZipRawDecoder> CreateStoreDecoder();
std::unique_ptr<ZipRawDecoder> CreateInflateDecoder();
std::unique_ptr<ZipRawDecoder> CreateDeflate64Decoder();
std::unique_ptr<ZipRawDecoder> CreateBzip2Decoder();
// The oldest methods have no end mark: they stop at the entry's size.
std::unique_ptr<ZipRawDecoder> CreateShrinkDecoder(uint64_t unpackedSize);
std::unique_ptr<ZipRawDecoder> CreateReduceDecoder(int factor, uint64_t unpackedSize);  // 1..4
// `generalFlags` bit 1: 8 KiB window; bit 2: literals coded by a tree.
std::unique_ptr<ZipRawDecoder> CreateImplodeDecoder(uint16_t generalFlags, uint64_t unpackedSize);

std::unique_ptr<ZipEntryStream> CreateDecodingStream(std::unique_ptr<ZipEntryStream> raw,
                                                     std::unique_ptr<ZipRawDecoder> decoder,
                                                     uint64_t unpackedSize, uint32_t crc,
                                                     bool checkCrc);

// What an entry's decoder is made from.
struct ZipMethodSpec {
  uint16_t method = 0;
  uint16_t generalFlags = 0;
  uint64_t unpackedSize = 0;
  // The stored size when the stored bytes are the compressed data as they are
  // (no encryption): a small entry may then be decoded in one call. 0: unknown.
  uint64_t wholeInput = 0;
};
bool ZipMethodKnown(uint16_t method);
// Null for a method not read here.
std::unique_ptr<ZipRawDecoder> CreateZipDecoder(const ZipMethodSpec& spec);
// The decoder is made at the first read, on the thread that reads: a decoder's
// state is then made and freed on one thread, and only for entries that are read.
// A method not read here gives ZK_UNKNOWN_METHOD there.
std::unique_ptr<ZipEntryStream> CreateDecodingStream(std::unique_ptr<ZipEntryStream> raw,
                                                     const ZipMethodSpec& spec, uint32_t crc,
                                                     bool checkCrc);
// The same over stored bytes already in memory (plain, not encrypted), which
// `stored` keeps alive: the entry's stream then takes no stream of its own.
std::unique_ptr<ZipEntryStream> CreateDecodingStream(std::shared_ptr<const uint8_t> stored,
                                                     size_t storedSize, const ZipMethodSpec& spec,
                                                     uint32_t crc, bool checkCrc);

// A plain Deflate entry whose data lies in one file, long enough to be decoded
// on every core (ZipParallelDecode.h): bytes [start, end) of `fd`.
struct ZipParallelData {
  int fd = -1;
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t unpackedSize = 0;
  uint32_t crc = 0;
};

// An opened entry's data: its stream, or a small plain entry's stored bytes in
// memory, whose decoding stream is made only by Open. An entry handed to a
// worker thus has its stream made and freed there: the opening thread
// allocates nothing for it, and no thread frees what another allocated.
class ZipEntrySource {
 public:
  ZipEntrySource() = default;
  explicit ZipEntrySource(std::unique_ptr<ZipEntryStream> stream) : stream_(std::move(stream)) {}
  ZipEntrySource(std::shared_ptr<const uint8_t> stored, size_t storedSize, const ZipMethodSpec& spec,
                 uint32_t crc)
      : stored_(std::move(stored)), storedSize_(storedSize), spec_(spec), crc_(crc) {}
  // The entry's stream, once; null for a source never opened.
  std::unique_ptr<ZipEntryStream> Open();
  // Where the entry may be decoded on every core instead, its stream then
  // kept for when that road gives up; null when it may not.
  void SetParallel(const ZipParallelData& data) { parallel_ = data; }
  const ZipParallelData* parallel() const { return parallel_.fd >= 0 ? &parallel_ : nullptr; }

 private:
  ZipParallelData parallel_;
  std::unique_ptr<ZipEntryStream> stream_;
  std::shared_ptr<const uint8_t> stored_;
  size_t storedSize_ = 0;
  ZipMethodSpec spec_;
  uint32_t crc_ = 0;
};
