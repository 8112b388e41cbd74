#include "ZipParallelDecode.h"

#include "ParallelInflater.h"
#include "ZipKit.h"

bool ZipWorthDecodingInParallel(uint64_t packedSize, uint64_t unpackedSize, uint64_t minimum) {
  return packedSize >= minimum && rawinflate::ParallelWorthFor(packedSize, unpackedSize);
}

bool DecodeZipInParallel(const ZipParallelData& data,
                         const std::function<int(const uint8_t*, size_t)>& hand, int* result,
                         uint64_t* handed) {
  *handed = 0;
  bool tooLong = false;
  // Bytes past the declared size are damage, as on the stream: the declared
  // ones are handed on, the rest never.
  const auto sink = [&](const uint8_t* bytes, size_t size) -> int {
    const uint64_t room = data.unpackedSize - *handed;
    if (size > room) {
      tooLong = true;
      size = static_cast<size_t>(room);
    }
    if (size > 0) {
      const int rc = hand(bytes, size);
      if (rc != ZK_OK) return rc;
      *handed += size;
    }
    return tooLong ? ZK_BAD_CRC : ZK_OK;
  };
  uint64_t position = data.start;
  rawinflate::ParallelResult made;
  // The file is cut at the entry's end: its data descriptor and the next
  // entry are never read as Deflate data.
  const uint64_t pieceSize = rawinflate::ParallelPieceFor(data.end - data.start, data.unpackedSize);
  // Too few cores idle for pieces this small: the stream decodes it all.
  if (!rawinflate::ParallelPaysFor(pieceSize)) return false;
  switch (rawinflate::ParallelInflate(data.fd, data.start, data.end, sink, &position, made, pieceSize,
                                      nullptr, rawinflate::kParallelPiece,
                                      rawinflate::PieceWayFor(pieceSize))) {
    case rawinflate::ParallelOutcome::kStopped:
      *result = made.sinkCode;
      return true;
    case rawinflate::ParallelOutcome::kDone:
      if (made.size == data.unpackedSize && made.crc == data.crc) {
        *result = ZK_OK;
        return true;
      }
      // Damaged data: decoded again on one thread past what was handed on,
      // so it fails exactly as it does there (a bad CRC, not a bad layout).
      break;
    case rawinflate::ParallelOutcome::kGaveUp:
      break;
  }
  return false;
}
