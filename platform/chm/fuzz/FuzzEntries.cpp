/*
 * Feeds raw fuzz bytes to the help-file reader and to the LZX decoder on its own. The archive
 * target opens the bytes from memory and reads every entry into one reused buffer. The LZX target
 * takes window bits 15 to 21 from byte 0 and an even output size from bytes 1 and 2.
 */
#include "FuzzEntries.h"

#include <span>
#include <vector>

#include "ChmArchive.h"
#include "LzxDecoder.h"

void FuzzChmArchiveOnce(const uint8_t* data, size_t size) {
  ChmArchive archive;
  if (archive.OpenMemory(std::span(data, size)) != 0) return;
  std::vector<uint8_t> out;
  for (const auto& entry : archive.entries()) archive.Read(entry, out);
}

void FuzzLzxOnce(const uint8_t* data, size_t size) {
  if (size < 3) return;
  LzxDecoder decoder;
  if (decoder.Init(15 + data[0] % 7) != LzxDecoder::kOk) return;
  // Up to four frames, so frame ends, carries and window wraps are reached.
  const size_t outputSize = ((data[1] | (data[2] << 8)) * 2) % (4 * LzxDecoder::kFrameSize + 1);
  std::vector<uint8_t> out(outputSize);
  decoder.DecodeInterval(std::span(data + 3, size - 3), out, 0);
}
