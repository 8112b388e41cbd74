/*
 * Hands every libFuzzer input to the shared payload-archive run and ignores how it went.
 */
#include "FuzzPayloadEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPayloadArchiveOnce(data, size);
  return 0;
}
