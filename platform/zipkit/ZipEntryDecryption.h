// Decryption of an entry's stored bytes: traditional ZIP encryption and WinZip
// AES. Opening checks the password against the entry's header, so a wrong one
// is known before any byte is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZipArchiveData.h"

// The last header byte must decrypt to the CRC's high byte or, as writers that
// do not know the CRC beforehand put there, the DOS time's high byte; else
// ZK_BAD_PASSWORD.
int OpenTraditionalDecryption(std::unique_ptr<ZipEntryStream> raw, const std::string& password,
                              uint32_t crc, uint16_t dosTime, std::unique_ptr<ZipEntryStream>* out);

// `rawSize` counts salt, verifier, data and authentication code; `strength` 1, 2
// or 3 for 128, 192 or 256-bit keys. The authentication code is checked when the
// data has been read to its end: ZK_BAD_CRC when it differs.
int OpenAesDecryption(std::unique_ptr<ZipEntryStream> raw, uint64_t rawSize, int strength,
                      const std::string& password, std::unique_ptr<ZipEntryStream>* out);
