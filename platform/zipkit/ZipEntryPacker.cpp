#include "ZipEntryPacker.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ChangeWhileRead.h"
#include "WholeBytes.h"
#include "ZipEntryEncryption.h"
#include "ZipKit.h"
#include "ZipNamelessFile.h"

namespace {

constexpr size_t kReadSize = 256 * 1024;
constexpr size_t kSpillPiece = 1 << 20;
constexpr uint64_t kWholeFileLimit = 2 << 20;  // input and output: 4 MB of a worker's 16
// How much of a file's start (and end) shows how well it packs.
constexpr size_t kProbeSize = 64 * 1024;

int CodeOfErrno(int err) { return ZipKitCodeOfWriteError(err); }

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  return libdeflate_crc32(crc, data, size);
}

// libdeflate's scale runs to 12, its levels from 10 on parsing for the
// smallest output. Files up to 2 MB are spread over every core and take that
// from the middle levels on. Level 5 takes the parse where archives of
// translations, libraries and documentation need it to come out as small as an
// optimal parser's middle level makes them: on tables and machine code (zero
// bytes fill an eighth of the start) that the fastest level packs to more than
// 30 %, which it makes 3 to 5 % smaller than a lazy search does. Other
// data takes a lazy search, a little further where it packs poorly (many
// different words): the parse would gain as much there only for its time again,
// and the deeper lazy levels gain much less for as much. Text up to 4 KB takes
// the parse all the same: it costs little there and gains most (6 to 7 %).
// Data the fastest level does not shrink by a tenth at its start and at its
// end (compressed already) is stored without trying.
struct WholeFileLevels {
  int smallText;
  int packsWellText;
  int packsWellBinary;  // and tables that pack well
  int packsPoorly;
  int tablesPackingPoorly;
};
WholeFileLevels WholeFileLevelsFor(int level) {
  static constexpr WholeFileLevels kLevels[] = {
      {0, 0, 0, 0, 0},      {1, 1, 1, 1, 1},      {2, 2, 2, 2, 2},      {3, 3, 3, 3, 3},
      {6, 6, 6, 6, 6},      {10, 6, 7, 7, 10},    {10, 10, 10, 10, 10}, {11, 11, 11, 11, 11},
      {12, 12, 12, 12, 12}, {12, 12, 12, 12, 12}};
  return kLevels[std::clamp(level, 1, 9)];
}
constexpr size_t kSmallText = 4 * 1024;
// Packed at level 1, in hundredths of the probe: above these it packs poorly.
constexpr size_t kTextPacksPoorly = 36;
constexpr size_t kBinaryPacksPoorly = 33;
constexpr size_t kTablesPackPoorly = 30;
constexpr size_t kPacksNot = 90;

// Zero bytes among the first 4 KB: none in text.
constexpr size_t kSniffSize = 4096;
size_t ZeroBytesAtStart(const uint8_t* data, size_t size) {
  return static_cast<size_t>(std::count(data, data + std::min(size, kSniffSize), uint8_t{0}));
}

// Pieces of a large file stay below the parsing levels, whose gain is not
// worth their time there; 7 gains much on 5 for little.
int PieceLevel(int level) {
  static constexpr int kPieceLevels[] = {0, 1, 2, 3, 4, 7, 7, 7, 8, 9};
  return kPieceLevels[std::clamp(level, 1, 9)];
}

// `size` bytes of `buffer`, which only grows: sized up and down from file to
// file, it would be zeroed again each time it grew.
uint8_t* Room(std::vector<uint8_t>& buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

}  // namespace

ZipEntryPacker::ZipEntryPacker(std::string folder) : folder_(std::move(folder)) {}

// Each worker keeps the compressors it made: allocating one per file costs
// more than packing a small file.
libdeflate_compressor* ZipEntryPacker::Compressor(int libdeflateLevel) {
  libdeflate_compressor*& compressor = compressors_[static_cast<size_t>(libdeflateLevel)];
  if (compressor == nullptr) compressor = libdeflate_alloc_compressor(libdeflateLevel);
  return compressor;
}

ZipEntryPacker::~ZipEntryPacker() {
  if (zlibReady_) deflateEnd(&zlib_);
  for (libdeflate_compressor* compressor : compressors_)
    if (compressor != nullptr) libdeflate_free_compressor(compressor);
  if (spillFd_ >= 0) close(spillFd_);
}

void ZipEntryPacker::LetGoOfWorkingMemory() {
  if (zlibReady_) deflateEnd(&zlib_);
  zlibReady_ = false;
  for (libdeflate_compressor*& compressor : compressors_) {
    if (compressor != nullptr) libdeflate_free_compressor(compressor);
    compressor = nullptr;
  }
  deflate64_.reset();
  std::vector<uint8_t>().swap(input_);
  std::vector<uint8_t>().swap(packed_);
  if (pending_.empty()) std::vector<uint8_t>().swap(pending_);
}

