// libFuzzer target for the ARJ header walk and decoder.
#include <cstddef>
#include <cstdint>

#include "ArjFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArjFuzzOneInput({data, size});
  return 0;
}
