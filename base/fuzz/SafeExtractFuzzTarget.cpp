// libFuzzer target for the safe-extraction helper alone.
#include <cstddef>
#include <cstdint>

#include "SafeExtractFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SafeExtractFuzzOneInput({data, size});
  return 0;
}
