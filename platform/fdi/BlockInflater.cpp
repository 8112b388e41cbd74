/*
 * Decodes one whole raw Deflate block into a buffer of known size, using the previous block's
 * output as the dictionary. Each Inflate call resets the single decoder kept in State, so calls
 * depend on each other only through the history passed in. Callers check ready() first, because
 * Inflate uses state_ without a null test. In both the ISA-L and the zlib build, success needs
 * three things: the final block reached, the output filled exactly and every input byte consumed.
 */
#include "BlockInflater.h"

#include <zlib.h>

#include <new>

#ifdef BRONTAL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#ifdef BRONTAL_HAVE_ISAL

struct BlockInflater::State {
  inflate_state stream;
};

BlockInflater::BlockInflater() : state_(new (std::nothrow) State) {
  if (state_ != nullptr) isal_inflate_init(&state_->stream);
}

BlockInflater::~BlockInflater() = default;

bool BlockInflater::ready() const { return state_ != nullptr; }

bool BlockInflater::Inflate(const uint8_t* in, size_t inSize, const uint8_t* history,
                            size_t historySize, uint8_t* out, size_t outSize) {
  inflate_state& s = state_->stream;
  // The reset comes first and crc_flag is set after it, so each call decodes raw Deflate with no
  // checksum.
  isal_inflate_reset(&s);
  s.crc_flag = ISAL_DEFLATE;
  if (history != nullptr && historySize > 0 &&
      isal_inflate_set_dict(&s, const_cast<uint8_t*>(history),
                            static_cast<uint32_t>(historySize)) != COMP_OK)
    return false;
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = static_cast<uint32_t>(inSize);
  s.next_out = out;
  s.avail_out = static_cast<uint32_t>(outSize);
  // ISAL_BLOCK_FINISH means the final Deflate block ended; a stream that is cut short stops before
  // that and fails here.
  if (isal_inflate(&s) != ISAL_DECOMP_OK || s.block_state != ISAL_BLOCK_FINISH) return false;
  // Every input byte belongs to the stream: nothing left unread, none read ahead.
  return s.avail_out == 0 && s.avail_in == 0 && s.read_in_length / 8 == 0;
}

#else

struct BlockInflater::State {
  z_stream stream{};
  bool ready = false;
};

BlockInflater::BlockInflater() : state_(new (std::nothrow) State) {
  // Negative window bits select raw Deflate with no zlib header and a 32 KiB window.
  if (state_ != nullptr) state_->ready = inflateInit2(&state_->stream, -MAX_WBITS) == Z_OK;
}

BlockInflater::~BlockInflater() {
  if (state_ != nullptr && state_->ready) inflateEnd(&state_->stream);
}

bool BlockInflater::ready() const { return state_ != nullptr && state_->ready; }

bool BlockInflater::Inflate(const uint8_t* in, size_t inSize, const uint8_t* history,
                            size_t historySize, uint8_t* out, size_t outSize) {
  z_stream& s = state_->stream;
  if (inflateReset(&s) != Z_OK) return false;
  if (history != nullptr && historySize > 0 &&
      inflateSetDictionary(&s, history, static_cast<uInt>(historySize)) != Z_OK)
    return false;
  s.next_in = const_cast<Bytef*>(in);
  s.avail_in = static_cast<uInt>(inSize);
  s.next_out = out;
  s.avail_out = static_cast<uInt>(outSize);
  // Z_FINISH returns Z_STREAM_END only once the final block is decoded. If the output fills first,
  // it stops short of that, so a stream that would make more than outSize bytes fails too.
  return inflate(&s, Z_FINISH) == Z_STREAM_END && s.avail_out == 0 && s.avail_in == 0;
}

#endif
