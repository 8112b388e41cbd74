// A split set shown to libzip as one archive: the volumes' data joined, then a
// central directory whose offsets count from the joined start, on disk 0.
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ZipArchiveData.h"
#include "ZipCentralDirectory.h"
#include "ZipEndRecords.h"
#include "ZipVolumeSet.h"

namespace {

class JoinedSource {
 public:
  JoinedSource(const ZipVolumeSet& volumes, uint64_t dataEnd, std::vector<uint8_t> tail)
      : volumes_(volumes), dataEnd_(dataEnd), tail_(std::move(tail)) {
    zip_error_init(&error_);
  }
  ~JoinedSource() { zip_error_fini(&error_); }

  // The state belongs to the source once libzip holds it: the FREE command is answered first and
  // then the object deletes itself, so no caller may delete it after zip_source_function_create
  // succeeds.
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* self = static_cast<JoinedSource*>(state);
    const zip_int64_t rc = self->Handle(data, length, cmd);
    if (cmd == ZIP_SOURCE_FREE) delete self;
    return rc;
  }

 private:
  uint64_t size() const { return dataEnd_ + tail_.size(); }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      case ZIP_SOURCE_OPEN:
        pos_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // The count is clamped to what is left, and a position at or past the end reads 0 bytes;
        // with dataEnd_ 100, a 50-byte tail, pos_ 90 and length 30, n is 30: 10 bytes from the
        // volumes, then 20 from the tail.
        const uint64_t n = std::min<uint64_t>(length, size() - std::min(pos_, size()));
        auto* out = static_cast<uint8_t*>(data);
        uint64_t done = 0;
        if (pos_ < dataEnd_) {
          const uint64_t part = std::min<uint64_t>(n, dataEnd_ - pos_);
          if (!volumes_.ReadAt(pos_, out, part)) {
            zip_error_set(&error_, ZIP_ER_READ, 0);
            return -1;
          }
          done = part;
        }
        // The tail's index counts from dataEnd_: in the trace above it is 90 + 10 - 100 = 0.
        if (done < n) std::copy_n(tail_.data() + (pos_ + done - dataEnd_), n - done, out + done);
        pos_ += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t pos = zip_source_seek_compute_offset(pos_, size(), data, length, &error_);
        if (pos < 0) return -1;
        pos_ = static_cast<uint64_t>(pos);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(pos_);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // Held by reference, so the volume set must outlive the source and any archive opened on it.
  const ZipVolumeSet& volumes_;
  uint64_t dataEnd_;
  std::vector<uint8_t> tail_;
  uint64_t pos_ = 0;
  zip_error_t error_;
};

}  // namespace

zip_source_t* CreateJoinedSource(const ZipVolumeSet& volumes, const ZipDirectory& directory,
                                 zip_error_t* error) {
  // One volume needs no rebuilt directory: the file itself is read as the archive.
  if (volumes.diskCount() == 1) return zip_source_file_create(volumes.path().c_str(), 0, -1, error);
  std::vector<uint8_t> tail;
  // Each raw central record is copied and patched to disk 0 and its joined offset; a record the
  // patch refuses fails the whole source as inconsistent.
  for (const auto& entry : directory.entries) {
    const size_t at = tail.size();
    tail.insert(tail.end(), directory.raw.begin() + static_cast<long>(entry.recordOffset),
                directory.raw.begin() + static_cast<long>(entry.recordOffset + entry.recordSize));
    if (!PatchCentralRecord(tail.data() + at, entry.recordSize, 0, entry.joinedOffset)) {
      zip_error_set(error, ZIP_ER_INCONS, 0);
      return nullptr;
    }
  }
  ZipEndValues end;
  end.entriesOnDisk = end.entries = directory.entries.size();
  end.directorySize = tail.size();
  end.directoryOffset = directory.directoryOffset;
  // The end records start right after the joined data and the rebuilt records.
  end.position = directory.directoryOffset + tail.size();
  end.comment = directory.comment;
  AppendEndRecords(end, &tail);
  // The joined data is cut at directoryOffset, so the rebuilt directory sits exactly where its end
  // record says.
  auto* state = new JoinedSource(volumes, directory.directoryOffset, std::move(tail));
  zip_source_t* source = zip_source_function_create(&JoinedSource::Callback, state, error);
  // Without a source, libzip never took the state, so it is freed here.
  if (source == nullptr) delete state;
  return source;
}
