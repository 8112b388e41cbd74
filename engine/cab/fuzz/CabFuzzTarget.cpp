// libFuzzer target for cabinets read through the engine's cabinet handler.
#include <cstddef>
#include <cstdint>

#include "CabFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CabFuzzOneInput({data, size});
  return 0;
}
