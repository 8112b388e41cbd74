/*
 * Makes no decoder: every version and dictionary size yields a null pointer.
 */
#include "RarDecoder.h"

std::unique_ptr<RarDecoder> MakeRarDecoder(unsigned version, uint64_t dictionarySize) {
  (void)version;
  (void)dictionarySize;
  return nullptr;
}
