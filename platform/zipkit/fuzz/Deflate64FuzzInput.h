// The one entry point of the Deflate64 round-trip fuzz target, shared with the
// test that replays its corpus. Aborts when a round trip does not give back
// the input.
#pragma once

#include <cstdint>
#include <span>

// Compresses `data` (less its first byte, which picks the level and how the
// input is cut into pieces) and decodes the result with our decoder in small
// pieces; the bytes must come back unchanged.
void Deflate64FuzzOneInput(std::span<const uint8_t> data);
