// The one entry point of the RAR fuzz target, shared with the test that replays
// its corpus. Aborts when the reader or a decoder breaks a rule of its own.
#pragma once

#include <cstdint>
#include <span>

// Walks `data` as a one-volume archive and unpacks every file (with the password
// "password" where one is needed); then decodes `data` as the raw packed stream
// of a decoder chosen by its first byte, whole and in small pieces, which must agree.
void RarFuzzOneInput(std::span<const uint8_t> data);
