// The standard filters of RAR 2.9/3.x: the archiver ships each as a small
// program for its virtual machine; we recognise the programs we know by their
// fingerprint and run our own code for them. Any other program is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class Rar3FilterType : uint8_t { Unknown, E8, E8E9, Itanium, Delta, Rgb, Audio };

// The filter a program is, from its bytes (the first is an XOR check of the rest).
Rar3FilterType RecogniseRar3Filter(const uint8_t* code, size_t size);

// Runs a filter over `data` (the block), with its registers; `fileOffset` is
// where the block starts in the file. The result replaces `data`. False when
// the registers are out of bounds for the filter.
bool RunRar3Filter(Rar3FilterType type, const uint32_t registers[7], uint32_t fileOffset,
                   std::vector<uint8_t>* data);

// The largest block a filter may work on.
constexpr uint32_t kRar3MaxFilterBlock = 0x20000;