int ZipEntryPacker::OpenSpill() {
  if (spillFd_ >= 0) return ZK_OK;
  spillFd_ = OpenNamelessFile(folder_, "brontal-pack");
  return spillFd_ >= 0 ? ZK_OK : CodeOfErrno(errno);
}

int ZipEntryPacker::FlushSpill() {
  if (!whole_bytes::WriteAt(spillFd_, pending_.data(), pending_.size(), spillSize_)) return CodeOfErrno(errno);
  spillSize_ += pending_.size();
  pending_.clear();
  return ZK_OK;
}

int ZipEntryPacker::Spill(const uint8_t* data, size_t size) {
  pending_.insert(pending_.end(), data, data + size);
  return pending_.size() >= kSpillPiece ? FlushSpill() : ZK_OK;
}

// The libdeflate level for a whole file at `level`, 0 to store it; where the
// choice depends on the data, samples of it are packed at the fastest level
// into `scratch` to see.
int ZipEntryPacker::WholeFileLevel(int level, const uint8_t* data, size_t size, uint8_t* scratch) {
  const WholeFileLevels levels = WholeFileLevelsFor(level);
  const size_t zeros = ZeroBytesAtStart(data, size);
  const bool binary = zeros > 0;
  // An eighth of zero bytes: tables or machine code, never packed data.
  const bool tables = zeros * 8 >= kSniffSize;
  const bool smallText = !binary && size <= kSmallText;
  const int packsWell = smallText ? levels.smallText : binary ? levels.packsWellBinary : levels.packsWellText;
  const int packsPoorly = smallText ? levels.smallText : tables ? levels.tablesPackingPoorly : levels.packsPoorly;
  // Levels that take every file alike store nothing untried.
  const bool oneLevel = levels.smallText == levels.packsWellText &&
                        levels.packsWellText == levels.packsWellBinary &&
                        levels.packsWellBinary == levels.packsPoorly &&
                        levels.packsPoorly == levels.tablesPackingPoorly;
  if (size < 2 || oneLevel || (tables && packsWell == packsPoorly)) return packsWell;
  libdeflate_compressor* fastest = Compressor(1);
  if (fastest == nullptr) return packsWell;
  // Hundredths of `length` bytes at `at` that remain once packed.
  const auto share = [&](size_t at, size_t length) {
    const size_t packed = libdeflate_deflate_compress(fastest, data + at, length, scratch,
                                                      libdeflate_deflate_compress_bound(nullptr, length));
    return packed * 100 / length;
  };
  const size_t probe = std::min(size, kProbeSize);
  const size_t start = share(0, probe);
  if (start > kPacksNot && (size <= probe || share(size - probe, probe) > kPacksNot)) return 0;
  const size_t poorly = tables ? kTablesPackPoorly : binary ? kBinaryPacksPoorly : kTextPacksPoorly;
  return start > poorly ? packsPoorly : packsWell;
}

// A file up to 2 MB is compressed in one call, which libdeflate does faster
// and smaller than zlib; larger files and Deflate64 stream.
int ZipEntryPacker::CompressWhole(int fd, uint64_t size, int level, PackProgress progress,
                                  void* userData, uint64_t* done, uint32_t* crc) {
  const size_t want = static_cast<size_t>(size);
  uint8_t* input = Room(input_, want);
  ssize_t n = 0;
  for (size_t at = 0; at < want;) {
    const ssize_t got = whole_bytes::Read(fd, input + at, std::min(kReadSize * 16, want - at));
    if (got < 0) return ZipKitCodeOfOpenError(errno);
    at += static_cast<size_t>(got);
    n = static_cast<ssize_t>(at);
    if (got == 0) break;
    // Progress while reading lets a stop reach a large file early.
    if (at < want && progress != nullptr && !progress(at, userData)) return ZK_APP_CANCELLED;
  }
  *done = static_cast<uint64_t>(n);
  *crc = Crc32(0, input, static_cast<size_t>(n));
  // Only a smaller result is kept: one byte less room than the file.
  const size_t room = n > 0 ? static_cast<size_t>(n) - 1 : 0;
  uint8_t* packed = Room(packed_, std::max(room, libdeflate_deflate_compress_bound(nullptr, kProbeSize)));
  const int libdeflateLevel = WholeFileLevel(level, input, static_cast<size_t>(n), packed);
  libdeflate_compressor* compressor = libdeflateLevel > 0 ? Compressor(libdeflateLevel) : nullptr;
  if (libdeflateLevel > 0 && compressor == nullptr) return ZK_OUT_OF_MEMORY;
  const size_t packedSize =
      n > 1 && compressor != nullptr ? libdeflate_deflate_compress(compressor, input, static_cast<size_t>(n), packed, room) : 0;
  notSmaller_ = packedSize == 0;
  int rc = notSmaller_ ? ZK_OK : Spill(packed, packedSize);
  if (rc == ZK_OK && progress != nullptr && !progress(*done, userData)) rc = ZK_APP_CANCELLED;
  return rc;
}

