// A whole raw deflate stream decoded in one call, built for the tiny entries of
// archives of many small files: each block's tables are only as large as its
// longest code, so a few hundred bytes do not pay for tables made for megabytes.
// It gives up on anything it does not handle plainly (long codes, incomplete
// codes, damage); the caller then decodes by its other road, which reports what
// is wrong.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the data to a stream's end decodes to exactly outSize bytes, written
// to `out`. Nothing is read or written outside the two spans, whatever the input.
bool InflateSmall(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
