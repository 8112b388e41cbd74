// Decodes a piece of a Deflate stream whose 32 KiB window is not known yet: it
// starts at the first place in the piece where a sound block header begins, and
// writes a back reference into the unknown window as a marker (0x8000 plus the
// byte's index in that window) instead of a byte. Once the window is known the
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
  void operator()(uint16_t* symbols) const;
};

struct MarkedPiece {
  // Where the decoding started (bits from the buffer's start). A stored block's
  // header is all zero bits up to its byte boundary, so any start from `startBit`
  // to `latestStartBit` decodes the same; for other blocks the two are equal.
  uint64_t startBit = 0;
  uint64_t latestStartBit = 0;
  // Just past the block that ended at or after the stop; before the stop when
  // `maxSymbols` ran out first.
  uint64_t endBit = 0;
  bool final = false;   // that block was the stream's last
  size_t size = 0;      // symbols in `out`
  std::unique_ptr<uint16_t[], Unmap> out;
};

// Looks for a start in [searchFrom, searchTo) bits of `in` and decodes block after
// block until one ends at or after `stopBit` or the last block ends. False when
// no start is found, the data goes wrong after it, the input runs out, its first
// block alone makes more than `maxSymbols`, or `cancel` is set.
bool DecodeMarkedPiece(const uint8_t* in, size_t size, uint64_t searchFrom, uint64_t searchTo,
                       uint64_t stopBit, size_t maxSymbols, const std::atomic<bool>& cancel,
                       MarkedPiece& piece);

}  // namespace rawinflate
