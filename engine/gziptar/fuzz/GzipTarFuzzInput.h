// The one entry point of the GZIP/TAR fuzz target, shared with the test that
// replays the fixtures through it.
#pragma once

#include <cstdint>
#include <span>

// Reads `data` as a tar and as a gzip file, as the listings and tests do: every
// header, every entry's data and every member is read, nothing is written.
// Aborts when a reading breaks a rule of its own.
void GzipTarFuzzOneInput(std::span<const uint8_t> data);
