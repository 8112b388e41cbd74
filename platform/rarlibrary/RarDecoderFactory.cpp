/*
 * Picks the decoder for a file's stored unpack version: 50, 29 or 36, 20 or 26, and 15; the 15
 * decoder takes no dictionary size, and any other version gets null.
 */
#include "Rar15Decoder.h"
#include "Rar20Decoder.h"
#include "Rar3Decoder.h"
#include "Rar5Decoder.h"
#include "RarDecoder.h"

std::unique_ptr<RarDecoder> MakeRarDecoder(unsigned version, uint64_t dictionarySize) {
  if (version == 50) return std::make_unique<Rar5Decoder>(dictionarySize);
  if (version == 29 || version == 36) return std::make_unique<Rar3Decoder>(dictionarySize);
  if (version == 20 || version == 26) return std::make_unique<Rar20Decoder>(dictionarySize);
  if (version == 15) return std::make_unique<Rar15Decoder>();
  return nullptr;
}
