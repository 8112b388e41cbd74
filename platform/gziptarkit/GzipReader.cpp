/*
 * Reads gzip files member by member. Ensure keeps a window of the file in `in_` and holds back a
 * few consumed bytes the inflater may return. ReadHeader parses and checks each member header, and
 * InflateMember decodes the data into `out_` or into buffers borrowed from OutputBuffers, hands
 * each chunk to the sink and checks the trailer. ReadMembers loops over concatenated members; for
 * a long member PieceSizeFor first probes its start to choose parallel decoding, and
 * InflateMemberParallel retries any failure serially.
 */
#include "GzipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "DiskWalk.h"
#include "LittleEndian.h"
#include "ParallelInflater.h"
#include "GzipTarKit.h"
#include "ResultCodes.h"
#include "WholeBytes.h"

namespace gtkit {
namespace {

// Buffers that stay in a core's cache, and fresh pages are few (touching one
// costs more than its bytes).
constexpr size_t kBufferSize = 256 * 1024;
// This is the size asked of OutputBuffers; Acquire may grant another.
constexpr size_t kOutputSize = 256 * 1024;
constexpr size_t kMaxNameSize = 4096;

enum GzipFlags : uint8_t {
  kFlagHeaderCrc = 0x02,
  kFlagExtra = 0x04,
  kFlagName = 0x08,
  kFlagComment = 0x10,
  kFlagsReserved = 0xE0,
};

// Not zeroed: every byte is written before it is read.
std::unique_ptr<uint8_t[]> Bytes(size_t size) { return std::unique_ptr<uint8_t[]>(new uint8_t[size]); }

}  // namespace

GzipReader::GzipReader() : in_(Bytes(kBufferSize)) {}

GzipReader::~GzipReader() {
  if (fd_ >= 0) close(fd_);
}

int GzipReader::Open(const std::string& path) {
  const int rc = OpenArchiveFile(path, &fd_, &fileSize_);
  if (rc != AR_OK) return rc;
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return AR_OK;
}

void GzipReader::Rewind() {
  if (fd_ >= 0) lseek(fd_, 0, SEEK_SET);
  // The buffer is emptied too, so the next Ensure reads from the file's start.
  consumed_ = pos_ = end_ = 0;
}

bool GzipReader::Ensure(size_t count) {
  if (end_ - pos_ >= count) return true;
  if (fd_ < 0) return false;
  // The inflater may hand back a few bytes it had read ahead.
  const size_t keep = std::min(pos_, RawInflater::kRewind);
  std::memmove(in_.get(), in_.get() + pos_ - keep, end_ - pos_ + keep);
  end_ -= pos_ - keep;
  pos_ = keep;
  while (end_ - pos_ < count) {
    const ssize_t n = whole_bytes::ReadOnce(fd_, in_.get() + end_, kBufferSize - end_);
    // End of file and a read error both give false, which ReadHeader and InflateMember report as a
    // truncated member.
    if (n <= 0) return false;
    end_ += static_cast<size_t>(n);
    consumed_ += static_cast<uint64_t>(n);
  }
  return true;
}

int GzipReader::Byte() { return Ensure(1) ? in_[pos_++] : -1; }

int GzipReader::ReadHeader(GzipHeader& header, bool keepComment) {
  header = GzipHeader();
  uint8_t fixed[10];
  // Every header byte from the first is added, for the optional header CRC checked at the end.
  uLong crc = crc32(0, nullptr, 0);
  for (uint8_t& b : fixed) {
    const int c = Byte();
    if (c < 0) return AR_UNEXPECTED_EOF;
    b = static_cast<uint8_t>(c);
  }
  if (fixed[0] != 0x1f || fixed[1] != 0x8b) return AR_BAD_STRUCTURE;
  header.method = fixed[2];
  header.flags = fixed[3];
  // Only Deflate is accepted, and any reserved flag bit rejects the header.
  if (header.method != Z_DEFLATED || (header.flags & kFlagsReserved)) return AR_BAD_STRUCTURE;
  header.mtime = GetLe32(fixed + 4);
  crc = crc32(crc, fixed, sizeof fixed);

  auto next = [&](int* c) {
    *c = Byte();
    if (*c < 0) return false;
    const Bytef b = static_cast<Bytef>(*c);
    crc = crc32(crc, &b, 1);
    return true;
  };
  int c = 0;
  if (header.flags & kFlagExtra) {
    int lo = 0, hi = 0;
    if (!next(&lo) || !next(&hi)) return AR_UNEXPECTED_EOF;
    // The extra field's length is little-endian, up to 65535 bytes; those bytes are skipped but
    // still enter the CRC.
    for (int left = lo | (hi << 8); left > 0; --left)
      if (!next(&c)) return AR_UNEXPECTED_EOF;
  }
  if (header.flags & kFlagName) {
    while (true) {
      if (!next(&c)) return AR_UNEXPECTED_EOF;
      if (c == 0) break;
      // A name longer than kMaxNameSize is read to its end and then cleared, never truncated.
      if (header.name.size() < kMaxNameSize)
        header.name += static_cast<char>(c);
      else
        header.nameTooLong = true;
    }
    if (header.nameTooLong) header.name.clear();
  }
  if (header.flags & kFlagComment) {
    while (true) {
      if (!next(&c)) return AR_UNEXPECTED_EOF;
      if (c == 0) break;
      ++header.commentSize;
      // `commentSize` counts every byte, even when none are kept; a comment of kMaxCommentSize
      // bytes or more ends up empty, because it is cleared once the count reaches the limit.
      if (keepComment && header.commentSize < kMaxCommentSize)
        header.comment += static_cast<char>(c);
    }
    if (header.commentSize >= kMaxCommentSize) header.comment.clear();
  }
  if (header.flags & kFlagHeaderCrc) {
    const int lo = Byte(), hi = Byte();
    if (lo < 0 || hi < 0) return AR_UNEXPECTED_EOF;
    // The stored value is the low 16 bits of the CRC over all header bytes before it.
    if (static_cast<uLong>(lo | (hi << 8)) != (crc & 0xffff)) return AR_BAD_CRC;
  }
  return AR_OK;
}

bool GzipReader::ReadTrailer(uint32_t* crc, uint32_t* size) {
  // 18 is the 10 fixed header bytes plus the 8 trailer bytes; only the last member's trailer is
  // read.
  if (fd_ < 0 || fileSize_ < 18) return false;
  uint8_t tail[8];
  if (pread(fd_, tail, sizeof tail, static_cast<off_t>(fileSize_ - 8)) != 8) return false;
  *crc = GetLe32(tail);
  *size = GetLe32(tail + 4);
  return true;
}

int GzipReader::InflateMember(RawInflater& inflater,
                              const std::function<int(const uint8_t*, size_t)>& sink,
                              OutputBuffers* buffers) {
  inflater.Reset();
  uint64_t size = 0;
  // The buffer decoded into: our own, or one taken from `buffers` until it
  // has been handed to the sink.
  struct Output {
    OutputBuffers* buffers;
    uint8_t* own;
    uint8_t* taken = nullptr;
    size_t takenSize = 0;
    // Each return from InflateMember, failures included, gives a taken buffer back.
    ~Output() { Hand(); }
    uint8_t* Get(size_t* size) {
      if (buffers == nullptr) {
        *size = kOutputSize;
        return own;
      }
      if (taken == nullptr) {
        takenSize = kOutputSize;
        taken = buffers->Acquire(&takenSize);
      }
      *size = takenSize;
      return taken;
    }
    void Hand() {
      if (taken != nullptr) buffers->Release(taken);
      taken = nullptr;
    }
  } output{buffers, out_.get()};
  while (true) {
    // A full output buffer may leave output to make from input already taken.
    const bool atEnd = pos_ == end_ && !Ensure(1);
    std::ptrdiff_t used = 0;
    size_t produced = 0;
    size_t room = 0;
    uint8_t* out = output.Get(&room);
    const RawInflater::Status status =
        inflater.Step(in_.get() + pos_, end_ - pos_, &used, out, room, &produced);
    // `used` may be negative when the inflater hands back read-ahead bytes; Ensure kept them in
    // front of pos_.
    pos_ = static_cast<size_t>(static_cast<std::ptrdiff_t>(pos_) + used);
    if (produced > 0) {
      size += produced;
      const int rc = sink(out, produced);
      // The buffer is released right after the sink, so the next step acquires again; a sink
      // failure still returns it.
      output.Hand();
      if (rc != AR_OK) return rc;
    }
    if (status == RawInflater::kEnd) break;
    if (status == RawInflater::kNoMemory) return AR_OUT_OF_MEMORY;
    if (status == RawInflater::kBadData) return AR_BAD_STRUCTURE;
    if (atEnd && produced == 0) return AR_UNEXPECTED_EOF;
  }
  const uint32_t crc = inflater.crc();
  uint8_t trailer[8];
  for (uint8_t& b : trailer) {
    const int c = Byte();
    if (c < 0) return AR_UNEXPECTED_EOF;
    b = static_cast<uint8_t>(c);
  }
  if (GetLe32(trailer) != crc) return AR_BAD_CRC;
  // The trailer keeps the size modulo 2^32, so a 5 GiB member matches a stored 1 GiB.
  if (GetLe32(trailer + 4) != static_cast<uint32_t>(size)) return AR_BAD_STRUCTURE;
  member_ = {crc, size};
  return AR_OK;
}

bool GzipReader::DataStartsSound(uint64_t outputLimit) {
  if (out_ == nullptr) out_ = Bytes(kOutputSize);
  RawInflater inflater;
  if (!inflater.ready()) return false;
  // This is the probe's own stop code, and reaching the limit counts as sound.
  constexpr int kEnough = -100;
  uint64_t produced = 0;
  const int rc = InflateMember(inflater, [&](const uint8_t*, size_t size) {
    produced += size;
    return produced >= outputLimit ? kEnough : static_cast<int>(AR_OK);
  });
  return rc == AR_OK || rc == kEnough;
}

int GzipReader::WholeContent(uint64_t* size, uint32_t* crc, unsigned* members) {
  Rewind();
  uint64_t total = 0;
  uLong whole = crc32(0, nullptr, 0);
  unsigned count = 0;
  const int rc = ReadMembers([](const uint8_t*, size_t) { return static_cast<int>(AR_OK); },
                             [&](const Member& member) {
                               // The CRCs are joined as if the members' data were one stream:
                               // members of 3 and 5 bytes give the CRC of all 8 bytes.
                               whole = crc32_combine64(whole, member.crc,
                                                       static_cast<z_off64_t>(member.size));
                               total += member.size;
                               ++count;
                             });
  if (rc != AR_OK) return rc;
  *size = total;
  *crc = static_cast<uint32_t>(whole);
  *members = count;
  return AR_OK;
}

bool GzipReader::NextMemberFollows() {
  // Bytes after a trailer that do not start with the gzip ID end the loop with no error.
  return Ensure(2) && in_[pos_] == 0x1f && in_[pos_ + 1] == 0x8b;
}

void GzipReader::SeekTo(uint64_t offset) {
  lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
  consumed_ = offset;
  pos_ = end_ = 0;
}

uint64_t GzipReader::PieceSizeFor(RawInflater& inflater, bool writerBehind) {
  const uint64_t dataStart = position();
  constexpr int kEnough = -100;
  uint64_t made = 0;
  uint64_t pieceSize = 0;
  InflateMember(inflater, [&](const uint8_t*, size_t size) {
    made += size;
    const uint64_t packed = position() - dataStart;
    // Nothing is judged until kJudgedPacked input bytes are read; a member that ends sooner leaves
    // pieceSize at 0, which means serial decoding.
    if (packed < kJudgedPacked) return static_cast<int>(AR_OK);
    if (rawinflate::ParallelWorthFor(packed, made)) pieceSize = rawinflate::ParallelPieceFor(packed, made);
    // A chosen size drops to 0 when ParallelPaysFor rejects it for this kind of writer.
    if (!rawinflate::ParallelPaysFor(pieceSize, writerBehind)) pieceSize = 0;
    return kEnough;
  });
  // The probe's output is discarded, and the member is decoded again from its data start.
  SeekTo(dataStart);
  return pieceSize;
}

int GzipReader::InflateMemberParallel(RawInflater& inflater,
                                      const std::function<int(const uint8_t*, size_t)>& sink,
                                      OutputBuffers* buffers, uint64_t pieceSize) {
  const uint64_t dataStart = position();
  uint64_t at = dataStart;
  // It points at a local only while ParallelInflate runs and is cleared before any return.
  parallelAt_ = &at;
  rawinflate::ParallelResult result;
  const rawinflate::ParallelOutcome outcome =
      rawinflate::ParallelInflate(fd_, dataStart, fileSize_, sink, &at, result,
                                  pieceSize, buffers != nullptr ? buffers->behind() : nullptr,
                                  rawinflate::kParallelPiece, rawinflate::PieceWayFor(pieceSize));
  parallelAt_ = nullptr;
  if (outcome == rawinflate::ParallelOutcome::kStopped) return result.sinkCode;
  if (outcome == rawinflate::ParallelOutcome::kDone) {
    SeekTo(result.end);
    uint8_t trailer[8];
    bool whole = true;
    for (uint8_t& b : trailer) {
      const int c = Byte();
      whole = whole && c >= 0;
      b = static_cast<uint8_t>(c);
    }
    // A short trailer, or one whose CRC or size disagrees, falls through to the serial path below.
    if (whole && GetLe32(trailer) == result.crc &&
        GetLe32(trailer + 4) == static_cast<uint32_t>(result.size)) {
      member_ = {result.crc, result.size};
      return AR_OK;
    }
  }
  // Damaged or unusual data is judged by the serial decoder alone, so it fails
  // the same way; the bytes already handed on are passed over.
  SeekTo(dataStart);
  // Traced: if 300000 bytes were handed on and chunks are 262144 bytes, the first chunk is skipped
  // whole, leaving 37856, and the second is passed on from its 37857th byte.
  uint64_t skip = result.size;
  return InflateMember(inflater, [&](const uint8_t* data, size_t size) {
    if (skip >= size) {
      skip -= size;
      return static_cast<int>(AR_OK);
    }
    data += skip;
    size -= static_cast<size_t>(skip);
    skip = 0;
    return sink(data, size);
  }, buffers);
}

int GzipReader::InflateAll(const std::function<int(const uint8_t*, size_t)>& sink,
                           OutputBuffers* buffers) {
  return ReadMembers(sink, nullptr, buffers);
}

int GzipReader::ReadMembers(const std::function<int(const uint8_t*, size_t)>& sink,
                            const std::function<void(const Member&)>& onMember,
                            OutputBuffers* buffers) {
  if (out_ == nullptr) out_ = Bytes(kOutputSize);
  RawInflater inflater;
  if (!inflater.ready()) return AR_OUT_OF_MEMORY;
  // Parallel decoding pays only for long members: once a member proves short,
  // the rest of the file is read serially.
  const uint64_t minimum = rawinflate::ParallelInflateMinimum();
  bool parallel = minimum != UINT64_MAX;
  int rc = AR_OK;
  do {
    GzipHeader header;
    rc = ReadHeader(header, false);
    if (rc != AR_OK) break;
    const uint64_t dataStart = position();
    uint64_t pieceSize = 0;
    // Parallel decoding is used only while still allowed, when the rest of the file is long enough
    // and the probe picks a piece size.
    if (parallel && fileSize_ - dataStart >= minimum && (pieceSize = PieceSizeFor(inflater, buffers != nullptr && buffers->behind() != nullptr)) > 0) {
      rc = InflateMemberParallel(inflater, sink, buffers, pieceSize);
      // A member whose data proved shorter than the minimum turns parallel decoding off for the
      // rest of the file.
      parallel = position() - dataStart >= minimum;
    } else {
      rc = InflateMember(inflater, sink, buffers);
    }
    if (rc == AR_OK && onMember) onMember(member_);
  } while (rc == AR_OK && NextMemberFollows());
  return rc;
}

}  // namespace gtkit
