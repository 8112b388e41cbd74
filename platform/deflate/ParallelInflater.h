// One long Deflate stream decoded on every usable core. The stream is cut into
// pieces of a fixed packed size; the first is decoded as usual, the others by
// workers that each find a block start in their piece and decode with the window
// unknown (MarkerInflater.h). In stream order, a piece is taken only when its
// start is exactly where the piece before it ended; its markers are then filled
// from the last 32 KiB made, and its bytes handed on. A piece that cannot be
// taken is decoded here, from that exact place, with the window known. Whatever
// goes wrong makes no wrong byte: the caller decodes the stream again serially
// and passes over the bytes already handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace rawinflate {

struct ParallelResult {
  uint64_t end = 0;      // the file offset just past the Deflate data
  uint32_t crc = 0;      // CRC-32 of every byte made
  uint64_t size = 0;     // bytes made, all handed on
  int sinkCode = 0;      // the sink's code when it ended the run
};

// Packed bytes per piece.
constexpr uint64_t kParallelPiece = 1u << 20;

// Streams shorter than these stay on the serial road: there is too little to
// share for the memory the pieces take. The smaller one when asked for.
constexpr uint64_t kParallelMinimum = 32u << 20;
constexpr uint64_t kParallelAskedMinimum = 8u << 20;

// Usable cores from which the parallel road is taken unasked: a piece decoded
// with its window unknown costs about twice the serial decoder's time, so on
// two cores (one of them writing, when extracting) the serial road is as fast.
constexpr unsigned kParallelCores = 3;

enum class ParallelOutcome {
  kDone,     // the stream ended; `result` tells where, with its CRC and size
  kStopped,  // the sink returned `sinkCode`
  kGaveUp,   // bad or unusual data: `size` bytes were handed on, all exact
};

// Whether data that `packed` bytes make into `made` is worth decoding in
// pieces: data that grows less than a quarter is mostly stored blocks, which
// one thread copies as fast as memory goes; data that grows more than eight
// times outgrows a piece's room, so pieces would only add work.
inline bool ParallelWorthFor(uint64_t packed, uint64_t made) {
  return made >= packed + packed / 4 && made / 8 <= packed;
}

// The packed size from which a stream is decoded in parallel; UINT64_MAX for
// never. BRONTAL_PARALLEL_INFLATE=1 asks for it wherever there are two usable
// cores, =0 never; unset, it is taken with kParallelCores.
uint64_t ParallelInflateMinimum();

// A writer behind the sink, on a thread of its own, that may keep bytes of a
// piece's memory after the sink returns, so the next pieces are passed their
// windows while those bytes are written. Only bytes handed on while lending is
// on may be kept; the others are written before the sink returns.
class WriteBehind {
 public:
  virtual ~WriteBehind() = default;
  virtual void Lending(bool on) = 0;
  // Spans kept so far, and of them those written (or dropped after a failure)
  // in the order kept: a piece's memory is used again only once Written()
  // reaches what Kept() was after its bytes were handed on.
  virtual uint64_t Kept() = 0;
  virtual uint64_t Written() = 0;
  virtual void WaitWritten(uint64_t count) = 0;
};

// Decodes the raw Deflate stream starting at byte `start` of `fd`, which is
// `fileSize` long. `sink` returns 0 to go on; `position` is set, before each call
// of it, to how far into the file the decoding has come. Returns only once
// `behind` (when given) holds none of the pieces' bytes.
ParallelOutcome ParallelInflate(int fd, uint64_t start, uint64_t fileSize,
                                const std::function<int(const uint8_t*, size_t)>& sink,
                                uint64_t* position, ParallelResult& result,
                                uint64_t pieceSize = kParallelPiece,
                                WriteBehind* behind = nullptr);

}  // namespace rawinflate
