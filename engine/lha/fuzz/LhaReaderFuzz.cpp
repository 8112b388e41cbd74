// Fuzz entry: any bytes are walked as an LHA archive and every member decoded,
// as listing and testing do. Output per member is capped to keep runs short.
#include <cstddef>
#include <cstdint>
#include <span>

#include "LhaArchiveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LhaMemorySource source(std::span<const uint8_t>(data, size));
  LhaScan scan;
  if (LhaArchiveReader::Scan(source, scan) != 0) return 0;
  constexpr size_t kMaxOutput = 1 << 20;
  for (const LhaMember& member : scan.members) {
    size_t produced = 0;
    LhaArchiveReader::Decode(source, member, [&](const uint8_t*, size_t n) {
      produced += n;
      return produced <= kMaxOutput;
    });
  }
  return 0;
}
