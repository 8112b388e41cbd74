// One run of each fuzz target on one input, shared by the libFuzzer programs and
// the test that replays the corpus in the normal build.
#pragma once

#include <cstddef>
#include <cstdint>

// The input as a whole help file: directory walk, sections, every object read.
void FuzzChmArchiveOnce(const uint8_t* data, size_t size);
// The input as window bits, an output size and one LZX reset interval.
void FuzzLzxOnce(const uint8_t* data, size_t size);
