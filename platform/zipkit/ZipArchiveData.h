// Entry data of an archive: libzip decrypts, inflates and checks the CRC; a split
// set is shown to libzip as one joined archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct zip;
struct zip_file;
class ZipVolumeSet;
struct ZipDirectory;
struct ZipCentralEntry;

class ZipEntryStream {
 public:
  virtual ~ZipEntryStream() = default;
  // got = 0 at the end of the data; kit codes.
  virtual int Read(void* buffer, size_t size, size_t* got) = 0;
};

class ZipArchiveData {
 public:
  ZipArchiveData() = default;
  ~ZipArchiveData();
  ZipArchiveData(const ZipArchiveData&) = delete;
  ZipArchiveData& operator=(const ZipArchiveData&) = delete;

  int Open(const ZipVolumeSet& volumes, const ZipDirectory& directory);
  int OpenEntry(size_t index, const ZipCentralEntry& entry, const std::string& password,
                std::unique_ptr<ZipEntryStream>* stream);

 private:
  struct zip* archive_ = nullptr;
};

// A libzip source over the archive: the file itself, or for a split set the
// volumes joined with a directory whose offsets count from the joined start.
struct zip_source;
struct zip_error;
struct zip_source* CreateJoinedSource(const ZipVolumeSet& volumes, const ZipDirectory& directory,
                                      struct zip_error* error);

// Kit code of a libzip error.
int ZipKitCodeOfLibzipError(int zipError, int systemError);
