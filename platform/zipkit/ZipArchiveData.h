// Entry data of an archive, read by our own code: the local header is stepped
// over, the stored bytes are decrypted and decoded, and size and CRC are checked.
// A split set is read as its volumes joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ZipVolumeSet;
struct ZipCentralEntry;

class ZipEntryStream {
 public:
  virtual ~ZipEntryStream() = default;
  // got = 0 at the end of the data; kit codes.
  virtual int Read(void* buffer, size_t size, size_t* got) = 0;
};

class ZipArchiveData {
 public:
  explicit ZipArchiveData(const ZipVolumeSet& volumes) : volumes_(volumes) {}

  // Kit codes: ZK_BAD_PASSWORD for a wrong password, ZK_UNKNOWN_METHOD and
  // ZK_SKIPPED_ENCRYPTED for what is not read here.
  int OpenEntry(const ZipCentralEntry& entry, const std::string& password,
                std::unique_ptr<ZipEntryStream>* stream) const;

 private:
  const ZipVolumeSet& volumes_;
};

// Kit code of a libzip error.
int ZipKitCodeOfLibzipError(int zipError, int systemError);
