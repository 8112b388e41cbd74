// One run of the Deflate fuzz target on one input, shared by the libFuzzer
// program and the test that replays its corpus in the normal build.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 sets the piece size; the rest is a raw Deflate stream, decoded on
// every core and on one thread. Aborts where the bytes handed on are not the
// one-thread decoder's, or that decoder's depend on how its input and output
// are cut, or differ from zlib's.
void FuzzParallelInflateOnce(const uint8_t* data, size_t size);
