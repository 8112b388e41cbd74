/*
 * Decodes a raw Deflate stream one step at a time and keeps the CRC-32 of the output, with ISA-L
 * or zlib behind the same Step interface. Each step, the caller passes input and output space and
 * reads back how much was used and made. Reset starts a new stream, and the decoder keeps its own
 * position between steps. With ISA-L, Step can hand back whole bytes it had read past the stream's
 * end; the caller replays those from the bytes it kept in front of its next input.
 */
#include "RawInflater.h"

#include <zlib.h>

#include <climits>
#include <new>

#ifdef BRONTAL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace gtkit {
namespace {

// Both decoders count in 32 bits.
uint32_t Capped(size_t size) { return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size); }

}  // namespace

#ifdef BRONTAL_HAVE_ISAL

struct RawInflater::State {
  inflate_state stream;
};

RawInflater::RawInflater() : state_(new (std::nothrow) State) { Reset(); }

RawInflater::~RawInflater() = default;

bool RawInflater::ready() const { return state_ != nullptr; }

void RawInflater::Reset() {
  if (state_ == nullptr) return;
  // isal_inflate_init starts the stream over, including the running CRC held in stream.crc.
  isal_inflate_init(&state_->stream);
  // Raw Deflate with the CRC-32 of the output kept; the gzip wrapper is ours.
  state_->stream.crc_flag = ISAL_GZIP_NO_HDR;
}

RawInflater::Status RawInflater::Step(const uint8_t* in, size_t inSize, std::ptrdiff_t* used,
                                      uint8_t* out, size_t outSize, size_t* produced) {
  inflate_state& s = state_->stream;
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = Capped(inSize);
  s.next_out = out;
  s.avail_out = Capped(outSize);
  const int ret = isal_inflate(&s);
  *used = s.next_in - in;
  *produced = static_cast<size_t>(s.next_out - out);
  // ISA-L reports errors as negative codes and has no separate out-of-memory result, so only the
  // zlib build returns kNoMemory.
  if (ret < 0) return kBadData;
  if (s.block_state != ISAL_BLOCK_FINISH) return kMore;
  // Whole bytes the decoder read ahead past the end of the data (the trailer's
  // first ones) are not used; they may come from an earlier step's input.
  *used -= static_cast<std::ptrdiff_t>(s.read_in_length / 8);
  // The buffered bits are dropped so they are not taken as the start of the next stream. For
  // example, 40 buffered bits give back 5 bytes; if this step took only 3 bytes, *used becomes -2,
  // and those 2 bytes came from the previous step's input.
  s.read_in_length = 0;
  s.read_in = 0;
  return kEnd;
}

uint32_t RawInflater::crc() const { return state_->stream.crc; }

#else

struct RawInflater::State {
  z_stream stream{};
  uLong crc = 0;
  bool open = false;
  ~State() {
    if (open) inflateEnd(&stream);
  }
};

RawInflater::RawInflater() : state_(new (std::nothrow) State) {
  // A failed inflateInit2 drops the state, so ready() is false and Reset returns early.
  if (state_ != nullptr && inflateInit2(&state_->stream, -MAX_WBITS) == Z_OK)
    state_->open = true;
  else
    state_.reset();
  Reset();
}

RawInflater::~RawInflater() = default;

bool RawInflater::ready() const { return state_ != nullptr; }

void RawInflater::Reset() {
  if (state_ == nullptr) return;
  inflateReset(&state_->stream);
  // crc32 called with a null buffer gives the CRC's starting value.
  state_->crc = crc32(0, nullptr, 0);
}

RawInflater::Status RawInflater::Step(const uint8_t* in, size_t inSize, std::ptrdiff_t* used,
                                      uint8_t* out, size_t outSize, size_t* produced) {
  z_stream& s = state_->stream;
  s.next_in = const_cast<Bytef*>(in);
  s.avail_in = Capped(inSize);
  s.next_out = out;
  s.avail_out = Capped(outSize);
  const int ret = inflate(&s, Z_NO_FLUSH);
  *used = s.next_in - in;
  *produced = static_cast<size_t>(s.next_out - out);
  // zlib's raw mode checks no CRC, so the CRC is computed here over each step's output.
  if (*produced > 0) state_->crc = crc32(state_->crc, out, static_cast<uInt>(*produced));
  if (ret == Z_STREAM_END) return kEnd;
  if (ret == Z_MEM_ERROR) return kNoMemory;
  // Z_BUF_ERROR only means no progress was possible with the space given, and more input or output
  // lets the next step go on. Any other code, such as a data error or a dictionary request, counts
  // as bad data.
  if (ret != Z_OK && ret != Z_BUF_ERROR) return kBadData;
  return kMore;
}

uint32_t RawInflater::crc() const { return static_cast<uint32_t>(state_->crc); }

#endif

}  // namespace gtkit
