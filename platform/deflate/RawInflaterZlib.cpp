// The core over zlib's inflater, for builds without ISA-L.
#include <zlib.h>

#include <new>

#include "RawInflater.h"

// The `open` and `savedOpen` flags record which of the two z_streams zlib has set up, so the
// destructor ends only those.
struct RawInflater::State {
  z_stream stream{};
  uLong crc = 0;
  bool keepCrc = false;
  bool open = false;
  z_stream saved{};
  bool savedOpen = false;
  ~State() {
    if (open) inflateEnd(&stream);
    if (savedOpen) inflateEnd(&saved);
  }
};

// A negative window size makes zlib read raw Deflate with no header or trailer. If the State or
// zlib's setup fails, `state_` is emptied and `ready()` reports false.
RawInflater::RawInflater() : state_(new (std::nothrow) State) {
  if (state_ != nullptr && inflateInit2(&state_->stream, -MAX_WBITS) == Z_OK)
    state_->open = true;
  else
    state_.reset();
  Reset();
}

RawInflater::~RawInflater() = default;

bool RawInflater::ready() const { return state_ != nullptr; }

bool RawInflater::Begin(Crc crc, const uint8_t* history, uint32_t historySize) {
  z_stream& s = state_->stream;
  // `crc32` with no data returns the starting CRC value.
  state_->crc = crc32(0, nullptr, 0);
  state_->keepCrc = crc == Crc::kKeep;
  if (inflateReset(&s) != Z_OK) return false;
  return history == nullptr || historySize == 0 ||
         inflateSetDictionary(&s, history, historySize) == Z_OK;
}

RawInflater::Status RawInflater::Run(const uint8_t* in, uint32_t inSize, std::ptrdiff_t* used,
                                     uint8_t* out, uint32_t outSize, size_t* produced) {
  z_stream& s = state_->stream;
  s.next_in = const_cast<Bytef*>(in);
  s.avail_in = inSize;
  s.next_out = out;
  s.avail_out = outSize;
  const int ret = inflate(&s, Z_NO_FLUSH);
  *used = s.next_in - in;
  *produced = static_cast<size_t>(s.next_out - out);
  if (state_->keepCrc && *produced > 0)
    state_->crc = crc32(state_->crc, out, static_cast<uInt>(*produced));
  if (ret == Z_STREAM_END) return kEnd;
  if (ret == Z_MEM_ERROR) return kNoMemory;
  // `Z_BUF_ERROR` only means no progress was possible in this call, so it maps to kMore, not to
  // bad data.
  if (ret != Z_OK && ret != Z_BUF_ERROR) return kBadData;
  return kMore;
}

void RawInflater::Prime(uint8_t bits, unsigned bitCount) {
  if (bitCount > 0)
    inflatePrime(&state_->stream, static_cast<int>(bitCount), bits & ((1 << bitCount) - 1));
}

// `inflateCopy` copies the window too, so any earlier copy is ended first to free its memory.
bool RawInflater::Save() {
  if (state_->savedOpen) inflateEnd(&state_->saved);
  state_->savedOpen = inflateCopy(&state_->saved, &state_->stream) == Z_OK;
  return state_->savedOpen;
}

// If copying back fails, `open` goes false and the destructor skips ending this stream.
void RawInflater::Restore() {
  inflateEnd(&state_->stream);
  state_->open = inflateCopy(&state_->stream, &state_->saved) == Z_OK;
}

// zlib adds flags of 64 and up to `data_type`; masking leaves the held bit count. For example, 83
// gives 19 bits, which is two whole bytes.
size_t RawInflater::HeldAtEnd() const {
  // Whole bytes zlib pulled into its bit buffer.
  return static_cast<size_t>(state_->stream.data_type & 63) / 8;
}

uint32_t RawInflater::crc() const { return static_cast<uint32_t>(state_->crc); }

uint32_t RawInflater::Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32_z(crc, data, size));
}
