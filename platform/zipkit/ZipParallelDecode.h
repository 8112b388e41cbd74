// A big plain Deflate entry decoded on every core. Only what is plainly right
// is decided here; data the parallel decoder cannot follow is left to the
// entry's stream, which then fails it (or not) exactly as it always does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ZipDecodingStream.h"

// Whether an entry of these sizes is worth it: at least `minimum` packed (the
// parallel decoder's), and not barely shrunk (mostly stored blocks, which one
// thread copies at memory speed). Pieces of an entry that shrinks much are
// smaller, so they keep within their room.
bool ZipWorthDecodingInParallel(uint64_t packedSize, uint64_t unpackedSize, uint64_t minimum);

// Hands the entry's bytes in order to `hand` (a kit code; any but ZK_OK ends
// the run with it). True when the entry is decided: `*result` is ZK_OK for an
// entry whole with its size and CRC, else the kit code the stream would give.
// False when the parallel decoder gave up: `*handed` bytes were handed on, all
// exact, and the stream is to pass over them.
bool DecodeZipInParallel(const ZipParallelData& data,
                         const std::function<int(const uint8_t*, size_t)>& hand, int* result,
                         uint64_t* handed);
