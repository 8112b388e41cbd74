// One run of the ZIP decoder fuzz target on one input, shared by the libFuzzer
// program and the test that replays the corpus in the normal build.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the method (Shrink, Reduce 1-4, Implode with its two flags,
// Deflate64, bzip2), bytes 1-2 the declared size; the rest is the compressed data.
void FuzzZipDecodersOnce(const uint8_t* data, size_t size);
