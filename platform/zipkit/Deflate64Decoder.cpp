#include "ZipArchiveData.h"

std::unique_ptr<ZipEntryStream> CreateDeflate64Stream(std::unique_ptr<ZipEntryStream> raw,
                                                      uint64_t unpackedSize, uint32_t crc,
                                                      bool checkCrc) {
  (void)raw, (void)unpackedSize, (void)crc, (void)checkCrc;
  return nullptr;
}
