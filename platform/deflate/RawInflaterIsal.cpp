// The core over ISA-L's inflater.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "RawInflater.h"

struct RawInflater::State {
  inflate_state stream;
  std::unique_ptr<inflate_state> saved;
  // The state as a step began, for a step that fails to be done again.
  std::unique_ptr<inflate_state> before;
  // Set once bad data is found: the bytes made before it that found no room
  // yet go out first.
  bool failed = false;
  std::vector<uint8_t> held;
  size_t heldAt = 0;
  // Input taken since the stream began, and how far it is known to decode
  // without bad data once a step found some.
  uint64_t fed = 0;
  uint64_t cleanUntil = UINT64_MAX;
  // Both as they were at Save.
  uint64_t savedFed = 0;
  uint64_t savedCleanUntil = UINT64_MAX;
};

namespace {

// The state's fields, and as much of its output history as holds bytes: the
// rest of the history buffer is room not yet written.
size_t IsalKept(const inflate_state& s) {
  const int32_t valid = s.tmp_out_valid;
  return offsetof(inflate_state, tmp_out_buffer) +
         (valid > 0 ? static_cast<size_t>(valid) : 0);
}

void CopyState(inflate_state& to, const inflate_state& from) {
  std::memcpy(&to, &from, IsalKept(from));
}

// One call of the decoder; `*produced` what it claims to have made.
int Inflate(inflate_state& s, const uint8_t* in, uint32_t inSize, uint8_t* out,
            uint32_t outSize, std::ptrdiff_t* used, size_t* produced) {
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = inSize;
  s.next_out = out;
  s.avail_out = outSize;
  const int ret = isal_inflate(&s);
  *used = s.next_in - in;
  *produced = static_cast<size_t>(s.next_out - out);
  return ret;
}

}  // namespace

RawInflater::RawInflater() : state_(new (std::nothrow) State) {
  if (state_ != nullptr) state_->before.reset(new (std::nothrow) inflate_state);
  if (state_ == nullptr || state_->before == nullptr) {
    state_.reset();
    return;
  }
  isal_inflate_init(&state_->stream);
  Reset();
}

RawInflater::~RawInflater() = default;

bool RawInflater::ready() const { return state_ != nullptr; }

bool RawInflater::Begin(Crc crc, const uint8_t* history, uint32_t historySize) {
  inflate_state& s = state_->stream;
  state_->failed = false;
  state_->held.clear();
  state_->fed = 0;
  state_->cleanUntil = UINT64_MAX;
  isal_inflate_reset(&s);
  // Raw Deflate; the gzip wrapper, where there is one, is the caller's.
  s.crc_flag = crc == Crc::kKeep ? ISAL_GZIP_NO_HDR : ISAL_DEFLATE;
  return history == nullptr || historySize == 0 ||
         isal_inflate_set_dict(&s, const_cast<uint8_t*>(history), historySize) == COMP_OK;
}

