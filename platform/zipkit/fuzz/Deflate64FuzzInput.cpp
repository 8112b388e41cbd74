/*
 * Round-trips one fuzz input through the Deflate64 encoder and our decoder. The first byte chooses
 * the level and both cut sizes; the rest is compressed in pieces and closed with a final empty
 * call. It is then decoded into a buffer one byte longer than the input. Any disagreement ends the
 * process through Fail, so the fuzzer and the corpus replay both see it as a crash.
 */
#include "Deflate64FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Deflate64Encoder.h"
#include "ZipDecodingStream.h"
#include "ZipKit.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "Deflate64 round trip: %s\n", what);
  std::abort();
}

}  // namespace

void Deflate64FuzzOneInput(std::span<const uint8_t> data) {
  if (data.empty()) return;
  const int level = data[0] % 9 + 1;
  // For data[0] = 0x35: the level is 53 % 9 + 1 = 9, the high nibble 3 gives pieces of 8 bytes,
  // and bit 3 is clear, so the decoder is fed 4,096 bytes at a time. A high nibble of 0 means the
  // whole input in one piece.
  const size_t piece = (data[0] >> 4) == 0 ? data.size() : size_t{1} << (data[0] >> 4);
  const std::span<const uint8_t> input = data.subspan(1);

  Deflate64Encoder encoder(level);
  std::vector<uint8_t> packed;
  for (size_t at = 0; at < input.size(); at += piece)
    encoder.Compress(input.subspan(at, std::min(piece, input.size() - at)), false, &packed);
  encoder.Compress({}, true, &packed);

  auto decoder = CreateDeflate64Decoder();
  // The one spare byte lets a decoder that gives back too much be caught by the check below
  // instead of being cut off.
  std::vector<uint8_t> plain(input.size() + 1);
  size_t done = 0;
  bool finished = false;
  const uint8_t* in = packed.data();
  const uint8_t* const end = packed.data() + packed.size();
  const size_t inPiece = (data[0] & 8) != 0 ? 7 : 4096;
  int idle = 0;
  while (!finished) {
    const uint8_t* stop = in + std::min(inPiece, static_cast<size_t>(end - in));
    const uint8_t* before = in;
    size_t produced = 0;
    const int rc = decoder->Decode(&in, stop, plain.data() + done, plain.size() - done, &produced,
                                   &finished);
    if (rc != ZK_OK) Fail("the decoder refused the encoder's output");
    done += produced;
    if (done > input.size()) Fail("more bytes came back than went in");
    // Three calls in a row that take no input and give no output mean the decoder waits for an end
    // block it will never get.
    idle = in == before && produced == 0 ? idle + 1 : 0;
    if (idle > 2) Fail("the stream has no end block");
  }
  if (done != input.size()) Fail("the size differs");
  if (!input.empty() && std::memcmp(plain.data(), input.data(), input.size()) != 0)
    Fail("the bytes differ");
}
