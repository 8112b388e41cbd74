/*
 * Compresses a source file into one gzip member with zlib, writing output to `out` as it is
 * produced. The source is read in 256 KiB chunks; a read of 0 bytes switches to Z_FINISH. The
 * first failure from a read, a write or `progress` ends the loop.
 */
#include "GzipWriter.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

#include "ResultCodes.h"
#include "SafeExtract.h"
#include "WholeBytes.h"

namespace gtkit {

int WriteGzipMember(int sourceFd, const GzipMemberHeader& header, int level, ExtractedFile& out,
                    const std::function<int(uint64_t done)>& progress) {
  z_stream stream{};
  // An out-of-range level falls back to zlib's default, which zlib treats as level 6.
  if (level < 0 || level > 9) level = Z_DEFAULT_COMPRESSION;
  // MAX_WBITS + 16 makes zlib write the gzip header and CRC-32/size trailer itself.
  if (deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return AR_OUT_OF_MEMORY;
  // zlib keeps pointers to these until the header is written.
  std::string name = header.name;
  std::string comment = header.comment;
  gz_header gz{};
  gz.time = header.mtime;
  gz.os = 3;  // Unix
  gz.name = reinterpret_cast<Bytef*>(name.data());
  // An empty comment is passed as Z_NULL so no FCOMMENT field is written.
  gz.comment = comment.empty() ? Z_NULL : reinterpret_cast<Bytef*>(comment.data());
  deflateSetHeader(&stream, &gz);

  std::vector<uint8_t> in(256 * 1024), outBuf(256 * 1024);
  uint64_t done = 0;
  int rc = AR_OK;
  bool finished = false;
  while (rc == AR_OK && !finished) {
    const ssize_t n = whole_bytes::ReadOnce(sourceFd, in.data(), in.size());
    if (n < 0) {
      rc = ReadFailureCode(errno);
      break;
    }
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(n);
    const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = outBuf.data();
      stream.avail_out = static_cast<uInt>(outBuf.size());
      const int ret = deflate(&stream, flush);
      if (ret == Z_STREAM_ERROR) {
        rc = AR_UNEXPECTED;
        break;
      }
      const size_t produced = outBuf.size() - stream.avail_out;
      if (produced > 0) rc = out.Write(outBuf.data(), produced);
      if (ret == Z_STREAM_END) finished = true;
    } while (rc == AR_OK && stream.avail_out == 0);
    done += static_cast<uint64_t>(n);
    // Progress is reported only for non-empty reads, so the final Z_FINISH pass adds no report.
    if (rc == AR_OK && n > 0) rc = progress(done);
  }
  // Reached on every path after a successful init, so the stream is always freed.
  deflateEnd(&stream);
  return rc;
}

}  // namespace gtkit
