// The CRC-16 LHA archives carry for member data and level-2 headers
// (polynomial 0xA001, reflected, start 0).
#pragma once

#include <cstddef>
#include <cstdint>

uint16_t LhaCrc16Update(uint16_t crc, const uint8_t* data, size_t size);