RawInflater::Status RawInflater::Run(const uint8_t* in, uint32_t inSize, std::ptrdiff_t* used,
                                     uint8_t* out, uint32_t outSize, size_t* produced) {
  State& st = *state_;
  inflate_state& s = st.stream;
  if (st.failed) {
    const size_t n = std::min<size_t>(st.held.size() - st.heldAt, outSize);
    if (n > 0) std::memcpy(out, st.held.data() + st.heldAt, n);
    st.heldAt += n;
    *used = 0;
    *produced = n;
    return n > 0 ? kMore : kBadData;
  }
  // ISA-L's fast loop moves its output on past a copy before it checks the
  // copy's distance, so a step that stops on bad data may count bytes it
  // never wrote: whatever the buffer held. Such a step is done again from
  // where it began: the longest input that decodes cleanly is found and
  // remembered, and the bytes after it are fed one at a time, which ISA-L
  // decodes with its careful loop, writing every byte it counts.
  // A step fed at most a byte runs the careful loop only: when it finds bad
  // data, the bytes it made that found no room are whole, and go out first.
  const auto holdMade = [&st, &s]() {
    if (s.tmp_out_processed >= s.tmp_out_valid) return true;
    try {
      st.held.assign(s.tmp_out_buffer + s.tmp_out_processed, s.tmp_out_buffer + s.tmp_out_valid);
    } catch (const std::bad_alloc&) {
      return false;
    }
    st.heldAt = 0;
    st.failed = true;
    return true;
  };
  const bool cleanKnown = st.cleanUntil != UINT64_MAX;
  bool careful = cleanKnown && st.fed >= st.cleanUntil;
  *used = 0;
  *produced = 0;
  int ret = 0;
  if (!careful) {
    const uint32_t n = cleanKnown ? static_cast<uint32_t>(std::min<uint64_t>(
                                        inSize, st.cleanUntil - st.fed))
                                  : inSize;
    inflate_state& before = *st.before;
    CopyState(before, s);
    ret = Inflate(s, in, n, out, outSize, used, produced);
    if (ret < 0) {
      uint32_t good = 0, bad = n;
      while (bad - good > 1) {
        const uint32_t mid = good + (bad - good) / 2;
        CopyState(s, before);
        ret = Inflate(s, in, mid, out, outSize, used, produced);
        (ret < 0 ? bad : good) = mid;
      }
      st.cleanUntil = st.fed + good;
      CopyState(s, before);
      ret = Inflate(s, in, good, out, outSize, used, produced);
      // Only a step of no input, from bits the decoder holds, can fail here.
      if (ret < 0 && good <= 1) {
        if (!holdMade()) return kNoMemory;
        if (st.failed) {
          if (*used > 0) st.fed += static_cast<uint64_t>(*used);
          return kMore;
        }
      }
    }
    careful = st.cleanUntil != UINT64_MAX && st.fed + static_cast<uint64_t>(*used) >= st.cleanUntil;
  }
  while (careful && ret >= 0 && s.block_state != ISAL_BLOCK_FINISH && *produced < outSize &&
         static_cast<uint32_t>(*used) < inSize) {
    std::ptrdiff_t one = 0;
    size_t made = 0;
    ret = Inflate(s, in + *used, 1, out + *produced, static_cast<uint32_t>(outSize - *produced),
                  &one, &made);
    *used += one;
    *produced += made;
    if (ret < 0) {
      if (!holdMade()) return kNoMemory;
      if (st.failed) return kMore;
    }
    if (one == 0 && made == 0) break;
  }
  if (*used > 0) st.fed += static_cast<uint64_t>(*used);
  if (ret < 0) return kBadData;
  if (s.block_state != ISAL_BLOCK_FINISH) return kMore;
  // Whole bytes the decoder read ahead past the end of the data (the trailer's
  // first ones) are not used; they may come from an earlier step's input.
  *used -= static_cast<std::ptrdiff_t>(s.read_in_length / 8);
  s.read_in_length = 0;
  s.read_in = 0;
  return kEnd;
}

void RawInflater::Prime(uint8_t bits, unsigned bitCount) {
  // The bits the decoder holds before it reads a byte.
  inflate_state& s = state_->stream;
  s.read_in = bits & ((1u << bitCount) - 1);
  s.read_in_length = static_cast<int32_t>(bitCount);
}

bool RawInflater::Save() {
  // The state holds no pointer into itself: its fields and the history it
  // holds make a whole copy.
  if (state_->saved == nullptr) state_->saved.reset(new (std::nothrow) inflate_state);
  if (state_->saved == nullptr) return false;
  CopyState(*state_->saved, state_->stream);
  state_->savedFed = state_->fed;
  state_->savedCleanUntil = state_->cleanUntil;
  return true;
}

void RawInflater::Restore() {
  CopyState(state_->stream, *state_->saved);
  state_->failed = false;
  state_->held.clear();
  state_->fed = state_->savedFed;
  state_->cleanUntil = state_->savedCleanUntil;
}

size_t RawInflater::HeldAtEnd() const { return 0; }

uint32_t RawInflater::crc() const { return state_->stream.crc; }

uint32_t RawInflater::Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  // Its length is 64-bit; zlib's would take 4 GiB steps.
  return crc32_gzip_refl(crc, data, size);
}
