// libFuzzer target for the RAR container and decoders.
#include <cstddef>
#include <cstdint>

#include "RarFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RarFuzzOneInput({data, size});
  return 0;
}
