/*
 * libFuzzer's entry point, passing each input unchanged to the shared Deflate fuzz run.
 */
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzParallelInflateOnce(data, size);
  // libFuzzer expects zero here; failures show up as aborts instead.
  return 0;
}
