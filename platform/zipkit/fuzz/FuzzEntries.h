// One run of each ZIP fuzz target on one input, shared by the libFuzzer programs
// and the test that replays the corpora in the normal build.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the method (Shrink, Reduce 1-4, Implode with its two flags,
// Deflate64, bzip2), bytes 1-2 the declared size; the rest is the compressed data.
void FuzzZipDecodersOnce(const uint8_t* data, size_t size);

// The input as a whole archive: counted, every entry described, then tested
// with the password "secret".
void FuzzZipArchiveOnce(const uint8_t* data, size_t size);

// Bytes 0-1 the expected size (at most 1 KiB), the rest a raw Deflate stream:
// whatever the small-entry decoder accepts must be exactly what libdeflate makes
// of it. Aborts on a difference.
void FuzzSmallInflateOnce(const uint8_t* data, size_t size);
