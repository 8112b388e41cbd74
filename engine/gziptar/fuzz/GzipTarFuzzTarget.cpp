// libFuzzer target for the tar and gzip readings of the gzip/tar kit.
#include <cstddef>
#include <cstdint>

#include "GzipTarFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GzipTarFuzzOneInput({data, size});
  return 0;
}
