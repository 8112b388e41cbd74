#include "ZipArchiveData.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ParallelInflater.h"
#include "ResultCodes.h"
#include "ZipCentralDirectory.h"
#include "ZipDecodingStream.h"
#include "ZipEntryDecryption.h"
#include "ZipKit.h"
#include "ZipLibraries.h"
#include "ZipParallelDecode.h"
#include "ZipRecordLayouts.h"
#include "ZipVolumeSet.h"

namespace {

constexpr uint16_t kDeflateMethod = 8;
constexpr size_t kLocalWindow = 16 * 1024;

// The stored bytes of one entry.
class RangeStream : public ZipEntryStream {
 public:
  RangeStream(const ZipVolumeSet& volumes, uint64_t start, uint64_t size)
      : volumes_(volumes), pos_(start), left_(size) {}
  int Read(void* buffer, size_t size, size_t* got) override {
    *got = static_cast<size_t>(std::min<uint64_t>(size, left_));
    if (*got == 0) return ZK_OK;
    if (!volumes_.ReadAt(pos_, buffer, *got)) {
      *got = 0;
      return ZipVolumeSet::ReadFailureCode();
    }
    pos_ += *got;
    left_ -= *got;
    return ZK_OK;
  }

 private:
  const ZipVolumeSet& volumes_;
  uint64_t pos_;
  uint64_t left_;
};

// The stored bytes of a small encrypted entry, taken from the read of the bytes
// around its local header: `stored` points at them and keeps the window alive.
class WindowStream : public ZipEntryStream {
 public:
  WindowStream(std::shared_ptr<const uint8_t> stored, size_t size)
      : stored_(std::move(stored)), left_(size) {}
  int Read(void* buffer, size_t size, size_t* got) override {
    *got = std::min(size, left_);
    std::memcpy(buffer, stored_.get() + pos_, *got);
    pos_ += *got;
    left_ -= *got;
    return ZK_OK;
  }

 private:
  std::shared_ptr<const uint8_t> stored_;
  size_t pos_ = 0;
  size_t left_;
};

// A local header that tells another story than the central record is damage (or
// an attempt to show one tool other data than another). Values a writer may leave
// out of the local header (zero, with or without a data descriptor, or ZIP64's
// 0xFFFFFFFF) are not compared.
bool AgreesWithCentral(const ZipLocalHeader& local, const ZipCentralEntry& entry) {
  const ZipEntryInfo& info = entry.info;
  if (local.method != entry.storedMethod) return false;
  const auto agrees = [](uint32_t value, uint64_t central) {
    return value == 0 || value == kZipMarker32 || value == central;
  };
  return agrees(local.crc, info.crc) && agrees(local.packedSize, info.packedSize) &&
         agrees(local.unpackedSize, info.unpackedSize);
}

}  // namespace

int ZipKitCodeOfOpenError(int systemError) { return ReadFailureCode(systemError); }

int ZipKitCodeOfWriteError(int systemError) { return WriteFailureCode(systemError); }

int ZipKitCodeOfLibzipError(int zipError, int systemError) {
  switch (zipError) {
    case ZIP_ER_OK: return ZK_OK;
    case ZIP_ER_NOENT: return ZK_FILE_NOT_FOUND;
    case ZIP_ER_OPEN: return ZipKitCodeOfOpenError(systemError);
    case ZIP_ER_MEMORY: return ZK_OUT_OF_MEMORY;
    case ZIP_ER_CRC: return ZK_BAD_CRC;
    case ZIP_ER_COMPNOTSUPP: return ZK_UNKNOWN_METHOD;
    case ZIP_ER_ENCRNOTSUPP: return ZK_SKIPPED_ENCRYPTED;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return ZK_BAD_PASSWORD;
    case ZIP_ER_EOF: return ZK_UNEXPECTED_EOF;
    // A read the system failed (EIO) is no end of the file.
    case ZIP_ER_READ: return systemError != 0 ? ZipKitCodeOfOpenError(systemError) : ZK_UNEXPECTED_EOF;
    case ZIP_ER_WRITE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE: return ZipKitCodeOfWriteError(systemError);
    case ZIP_ER_CANCELLED: return ZK_APP_CANCELLED;
    default: return ZK_BAD_STRUCTURE;
  }
}

bool ZipArchiveData::InWindow(uint64_t offset, uint64_t size) const {
  return window_ && offset >= windowStart_ && size <= window_->size &&
         offset - windowStart_ <= window_->size - size;
}

