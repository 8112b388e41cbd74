// The one entry point of the safe-extraction fuzz target, shared with the test
// that replays its corpus. Aborts when anything the helper made lies outside
// the destination, or a link it made leads out of it.
#pragma once

#include <cstdint>
#include <span>

// Reads `data` as a run of entries (files, folders, symlinks, hard links with
// any bytes as names and targets), has the helper make them in a fresh
// destination, then checks the folders around it and every link inside it.
void SafeExtractFuzzOneInput(std::span<const uint8_t> data);
