/*
 * Holds the LZ dictionary in a buffer whose size is a power of two. It starts at up to 64 KiB and
 * doubles toward capacity_ as writes need room. mask_ maps an absolute position to its slot. Once
 * the buffer has reached capacity, writes wrap over the oldest bytes.
 */
#include "RarWindow.h"

#include <algorithm>

namespace {

constexpr uint64_t kFirstSize = 1u << 16;

uint64_t PowerOfTwoAtLeast(uint64_t n) {
  uint64_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

void RarWindow::Reset(uint64_t capacity) {
  // A capacity of 100000 gives capacity_ 131072 and a buffer of 65536.
  capacity_ = PowerOfTwoAtLeast(std::max<uint64_t>(capacity, kFirstSize));
  pos_ = 0;
  buffer_.assign(static_cast<size_t>(std::min(capacity_, kFirstSize)), 0);
  mask_ = buffer_.size() - 1;
}

void RarWindow::Widen(uint64_t capacity) {
  const uint64_t wanted = PowerOfTwoAtLeast(std::max<uint64_t>(capacity, kFirstSize));
  // Growing is only possible while nothing has wrapped round.
  if (wanted > capacity_ && pos_ <= buffer_.size()) capacity_ = wanted;
}

bool RarWindow::Grow(uint64_t needed) {
  if (needed <= buffer_.size()) return true;
  if (buffer_.size() >= capacity_) return true;  // full size: it wraps from now on
  uint64_t size = buffer_.size();
  while (size < needed && size < capacity_) size <<= 1;
  // Nothing has wrapped yet, so positions keep their places.
  buffer_.resize(static_cast<size_t>(size), 0);
  mask_ = size - 1;
  return true;
}

bool RarWindow::Copy(uint64_t distance, uint32_t length) {
  if (distance == 0 || distance > pos_ || distance > capacity_) return false;
  if (pos_ + length > buffer_.size()) Grow(pos_ + length);
  uint64_t from = pos_ - distance;
  uint8_t* b = buffer_.data();
  const uint64_t mask = mask_;
  // The fast copy runs only when neither range wraps and they don't overlap. Otherwise the byte
  // loop repeats short patterns: distance 1, length 5 writes one byte five times.
  if (((pos_ & mask) + length <= buffer_.size()) && ((from & mask) + length <= buffer_.size()) &&
      distance >= length) {
    std::copy_n(b + (from & mask), length, b + (pos_ & mask));
    pos_ += length;
    return true;
  }
  for (uint32_t i = 0; i < length; ++i) {
    b[pos_ & mask] = b[from & mask];
    ++pos_;
    ++from;
  }
  return true;
}

void RarWindow::CopyOut(uint64_t from, uint64_t to, std::vector<uint8_t>* out) const {
  while (from < to) {
    const uint64_t at = from & mask_;
    // Splits the copy where the buffer wraps.
    const uint64_t n = std::min<uint64_t>(to - from, buffer_.size() - at);
    out->insert(out->end(), buffer_.begin() + static_cast<long>(at),
                buffer_.begin() + static_cast<long>(at + n));
    from += n;
  }
}

uint64_t RarWindow::RoomAfter(uint64_t oldest) const {
  const uint64_t unread = pos_ - oldest;
  // With capacity 65536, pos_ 70000 and oldest 10000, room is 5536.
  return capacity_ > unread ? capacity_ - unread : 0;
}
