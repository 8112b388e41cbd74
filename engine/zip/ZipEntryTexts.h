// The column texts of one ZIP entry as the explorer and the wizard show them.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveRecords.h"
#include "ZipKit.h"

std::string ZipMethodText(uint16_t method);
// "%d.%d%%" of a per mille value.
std::string ZipRatioText(int perMille);
std::string ZipCrcText(uint32_t crc);  // "0x%08X"
std::string ZipAttributeText(uint32_t attributes);
std::string ZipEncryptionText(uint32_t attributes, uint8_t algorithm, uint8_t strength);
// ratioPerMille: packed per mille of unpacked, already capped at 1000. The entry's
// name and date text move into the item.
ArchiveItem MakeZipArchiveItem(ZipEntryInfo&& entry, int index, int ratioPerMille);
