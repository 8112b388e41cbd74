// The one entry point of the ARJ fuzz target, shared with the test that replays
// its corpus. Aborts when the reader or the decoder breaks a rule of its own.
#pragma once

#include <cstdint>
#include <span>

// Walks `data` as an archive and unpacks every entry; then decodes `data` as raw
// packed data of a method and size taken from its first bytes, once in one piece
// and once in small pieces, which must agree.
void ArjFuzzOneInput(std::span<const uint8_t> data);
