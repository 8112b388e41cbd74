// Encryption of an entry's packed bytes as the archive stores them, done where
// the entry is compressed: traditional ZIP encryption (its check byte is the
// CRC's high byte, so the data must be known first) and WinZip AES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ZipEntryEncryptor {
 public:
  virtual ~ZipEntryEncryptor() = default;
  // `method`: libzip's ZIP_EM_TRAD_PKWARE or ZIP_EM_AES_128/192/256. Null when
  // the method is not one of those, libcrypto cannot be loaded or the system
  // gives no random bytes.
  static std::unique_ptr<ZipEntryEncryptor> Create(uint16_t method, const std::string& password);

  virtual size_t headerSize() const = 0;
  virtual size_t trailerSize() const = 0;
  // In this order: the header, the data in pieces, then the trailer.
  virtual bool Header(uint32_t crc, uint8_t* header) = 0;
  virtual bool Encrypt(uint8_t* data, size_t size) = 0;
  virtual bool Trailer(uint8_t* trailer) = 0;
};
