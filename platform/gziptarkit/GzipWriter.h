// Compresses one file into one gzip member with its name, time and comment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ExtractedFile;

namespace gtkit {

struct GzipMemberHeader {
  std::string name;
  std::string comment;
  uint32_t mtime = 0;
};

// Reads `sourceFd` to its end. `progress` gets the bytes read so far and returns
// AR_OK to go on. Result: an ArchiveResult code.
int WriteGzipMember(int sourceFd, const GzipMemberHeader& header, int level, ExtractedFile& out,
                    const std::function<int(uint64_t done)>& progress);

}  // namespace gtkit
