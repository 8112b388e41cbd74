#include "ZipArchiveData.h"

#include <zip.h>
#include <zlib.h>

#include <cerrno>

#include "ZipCentralDirectory.h"
#include "ZipDecodingStream.h"
#include "ZipKit.h"
#include "ZipVolumeSet.h"

namespace {

class LibzipEntryStream : public ZipEntryStream {
 public:
  explicit LibzipEntryStream(zip_file_t* file) : file_(file) {}
  ~LibzipEntryStream() override { zip_fclose(file_); }

  int Read(void* buffer, size_t size, size_t* got) override {
    const zip_int64_t n = zip_fread(file_, buffer, size);
    if (n < 0) {
      const zip_error_t* err = zip_file_get_error(file_);
      *got = 0;
      return ZipKitCodeOfLibzipError(zip_error_code_zip(err), zip_error_code_system(err));
    }
    *got = static_cast<size_t>(n);
    return ZK_OK;
  }

 private:
  zip_file_t* file_;
};

bool MethodSupported(uint16_t method) {
  return method == ZIP_CM_STORE || method == ZIP_CM_DEFLATE ||
         (method == ZIP_CM_BZIP2 && zip_compression_method_supported(ZIP_CM_BZIP2, 0));
}

}  // namespace

int ZipKitCodeOfLibzipError(int zipError, int systemError) {
  switch (zipError) {
    case ZIP_ER_OK: return ZK_OK;
    case ZIP_ER_NOENT: return ZK_FILE_NOT_FOUND;
    case ZIP_ER_OPEN: return systemError == ENOENT ? ZK_FILE_NOT_FOUND : ZK_CANNOT_OPEN;
    case ZIP_ER_MEMORY: return ZK_OUT_OF_MEMORY;
    case ZIP_ER_CRC: return ZK_BAD_CRC;
    case ZIP_ER_COMPNOTSUPP: return ZK_UNKNOWN_METHOD;
    case ZIP_ER_ENCRNOTSUPP: return ZK_SKIPPED_ENCRYPTED;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return ZK_BAD_PASSWORD;
    case ZIP_ER_EOF:
    case ZIP_ER_READ: return ZK_UNEXPECTED_EOF;
    case ZIP_ER_WRITE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
      return systemError == ENOSPC || systemError == EDQUOT ? ZK_DISK_FULL : ZK_CANNOT_CREATE;
    case ZIP_ER_CANCELLED: return ZK_APP_CANCELLED;
    default: return ZK_BAD_STRUCTURE;
  }
}

ZipArchiveData::~ZipArchiveData() {
  if (archive_ != nullptr) zip_discard(archive_);
}

int ZipArchiveData::Open(const ZipVolumeSet& volumes, const ZipDirectory& directory) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = CreateJoinedSource(volumes, directory, &error);
  if (source == nullptr) {
    const int rc = ZipKitCodeOfLibzipError(zip_error_code_zip(&error), zip_error_code_system(&error));
    zip_error_fini(&error);
    return rc;
  }
  archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive_ == nullptr) {
    zip_source_free(source);
    const int rc = ZipKitCodeOfLibzipError(zip_error_code_zip(&error), zip_error_code_system(&error));
    zip_error_fini(&error);
    return rc == ZK_FILE_NOT_FOUND ? ZK_CANNOT_OPEN : rc;
  }
  zip_error_fini(&error);
  if (static_cast<size_t>(zip_get_num_entries(archive_, 0)) != directory.entries.size())
    return ZK_BAD_STRUCTURE;
  return ZK_OK;
}

int ZipArchiveData::OpenEntry(size_t index, const ZipCentralEntry& entry,
                              const std::string& password,
                              std::unique_ptr<ZipEntryStream>* stream) {
  if (archive_ == nullptr) return ZK_UNEXPECTED;
  const ZipEntryInfo& info = entry.info;
  if ((info.attributes & ZEA_ENCRYPTED) && info.encryptionAlgorithm != ZEN_TRADITIONAL &&
      info.encryptionAlgorithm != ZEN_WINZIP_AES1 && info.encryptionAlgorithm != ZEN_WINZIP_AES2)
    return ZK_SKIPPED_ENCRYPTED;
  const bool deflate64 = info.method == ZIP_CM_DEFLATE64;
  if (!deflate64 && !MethodSupported(info.method)) return ZK_UNKNOWN_METHOD;
  // AES version 2 entries carry no CRC, which this libzip still checks: their
  // data is decoded here and the AES authentication code vouches for it.
  const bool aes2 = entry.aesVendorVersion == 2;
  if (aes2 && !deflate64 && info.method != ZIP_CM_STORE && info.method != ZIP_CM_DEFLATE)
    return ZK_UNKNOWN_METHOD;
  const bool ownDecoding = deflate64 || aes2;

  const zip_flags_t flags = ownDecoding ? ZIP_FL_COMPRESSED : 0;
  const char* pw = (info.attributes & ZEA_ENCRYPTED) ? password.c_str() : nullptr;
  zip_file_t* file = zip_fopen_index_encrypted(archive_, index, flags, pw);
  if (file == nullptr) {
    const zip_error_t* err = zip_get_error(archive_);
    return ZipKitCodeOfLibzipError(zip_error_code_zip(err), zip_error_code_system(err));
  }
  auto raw = std::make_unique<LibzipEntryStream>(file);
  if (ownDecoding && info.method != ZIP_CM_STORE) {
    *stream = CreateDecodingStream(std::move(raw),
                                   deflate64 ? CreateDeflate64Decoder() : CreateInflateDecoder(),
                                   info.unpackedSize, info.crc, !aes2);
    return *stream ? ZK_OK : ZK_UNKNOWN_METHOD;
  }
  *stream = std::move(raw);
  return ZK_OK;
}