int ZipEntryPacker::Compress(int fd, uint64_t size, const PackSettings& settings, PackProgress progress,
                             void* userData, uint64_t* done, uint32_t* crc) {
  if (!settings.deflate64 && size <= kWholeFileLimit)
    return CompressWhole(fd, size, settings.level, progress, userData, done, crc);
  if (settings.deflate64) {
    if (deflate64_ == nullptr) deflate64_ = std::make_unique<Deflate64Encoder>(settings.level);
    else deflate64_->Reset(settings.level);
  } else if (!zlibReady_) {
    if (deflateInit2(&zlib_, settings.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return ZK_OUT_OF_MEMORY;
    zlibReady_ = true;
  } else {
    deflateReset(&zlib_);
    deflateParams(&zlib_, settings.level, Z_DEFAULT_STRATEGY);
  }

  uint8_t* input = Room(input_, kReadSize);
  *crc = 0;
  int rc = ZK_OK;
  for (bool last = false; !last && rc == ZK_OK;) {
    const ssize_t n = whole_bytes::Read(fd, input, static_cast<size_t>(std::min<uint64_t>(kReadSize, size - *done)));
    if (n < 0) {
      rc = ZipKitCodeOfOpenError(errno);
      break;
    }
    *done += static_cast<uint64_t>(n);
    last = n == 0 || *done == size;
    *crc = Crc32(*crc, input, static_cast<size_t>(n));
    packed_.clear();
    if (settings.deflate64) {
      deflate64_->Compress({input, static_cast<size_t>(n)}, last, &packed_);
    } else {
      zlib_.next_in = input;
      zlib_.avail_in = static_cast<uInt>(n);
      int z;
      do {
        const size_t at = packed_.size();
        packed_.resize(at + kReadSize);
        zlib_.next_out = packed_.data() + at;
        zlib_.avail_out = static_cast<uInt>(kReadSize);
        z = deflate(&zlib_, last ? Z_FINISH : Z_NO_FLUSH);
        packed_.resize(at + kReadSize - zlib_.avail_out);
      } while (zlib_.avail_out == 0 || (last && z != Z_STREAM_END));
    }
    rc = Spill(packed_.data(), packed_.size());
    if (rc == ZK_OK && progress != nullptr && !progress(*done, userData)) rc = ZK_APP_CANCELLED;
  }
  if (settings.deflate64 && rc != ZK_OK) deflate64_.reset();  // left mid-stream
  return rc;
}

// Forgets everything packed from `from` on.
void ZipEntryPacker::Drop(uint64_t from) {
  if (from >= spillSize_) {
    pending_.resize(static_cast<size_t>(from - spillSize_));
  } else {
    pending_.clear();
    spillSize_ = from;
    // The next entry overwrites what is left past the end.
  }
}

// Calls `change` on the packed bytes in [from, from + size), wherever they lie.
template <class Change>
int ZipEntryPacker::ChangeRange(uint64_t from, uint64_t size, Change change) {
  const uint64_t end = from + size;
  std::vector<uint8_t> piece;
  for (uint64_t at = from; at < std::min(end, spillSize_);) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kReadSize, std::min(end, spillSize_) - at));
    piece.resize(n);
    if (whole_bytes::ReadExactlyAt(spillFd_, piece.data(), n, at) != 0) return ZK_CANNOT_CREATE;
    if (!change(piece.data(), n)) return ZK_UNEXPECTED;
    if (!whole_bytes::WriteAt(spillFd_, piece.data(), n, at)) return CodeOfErrno(errno);
    at += n;
  }
  if (end > spillSize_) {
    const uint64_t at = std::max(from, spillSize_);
    if (!change(pending_.data() + (at - spillSize_), static_cast<size_t>(end - at))) return ZK_UNEXPECTED;
  }
  return ZK_OK;
}

