// Hostile payloads through the setup's reader: open, look every name up, read
// every entry to its end. Nothing is written to disk. Shared by the libFuzzer
// program and the test that replays the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void FuzzPayloadArchiveOnce(const uint8_t* data, size_t size);
