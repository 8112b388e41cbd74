// libFuzzer target: every input must survive a Deflate64 round trip.
#include <cstddef>
#include <cstdint>

#include "Deflate64FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Deflate64FuzzOneInput({data, size});
  return 0;
}