// Fills the header left free before the data, encrypts the data in place and
// appends the trailer.
int ZipEntryPacker::EncryptRange(uint64_t from, uint64_t size, uint32_t crc, const PackSettings& settings) {
  const auto encryptor = ZipEntryEncryptor::Create(settings.encryption, settings.password);
  if (encryptor == nullptr) return ZK_SKIPPED_ENCRYPTED;
  std::vector<uint8_t> header(encryptor->headerSize());
  if (!encryptor->Header(crc, header.data())) return ZK_UNEXPECTED;
  size_t put = 0;
  int rc = ChangeRange(from, header.size(), [&](uint8_t* data, size_t n) {
    std::copy_n(header.data() + put, n, data);
    put += n;
    return true;
  });
  if (rc == ZK_OK)
    rc = ChangeRange(from + header.size(), size, [&](uint8_t* data, size_t n) { return encryptor->Encrypt(data, n); });
  std::vector<uint8_t> trailer(encryptor->trailerSize());
  if (rc == ZK_OK && !encryptor->Trailer(trailer.data())) rc = ZK_UNEXPECTED;
  if (rc == ZK_OK) rc = Spill(trailer.data(), trailer.size());
  return rc;
}

int ZipEntryPacker::Pack(const std::string& path, const struct stat& listed, const PackSettings& settings,
                         PackProgress progress, void* userData, PackedEntry* entry) {
  *entry = PackedEntry();
  const auto size = static_cast<uint64_t>(listed.st_size);
  entry->mtime = listed.st_mtime;
  entry->level = settings.level;
  if (int rc = OpenSpill(); rc != ZK_OK) return rc;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return ZipKitCodeOfOpenError(errno);

  const uint64_t start = spillSize_ + pending_.size();
  const size_t headerSize = settings.encryption == ZIP_EM_NONE ? 0
                            : settings.encryption == ZIP_EM_TRAD_PKWARE ? 12
                            : settings.encryption == ZIP_EM_AES_128 ? 10
                            : settings.encryption == ZIP_EM_AES_192 ? 14 : 18;
  pending_.resize(pending_.size() + headerSize);  // filled once the CRC is known
  uint64_t done = 0;
  uint32_t crc = 0;
  notSmaller_ = false;
  int rc = Compress(fd, size, settings, progress, userData, &done, &crc);
  if (rc == ZK_OK) entry->changed = ChangeWhileRead(fd, listed, done);
  close(fd);
  const uint64_t dataStart = start + headerSize;
  const uint64_t packedSize = spillSize_ + pending_.size() - dataStart;
  if (rc != ZK_OK || notSmaller_ || packedSize >= done) {
    // Not smaller: the entry is stored and its packed bytes are dropped.
    Drop(start);
    return rc;
  }
  if (headerSize > 0) {
    rc = EncryptRange(start, packedSize, crc, settings);
    if (rc != ZK_OK) {
      Drop(start);
      return rc;
    }
    entry->encryption = settings.encryption;
  }
  entry->method = settings.deflate64 ? ZIP_CM_DEFLATE64 : ZIP_CM_DEFLATE;
  entry->offset = start;
  entry->packedSize = spillSize_ + pending_.size() - start;
  entry->size = done;
  entry->crc = crc;
  return ZK_OK;
}

bool ZipEntryPacker::PacksInPieces(uint64_t size, const PackSettings& settings) {
  return !settings.deflate64 && settings.encryption == ZIP_EM_NONE && size > kWholeFileLimit;
}

// A piece is its own deflate stream, which libdeflate makes faster and smaller
// than zlib; the joint lets the next piece follow it.
int ZipEntryPacker::PackPiece(const std::string& path, uint64_t from, uint64_t length, bool last, int level,
                              PackedPiece* piece) {
  *piece = PackedPiece();
  if (int rc = OpenSpill(); rc != ZK_OK) return rc;
  libdeflate_compressor* compressor = Compressor(PieceLevel(level));
  if (compressor == nullptr) return ZK_OUT_OF_MEMORY;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return ZipKitCodeOfOpenError(errno);
  const size_t want = static_cast<size_t>(length);
  uint8_t* input = Room(input_, want);
  const ssize_t got = whole_bytes::ReadAt(fd, input, want, from);
  const int readError = errno;
  close(fd);
  if (got < 0) return ZipKitCodeOfOpenError(readError);
  piece->size = static_cast<uint64_t>(got);
  // A file that shrank: its pieces no longer join, the caller packs it anew.
  if (piece->size < length) return ZK_OK;
  piece->crc = Crc32(0, input, want);
  packed_.resize(libdeflate_deflate_compress_bound(compressor, want));
  packed_.resize(libdeflate_deflate_compress(compressor, input, want, packed_.data(), packed_.size()));
  if (packed_.empty() || (!last && !joint_.LeaveOpen(&packed_))) return ZK_UNEXPECTED;
  piece->offset = spillSize_ + pending_.size();
  piece->packedSize = packed_.size();
  return Spill(packed_.data(), packed_.size());
}

void ZipEntryPacker::Discard(uint64_t offset, uint64_t size) {
  // Only room is at stake: a file system without holes keeps the bytes.
  fallocate(spillFd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
            static_cast<off_t>(size));
}
