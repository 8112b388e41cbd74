// The sliding dictionary of the RAR LZ decoders. It grows with what was
// written, up to the dictionary size the header states, so a small or damaged
// file never costs the memory its header claims. Positions are absolute byte
// counts since the last reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RarWindow {
 public:
  // Forgets everything; `capacity` is the most the window may hold.
  void Reset(uint64_t capacity);
  // Keeps the bytes, allowing at least `capacity` (for a solid file with a larger dictionary).
  void Widen(uint64_t capacity);

  uint64_t position() const { return pos_; }
  void Put(uint8_t b) {
    if (pos_ >= buffer_.size() && !Grow(pos_ + 1)) return;
    buffer_[pos_ & mask_] = b;
    ++pos_;
  }
  // Copies `length` bytes from `distance` back; false when that lies before the start
  // or outside the dictionary.
  bool Copy(uint64_t distance, uint32_t length);
  uint8_t At(uint64_t absolute) const { return buffer_[absolute & mask_]; }
  // Appends bytes [from, to) to `out`; they must still be in the window.
  void CopyOut(uint64_t from, uint64_t to, std::vector<uint8_t>* out) const;
  // How many bytes may still be written before unread ones (from `oldest` on) are lost.
  uint64_t RoomAfter(uint64_t oldest) const;
  // Bytes held in memory now.
  size_t allocated() const { return buffer_.size(); }

 private:
  bool Grow(uint64_t needed);
  std::vector<uint8_t> buffer_;
  uint64_t mask_ = 0;
  uint64_t capacity_ = 0;
  uint64_t pos_ = 0;
};
