// Entry data decoded by our own code from the raw (already decrypted) stream that
// libzip hands over: Deflate64, and Deflate where libzip cannot check the entry
// itself. Size and, when the entry carries one, CRC are checked at the end.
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
  // the stream's end block was decoded. Kit codes (ZK_BAD_STRUCTURE on bad data).
  virtual int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
                     size_t* produced, bool* finished) = 0;
};

std::unique_ptr<ZipRawDecoder> CreateInflateDecoder();
std::unique_ptr<ZipRawDecoder> CreateDeflate64Decoder();

std::unique_ptr<ZipEntryStream> CreateDecodingStream(std::unique_ptr<ZipEntryStream> raw,
                                                     std::unique_ptr<ZipRawDecoder> decoder,
                                                     uint64_t unpackedSize, uint32_t crc,
                                                     bool checkCrc);
