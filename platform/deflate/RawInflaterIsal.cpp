// The core over ISA-L's inflater.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstring>
#include <new>

#include "RawInflater.h"

struct RawInflater::State {
  inflate_state stream;
  std::unique_ptr<inflate_state> saved;
};

RawInflater::RawInflater() : state_(new (std::nothrow) State) {
  if (state_ != nullptr) isal_inflate_init(&state_->stream);
  Reset();
}

RawInflater::~RawInflater() = default;

bool RawInflater::ready() const { return state_ != nullptr; }

bool RawInflater::Begin(Crc crc, const uint8_t* history, uint32_t historySize) {
  inflate_state& s = state_->stream;
  isal_inflate_reset(&s);
  // Raw Deflate; the gzip wrapper, where there is one, is the caller's.
  s.crc_flag = crc == Crc::kKeep ? ISAL_GZIP_NO_HDR : ISAL_DEFLATE;
  return history == nullptr || historySize == 0 ||
         isal_inflate_set_dict(&s, const_cast<uint8_t*>(history), historySize) == COMP_OK;
}

RawInflater::Status RawInflater::Run(const uint8_t* in, uint32_t inSize, std::ptrdiff_t* used,
                                     uint8_t* out, uint32_t outSize, size_t* produced) {
  inflate_state& s = state_->stream;
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = inSize;
  s.next_out = out;
  s.avail_out = outSize;
  const int ret = isal_inflate(&s);
  *used = s.next_in - in;
  *produced = static_cast<size_t>(s.next_out - out);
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
  // The state holds no pointer into itself: a copy of its bytes is whole.
  if (state_->saved == nullptr) state_->saved.reset(new (std::nothrow) inflate_state);
  if (state_->saved == nullptr) return false;
  std::memcpy(state_->saved.get(), &state_->stream, sizeof(inflate_state));
  return true;
}

void RawInflater::Restore() {
  std::memcpy(&state_->stream, state_->saved.get(), sizeof(inflate_state));
}

size_t RawInflater::HeldAtEnd() const { return 0; }

uint32_t RawInflater::crc() const { return state_->stream.crc; }

uint32_t RawInflater::Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  // Its length is 64-bit; zlib's would take 4 GiB steps.
  return crc32_gzip_refl(crc, data, size);
}
