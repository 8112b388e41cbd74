// Decodes a piece of a Deflate stream whose 32 KiB window is not known yet: it
// starts at the first place in the piece where a sound block header begins, and
// writes a back reference into the unknown window as a marker (0x8000 plus the
// byte's index in that window) instead of a byte. Markers live in 16-bit symbols
// only until 32 KiB have been made without one; from there on the piece is made
// of plain bytes (most of it, for most data). Once the window is known the
// markers are replaced by its bytes. A start found by scanning may be a false
// one; the caller takes the piece only when its start is exactly where the
// decoding before it ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rawinflate {

constexpr uint16_t kMarker = 0x8000;
constexpr size_t kWindowSize = 32768;

// Mapped apart from the heap, so a finished piece's pages go back at once
// (freed heap blocks this large would stay with the worker thread's arena).
struct Unmap {
  size_t bytes = 0;
  void operator()(void* memory) const;
};

// At least `bytes` of mapped memory in `owner`, kept when it is large enough;
// null when none is left.
uint8_t* MapBytes(size_t bytes, std::unique_ptr<uint8_t[], Unmap>& owner);

struct MarkedPiece {
  // Where the decoding started (bits from the buffer's start). A stored block's
  // header is all zero bits up to its byte boundary, so any start from `startBit`
  // to `latestStartBit` decodes the same; for other blocks the two are equal.
  uint64_t startBit = 0;
  uint64_t latestStartBit = 0;
  // Just past the block that ended at or after the stop; before the stop when
  // the room ran out first.
  uint64_t endBit = 0;
  bool final = false;  // that block was the stream's last
  // The first `headSize` symbols may hold markers; the `tailSize` bytes after
  // them are plain. Each starts with kWindowSize places of its own window. Both
  // lie in one mapping, the tail just past the head, so a piece touches no more
  // of it than its room whatever the share of markers.
  size_t headSize = 0;
  size_t tailSize = 0;
  uint32_t tailCrc = 0;  // CRC-32 of the tail's bytes
  std::unique_ptr<uint8_t[], Unmap> memory;
  uint16_t* head = nullptr;
  uint8_t* tail = nullptr;

  // Forgets what was decoded; the buffers stay for the next piece.
  void Clear() {
    startBit = latestStartBit = endBit = 0;
    final = false;
    headSize = tailSize = 0;
    tailCrc = 0;
  }
  const uint16_t* symbols() const { return head + kWindowSize; }
  const uint8_t* bytes() const { return tail + kWindowSize; }
};

// Room for one piece, in bytes: a marked symbol takes two, a plain byte one.
struct PieceRoom {
  size_t bytes = 0;
};

// Looks for a start in [searchFrom, searchTo) bits of `in` and decodes block after
// block until one ends at or after `stopBit` or the last block ends; the room or
// input running out, or the data going wrong after two whole blocks, end the
// piece early, after the last whole block. False when no start is found, the
// first block alone needs more room than `room`, or `cancel` is set. The piece's
// buffers are used again when they are large enough.
bool DecodeMarkedPiece(const uint8_t* in, size_t size, uint64_t searchFrom, uint64_t searchTo,
                       uint64_t stopBit, PieceRoom room, const std::atomic<bool>& cancel,
                       MarkedPiece& piece);

// What a piece decoded in a ring makes, and the window it leaves: its last
// kWindowSize symbols, with markers into the window it starts with.
struct RingEnding {
  uint64_t size = 0;
  bool marked = false;  // the window holds markers
  const uint16_t* window = nullptr;
  std::unique_ptr<uint16_t[], Unmap> ring;
};

// As DecodeMarkedPiece, for data whose markers last to a piece's end (data
// that grows many times): only the last window's symbols are kept, in a ring
// that stays in cache, and no bytes. `piece` gets its bounds only; it is
// decoded again once the window it starts with is known. The piece makes
// at most `room` bytes.
bool DecodeRingPiece(const uint8_t* in, size_t size, uint64_t searchFrom, uint64_t searchTo,
                     uint64_t stopBit, PieceRoom room, const std::atomic<bool>& cancel,
                     MarkedPiece& piece, RingEnding& ending);

// The bytes of `count` marked symbols, each marker read from `window` (a whole
// kWindowSize of it). `bytes` may be `symbols` itself: byte i is written over
// the first half of symbol i, which is read before.
void ResolveMarkers(const uint16_t* symbols, size_t count, const uint8_t* window, uint8_t* bytes);

}  // namespace rawinflate
