#include "ZipEntryPacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ZipKit.h"

namespace {

constexpr size_t kReadSize = 256 * 1024;
constexpr size_t kSpillPiece = 1 << 20;

int CodeOfErrno(int err) { return err == ENOSPC || err == EDQUOT ? ZK_DISK_FULL : ZK_CANNOT_CREATE; }

}  // namespace

// The compressed bytes of one packed entry, read back from the spill file.
class ZipEntryPacker::Source {
 public:
  Source(int fd, const PackedEntry& entry) : fd_(fd), entry_(entry) { zip_error_init(&error_); }
  ~Source() { zip_error_fini(&error_); }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<Source*>(state)->Handle(data, length, cmd);
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = entry_.size;
        st->comp_size = entry_.packedSize;
        st->crc = entry_.crc;
        st->comp_method = entry_.method;
        st->mtime = entry_.mtime;
        st->encryption_method = ZIP_EM_NONE;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                     ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
        if (attributes == nullptr) return -1;
        // Deflate64 needs version 2.1; bits 1 and 2 tell how hard deflate worked.
        if (entry_.method == ZIP_CM_DEFLATE64) {
          attributes->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED;
          attributes->version_needed = 21;
        }
        attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->general_purpose_bit_mask = 0x0006;
        attributes->general_purpose_bit_flags =
            entry_.level >= 9 ? 2 : entry_.level == 2 ? 4 : entry_.level == 1 ? 6 : 0;
        return sizeof(zip_file_attributes_t);
      }
      case ZIP_SOURCE_OPEN:
        done_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const uint64_t left = entry_.packedSize - done_;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, left));
        if (want == 0) return 0;
        ssize_t n;
        do n = pread(fd_, data, want, static_cast<off_t>(entry_.offset + done_));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
          zip_error_set(&error_, ZIP_ER_READ, errno);
          return -1;
        }
        if (n == 0) {
          zip_error_set(&error_, ZIP_ER_EOF, 0);
          return -1;
        }
        done_ += static_cast<uint64_t>(n);
        return n;
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  int fd_;
  PackedEntry entry_;
  uint64_t done_ = 0;
  zip_error_t error_;
};

ZipEntryPacker::ZipEntryPacker(std::string folder) : folder_(std::move(folder)) {}

ZipEntryPacker::~ZipEntryPacker() {
  if (zlibReady_) deflateEnd(&zlib_);
  if (spillFd_ >= 0) close(spillFd_);
}

int ZipEntryPacker::OpenSpill() {
  if (spillFd_ >= 0) return ZK_OK;
  // Nameless, so nothing is left behind whatever happens to the process.
  spillFd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spillFd_ < 0) {
    std::string name = folder_ + "/.brontal-pack-XXXXXX";
    spillFd_ = mkostemp(name.data(), O_CLOEXEC);
    if (spillFd_ < 0) return CodeOfErrno(errno);
    unlink(name.c_str());
  }
  return ZK_OK;
}

int ZipEntryPacker::FlushSpill() {
  size_t at = 0;
  while (at < pending_.size()) {
    const ssize_t n = pwrite(spillFd_, pending_.data() + at, pending_.size() - at,
                             static_cast<off_t>(spillSize_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CodeOfErrno(n < 0 ? errno : ENOSPC);
    at += static_cast<size_t>(n);
    spillSize_ += static_cast<uint64_t>(n);
  }
  pending_.clear();
  return ZK_OK;
}

int ZipEntryPacker::Spill(const uint8_t* data, size_t size) {
  pending_.insert(pending_.end(), data, data + size);
  return pending_.size() >= kSpillPiece ? FlushSpill() : ZK_OK;
}

int ZipEntryPacker::Pack(const std::string& path, uint64_t size, time_t mtime, bool deflate64,
                         int level, PackProgress progress, void* userData, PackedEntry* entry) {
  *entry = PackedEntry();
  entry->mtime = mtime;
  entry->level = level;
  if (int rc = OpenSpill(); rc != ZK_OK) return rc;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? ZK_FILE_NOT_FOUND : ZK_CANNOT_OPEN;

  if (deflate64) {
    if (deflate64_ == nullptr) deflate64_ = std::make_unique<Deflate64Encoder>(level);
    else deflate64_->Reset(level);
  } else if (!zlibReady_) {
    if (deflateInit2(&zlib_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      close(fd);
      return ZK_OUT_OF_MEMORY;
    }
    zlibReady_ = true;
  } else {
    deflateReset(&zlib_);
    deflateParams(&zlib_, level, Z_DEFAULT_STRATEGY);
  }

  const uint64_t start = spillSize_ + pending_.size();
  input_.resize(kReadSize);
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t done = 0;
  int rc = ZK_OK;
  for (bool last = false; !last && rc == ZK_OK;) {
    ssize_t n;
    do n = read(fd, input_.data(), static_cast<size_t>(std::min<uint64_t>(kReadSize, size - done)));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      rc = ZK_CANNOT_OPEN;
      break;
    }
    done += static_cast<uint64_t>(n);
    last = n == 0 || done == size;
    crc = static_cast<uint32_t>(crc32(crc, input_.data(), static_cast<uInt>(n)));
    packed_.clear();
    if (deflate64) {
      deflate64_->Compress({input_.data(), static_cast<size_t>(n)}, last, &packed_);
    } else {
      zlib_.next_in = input_.data();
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
    if (rc == ZK_OK && progress != nullptr && !progress(done, userData)) rc = ZK_APP_CANCELLED;
  }
  close(fd);
  const uint64_t packedSize = spillSize_ + pending_.size() - start;
  if (rc != ZK_OK || packedSize >= done) {
    // Not smaller: the entry is stored and its packed bytes are dropped.
    if (start >= spillSize_) {
      pending_.resize(static_cast<size_t>(start - spillSize_));
    } else {
      pending_.clear();
      spillSize_ = start;
      if (ftruncate(spillFd_, static_cast<off_t>(start)) != 0 && rc == ZK_OK) rc = CodeOfErrno(errno);
    }
    if (deflate64 && rc != ZK_OK) deflate64_.reset();  // left mid-stream
    return rc;
  }
  entry->method = deflate64 ? ZIP_CM_DEFLATE64 : ZIP_CM_DEFLATE;
  entry->offset = start;
  entry->packedSize = packedSize;
  entry->size = done;
  entry->crc = crc;
  return ZK_OK;
}

zip_source_t* ZipEntryPacker::CreateSource(const PackedEntry& entry, zip_error_t* error) {
  // Everything packed is on disk before libzip reads any of it.
  if (FlushSpill() != ZK_OK) {
    zip_error_set(error, ZIP_ER_WRITE, errno);
    return nullptr;
  }
  sources_.push_back(std::make_unique<Source>(spillFd_, entry));
  return zip_source_function_create(&Source::Callback, sources_.back().get(), error);
}
