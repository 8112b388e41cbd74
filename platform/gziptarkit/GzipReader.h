// Reads a gzip file (RFC 1952): member headers and the members' data, one member
// after another, with every trailer's CRC-32 and size checked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "RawInflater.h"

namespace rawinflate {
class WriteBehind;
}

namespace gtkit {

struct GzipHeader {
  uint8_t method = 0;
  uint8_t flags = 0;
  uint32_t mtime = 0;
  std::string name;  // FNAME as stored, empty when absent or too long
  bool nameTooLong = false;
  std::string comment;  // FCOMMENT, kept only when asked and shorter than the limit
  uint64_t commentSize = 0;
};

// Buffers a sink may keep after it returns (a writer on a thread of its own):
// the one-thread decoder decodes into one, hands it to the sink and releases
// it; a buffer the sink kept comes back when its keeper is done with it.
class OutputBuffers {
 public:
  virtual ~OutputBuffers() = default;
  // A buffer of at least `*size` bytes; waits for one to come back.
  virtual uint8_t* Acquire(size_t* size) = 0;
  virtual void Release(uint8_t* buffer) = 0;
  // Where every core's decoding may lend its bytes to be written behind.
  virtual rawinflate::WriteBehind* behind() { return nullptr; }
};

class GzipReader {
 public:
  GzipReader();
  ~GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  // AR_OK or AR_CANNOT_OPEN_ARCHIVE.
  int Open(const std::string& path);
  // Goes back to the start of the file, to read it again from its first member.
  void Rewind();
  uint64_t fileSize() const { return fileSize_; }
  // Bytes of the file consumed so far.
  uint64_t position() const {
    return parallelAt_ != nullptr ? *parallelAt_ : consumed_ - (end_ - pos_);
  }

  // Reads the header of the member at the current position.
  // AR_OK, AR_BAD_STRUCTURE (not a gzip header: wrong magic, a method other than
  // Deflate, reserved flags set), AR_UNEXPECTED_EOF, AR_BAD_CRC (header CRC).
  int ReadHeader(GzipHeader& header, bool keepComment);

  // After ReadHeader: true when the member's data starts as sound Deflate data
  // (its first `outputLimit` bytes, or all of it with a matching trailer).
  bool DataStartsSound(uint64_t outputLimit);

  // The last 8 bytes of the file: the last member's CRC-32 and size.
  bool ReadTrailer(uint32_t* crc, uint32_t* size);

  // From the first member on, every member inflated (the data dropped): the
  // size and CRC-32 of all members' data as one file, and the member count.
  // AR_OK, or the first failure as InflateAll gives it.
  int WholeContent(uint64_t* size, uint32_t* crc, unsigned* members);

  // Inflates every member from the first one on, handing out the data. `sink`
  // returns AR_OK to go on or a code that ends the run. Trailing zero padding and
  // trailing bytes that are not a gzip member are ignored, as gzip does. With
  // `buffers`, the one-thread decoder decodes into them, for a sink that keeps
  // the data it is given.
  int InflateAll(const std::function<int(const uint8_t* data, size_t size)>& sink,
                 OutputBuffers* buffers = nullptr);

 private:
  // Makes at least `count` bytes available unless the file ends first.
  bool Ensure(size_t count);
  int Byte();  // -1 at the end of the file
  int InflateMember(RawInflater& inflater,
                    const std::function<int(const uint8_t*, size_t)>& sink,
                    OutputBuffers* buffers = nullptr);
  // The packed size of the pieces the member is decoded in (ParallelPieceFor),
  // judged from its first kJudgedPacked bytes; 0 when they are not worth
  // decoding in pieces (ParallelWorthFor), or not on the cores idle now
  // (ParallelPaysFor). Reads from and returns to the member's data start.
  static constexpr uint64_t kJudgedPacked = 512u << 10;
  uint64_t PieceSizeFor(RawInflater& inflater, bool writerBehind);
  // A long member on every core; the same result as InflateMember.
  int InflateMemberParallel(RawInflater& inflater,
                            const std::function<int(const uint8_t*, size_t)>& sink,
                            OutputBuffers* buffers, uint64_t pieceSize);
  void SeekTo(uint64_t offset);
  bool NextMemberFollows();
  // The CRC-32 and size of a member's data, as its trailer holds them.
  struct Member {
    uint32_t crc = 0;
    uint64_t size = 0;
  };
  // InflateAll, telling each member read whole to `onMember` (when set).
  int ReadMembers(const std::function<int(const uint8_t*, size_t)>& sink,
                  const std::function<void(const Member&)>& onMember,
                  OutputBuffers* buffers = nullptr);

  int fd_ = -1;
  uint64_t fileSize_ = 0;
  uint64_t consumed_ = 0;
  std::unique_ptr<uint8_t[]> in_;
  size_t pos_ = 0;
  size_t end_ = 0;
  std::unique_ptr<uint8_t[]> out_;
  const uint64_t* parallelAt_ = nullptr;  // how far the parallel decoding has come
  Member member_;  // the last member read whole
};

}  // namespace gtkit