bool ZipArchiveData::ReadLocalHeader(uint64_t offset, uint8_t* header) const {
  if (InWindow(offset, kZipLocalSize)) {
    std::memcpy(header, window_->bytes.get() + (offset - windowStart_), kZipLocalSize);
    return true;
  }
  // Streams given out may still read the old window: a new one is made.
  window_.reset();
  const uint64_t total = volumes_.size();
  if (offset > total || total - offset <= kZipLocalSize) return volumes_.ReadAt(offset, header, kZipLocalSize);
  auto window = std::make_shared<Window>();
  window->size = static_cast<size_t>(std::min<uint64_t>(kLocalWindow, total - offset));
  window->bytes.reset(new uint8_t[window->size]);
  if (!volumes_.ReadAt(offset, window->bytes.get(), window->size))
    return volumes_.ReadAt(offset, header, kZipLocalSize);
  window_ = std::move(window);
  windowStart_ = offset;
  std::memcpy(header, window_->bytes.get(), kZipLocalSize);
  return true;
}

void ZipArchiveData::DecodeInParallelAbove(uint64_t unpackedSize) {
  parallelAbove_ = unpackedSize;
  parallelMinimum_ = rawinflate::ParallelInflateMinimum();
}

int ZipArchiveData::OpenEntry(const ZipCentralEntry& entry, const std::string& password,
                              std::unique_ptr<ZipEntryStream>* stream) const {
  ZipEntrySource source;
  const int rc = OpenEntry(entry, password, &source);
  if (rc == ZK_OK) *stream = source.Open();
  return rc;
}

int ZipArchiveData::OpenEntry(const ZipCentralEntry& entry, const std::string& password,
                              ZipEntrySource* source) const {
  const ZipEntryInfo& info = entry.info;
  const bool encrypted = (info.attributes & ZEA_ENCRYPTED) != 0;
  const bool strong = (info.generalFlags & 0x40) != 0;
  const bool aes = ZipEntryNeedsLibcrypto(entry);
  if (encrypted && (strong || (info.encryptionAlgorithm != ZEN_TRADITIONAL && !aes)))
    return ZK_SKIPPED_ENCRYPTED;
  if (!ZipMethodKnown(info.method)) return ZK_UNKNOWN_METHOD;
  if (aes && !LoadZipLibrary(ZipLibrary::Libcrypto)) return ZipLibraryMissingCode(ZipLibrary::Libcrypto, ZK_CANNOT_OPEN);

  // The local header's own name and extra lengths say where the data begins;
  // its other fields are the central record's, which are the ones used.
  uint8_t fixed[kZipLocalSize];
  ZipLocalHeader local;
  if (!ReadLocalHeader(entry.joinedOffset, fixed)) return ZipVolumeSet::ReadFailureCode();
  if (!ReadZipLocalHeader(fixed, &local) || !AgreesWithCentral(local, entry)) return ZK_BAD_STRUCTURE;
  const uint64_t start = entry.joinedOffset + local.Size();
  if (start > volumes_.size() || info.packedSize > volumes_.size() - start) return ZK_UNEXPECTED_EOF;
  ZipMethodSpec spec;
  spec.method = info.method;
  spec.generalFlags = info.generalFlags;
  spec.unpackedSize = info.unpackedSize;
  if (!encrypted) spec.wholeInput = info.packedSize;

  // Bytes in the window are read from there by whoever reads the entry, the
  // window kept alive as long.
  std::unique_ptr<ZipEntryStream> data;
  if (InWindow(start, info.packedSize)) {
    std::shared_ptr<const uint8_t> stored(window_, window_->bytes.get() + (start - windowStart_));
    const auto size = static_cast<size_t>(info.packedSize);
    if (!encrypted) {
      *source = ZipEntrySource(std::move(stored), size, spec, info.crc);
      return ZK_OK;
    }
    data = std::make_unique<WindowStream>(std::move(stored), size);
  } else {
    data = std::make_unique<RangeStream>(volumes_, start, info.packedSize);
  }

  // AES version 2 entries carry no CRC: the authentication code vouches for them.
  bool checkCrc = true;
  if (aes) {
    const int rc = OpenAesDecryption(std::move(data), info.packedSize, info.encryptionStrength,
                                     password, &data);
    if (rc != ZK_OK) return rc;
    checkCrc = entry.aesVendorVersion != 2;
  } else if (encrypted) {
    const int rc = OpenTraditionalDecryption(std::move(data), password, info.crc, info.dosTime, &data);
    if (rc != ZK_OK) return rc;
  }
  *source = ZipEntrySource(CreateDecodingStream(std::move(data), spec, info.crc, checkCrc));
  ZipParallelData parallel;
  if (!encrypted && info.method == kDeflateMethod && info.unpackedSize > parallelAbove_ &&
      ZipWorthDecodingInParallel(info.packedSize, info.unpackedSize, parallelMinimum_) &&
      volumes_.InOneFile(start, info.packedSize, &parallel.fd, &parallel.start)) {
    parallel.end = parallel.start + info.packedSize;
    parallel.unpackedSize = info.unpackedSize;
    parallel.crc = info.crc;
    source->SetParallel(parallel);
  }
  return ZK_OK;
}
