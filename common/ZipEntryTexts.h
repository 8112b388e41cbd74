// The column texts of one ZIP entry as the explorer and the wizard show them.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveRecords.h"
#include "ZipKit.h"

std::string ZipMethodText(uint16_t method);
// Packed per mille of unpacked, capped at 1000; an unpacked size of 0 counts as 1.
int ZipRatioPerMille(uint64_t packed, uint64_t unpacked);
std::string ZipRatioText(uint64_t packed, uint64_t unpacked);
std::string ZipCrcText(uint32_t crc);  // "0x%08X"
std::string ZipAttributeText(uint32_t attributes);
std::string ZipEncryptionText(uint32_t attributes, uint8_t algorithm, uint8_t strength);
ArchiveItem MakeZipArchiveItem(const ZipEntryInfo& entry, int index);
