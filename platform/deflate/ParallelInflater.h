// One long Deflate stream decoded on every idle core. The reading thread
// decodes the stream itself with the one-thread decoder (RawInflater), from
// its start and from wherever the last piece it took ends. Workers decode
// pieces ahead of it, of a fixed packed size: each finds a block start in its
// piece and decodes with the window unknown (MarkerInflater.h). When a piece
// ahead is ready, the reading thread stops its decoder exactly at that piece's
// start, which must prove a block boundary there, fills the piece's markers
// from the last 32 KiB made and hands its bytes on; pieces that follow each
// other are taken one after another. It never waits for a worker, so on busy
// cores the stream goes at the one-thread decoder's pace. Whatever goes wrong
// makes no wrong byte: the caller decodes the stream again serially and passes
// over the bytes already handed on.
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
  // Pieces whose worker stopped short of the piece's end (its room or input
  // ran out): the rest of each was decoded, and its windows passed, here.
  uint64_t cutPieces = 0;
  uint64_t joinedPieces = 0;  // pieces a worker made that were handed on
};

// Packed bytes per piece.
constexpr uint64_t kParallelPiece = 1u << 20;

// Streams shorter than these stay on the serial road: there is too little to
// share for the memory the pieces take. The smaller one when asked for.
constexpr uint64_t kParallelMinimum = 32u << 20;
constexpr uint64_t kParallelAskedMinimum = 8u << 20;

// Idle cores from which the parallel road is taken unasked: the reading
// thread's and two workers'. A piece decoded with its window unknown costs
// about twice the one-thread decoder's time (nearly three times for data
// that grows more than eight times), so one worker adds little.
constexpr unsigned kParallelCores = 3;

enum class ParallelOutcome {
  kDone,     // the stream ended; `result` tells where, with its CRC and size
  kStopped,  // the sink returned `sinkCode`
  kGaveUp,   // bad or unusual data: `size` bytes were handed on, all exact
};

// Whether data that `packed` bytes make into `made` is worth decoding in
// pieces: data that grows less than a quarter is mostly stored blocks, which
// one thread copies as fast as memory goes.
inline bool ParallelWorthFor(uint64_t packed, uint64_t made) {
  return made >= packed + packed / 4;
}

// The smallest piece: a few blocks of the most shrinking data still start in it.
constexpr uint64_t kParallelSmallestPiece = 16u << 10;

// Bytes a piece is sized to make. A whole piece's room holds 7 MiB as marked
// symbols, which in shrinking data (logs) last to the piece's end: a piece
// that outgrew it would be ended early and its rest decoded, and the windows
// stopped there, on the reading thread. Room is left for a piece that grows
// more than the stream's start did.
constexpr uint64_t kParallelPieceMakes = 5u << 20;

// The packed size of a piece of data that `packed` bytes make into `made`: a
// whole piece up to five times growth; beyond, pieces as much smaller as the
// data grows more, so each makes about kParallelPieceMakes and fits the room a
// whole piece has (whether pieces are taken is ParallelPaysFor's choice).
inline uint64_t ParallelPieceFor(uint64_t packed, uint64_t made) {
  if (packed == 0 || made / (kParallelPieceMakes / kParallelPiece) <= packed) return kParallelPiece;
  const double piece = static_cast<double>(kParallelPieceMakes) * static_cast<double>(packed) /
                       static_cast<double>(made);
  const uint64_t rounded = static_cast<uint64_t>(piece) & ~uint64_t{4095};
  return rounded > kParallelSmallestPiece ? rounded : kParallelSmallestPiece;
}

// How a stream's pieces are decoded. kMarked: once, with the window unknown,
// its markers filled once it is known; for data whose markers die out early
// in a piece. kTwice: first in a ring, for where the piece ends and the window
// it leaves, which pass from piece to piece ahead of the reading thread; then
// again by the one-thread decoder with its window known; for data that grows
// many times, whose markers last to a piece's end and cost more to keep and
// fill than decoding the piece again.
enum class PieceWay { kMarked, kTwice };
// Data growing more than this many times goes the second way.
constexpr uint64_t kParallelDeclinedGrowth = 8;
inline PieceWay PieceWayFor(uint64_t pieceSize) {
  return pieceSize < kParallelPieceMakes / kParallelDeclinedGrowth ? PieceWay::kTwice : PieceWay::kMarked;
}

// The packed size from which a stream is decoded in parallel; UINT64_MAX for
// never. BRONTAL_PARALLEL_INFLATE=1 asks for it wherever there are two usable
// cores, on every core, the reading thread waiting for the pieces (their own
// pace, and every piece made by a worker, for tests); =0 never; unset, it is
// taken when kParallelCores usable cores are idle, with a worker for each
// idle core but the reading thread's.
uint64_t ParallelInflateMinimum();

// Whether pieces of `pieceSize` (ParallelPieceFor) pay on the cores idle now:
// whole pieces when this thread and two workers have a core each, as this
// thread never waits for a piece; always when BRONTAL_PARALLEL_INFLATE=1.
// Smaller ones, of data that grows more than kParallelDeclinedGrowth times, are
// decoded twice (PieceWayFor), at nearly three times the one-thread decoder's
// work: only when kTwiceWorkers workers have a core each besides this thread,
// and not with a `writerBehind` (extracting a 10x member so took 1.05 times one
// thread's time on eight cores with two busy).
constexpr unsigned kTwiceWorkers = 5;
bool ParallelPaysFor(uint64_t pieceSize, bool writerBehind = false);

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
// `behind` (when given) holds none of the pieces' bytes. Each piece has the
// room of a piece of `roomPiece` packed bytes, or of `pieceSize` when larger;
// pieces are decoded `way`.
ParallelOutcome ParallelInflate(int fd, uint64_t start, uint64_t fileSize,
                                const std::function<int(const uint8_t*, size_t)>& sink,
                                uint64_t* position, ParallelResult& result,
                                uint64_t pieceSize = kParallelPiece,
                                WriteBehind* behind = nullptr, uint64_t roomPiece = 0,
                                PieceWay way = PieceWay::kMarked);

}  // namespace rawinflate
