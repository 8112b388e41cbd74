// The gzip and tar kit the engine drives. Two halves, each run by one command
// record: the compression half (gzip add, tar add, tar delete) and the extraction
// half (gzip and tar extract and test, information queries). Gzip members are
// read through the raw inflater of platform/deflate and written through zlib; tar
// is listed by our own header walker where it knows every header, rewritten by our
// own writer, and read through libarchive for the rest; every file written lands
// through the safe-extraction helper. Results are ArchiveResult codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gtkit {

// Progress of the current item or of the whole run; a non-zero result stops it.
using StatusCallback = int (*)(const char* text, int percent, int reserved, void* userData);

// An existing target the kit is about to write.
struct FileRecord {
  std::string entryName;
  std::string targetPath;  // the callback may rename the file part in place
  uint64_t entrySize = 0;
  uint64_t targetSize = 0;
  int64_t entryTime = 0;
  int64_t targetTime = 0;
};

// Answers: 5 overwrite this and every further target, 6 overwrite (or write
// under the renamed target path), 7 skip, 2 cancel the run.
using OverwriteCallback = int (*)(FileRecord* record, void* userData);

enum OverwriteAnswer : int {
  kAnswerCancel = 2,
  kAnswerAll = 5,
  kAnswerYes = 6,
  kAnswerSkip = 7,
};

// An entry the run could not create or decode (an ArchiveResult code); the run goes on.
using FailureCallback = void (*)(const char* entryName, int code, void* userData);
// An entry done otherwise than its name asked (written inside the folder under
// a shortened name): `text` says which and where it went.
using WarningCallback = void (*)(const char* text, void* userData);

struct Callbacks {
  StatusCallback itemStatus = nullptr;
  void* itemData = nullptr;
  StatusCallback overallStatus = nullptr;
  void* overallData = nullptr;
  OverwriteCallback overwrite = nullptr;
  void* overwriteData = nullptr;
  FailureCallback itemFailed = nullptr;
  void* itemFailedData = nullptr;
  WarningCallback itemWarning = nullptr;
  void* itemWarningData = nullptr;
};

enum CompressFunction : int {
  kGzipAdd = 1,
  kTarAdd = 2,
  kTarDelete = 3,
};

struct CompressCommand {
  int function = 0;
  std::string archivePath;                 // tar add and delete
  std::vector<std::string> items;          // paths to add; a folder may end in "/*.*"
  std::vector<std::string> relativeNames;  // tar add: the stored names of `items`
  std::string baseFolder;                  // tar add: names relative to it when no list is given
  bool relativePaths = false;              // tar add: store relative names, else full paths
  bool namesOnly = false;                  // tar add: store file names alone, no folders
  std::string outputFolder;                // gzip add: where each file's .gz goes
  std::string fileSpec;                    // tar delete: the entries to remove
  std::vector<std::string> selection;      // tar delete: chosen entries (empty: fileSpec alone)
  bool recurse = true;
  int level = 6;        // gzip add: 0..9
  std::string comment;  // gzip add: stored in every member
  Callbacks callbacks;
};

// A gzip file's first member, as a listing shows it.
struct GzipInfo {
  std::string name;      // the member's file name (safe, one component)
  std::string dateText;  // "MM/DD/YY hh:mm:ss", local time
  int64_t time = 0;      // seconds since 1970
  uint32_t attributes = 0;
  uint64_t size = 0;        // uncompressed size of every member together
  uint64_t packedSize = 0;  // the file's size
  uint16_t method = 0;      // 8 is Deflate
  uint32_t crc = 0;         // CRC-32 of every member's data together
  uint64_t commentSize = 0;
  // The data after the header is no sound Deflate data: the size is unknown (0)
  // and the member cannot be read.
  bool damaged = false;
  // Asked by the caller: read every member for the whole size and CRC (else
  // they are the last trailer's); telling a gzip file needs only the start.
  bool wholeContent = true;
};

struct TarInfo {
  std::string name;      // as stored, a folder ending in "/"
  std::string dateText;  // "MM/DD/YY hh:mm:ss", local time
  int64_t time = 0;
  uint32_t mode = 0;  // file type and permission bits, as a stat's mode
  uint64_t size = 0;
  uint32_t checksum = 0;  // the header block's checksum field
  bool isFolder = false;
};

enum ExtractFunction : int {
  kGzipExtract = 1,       // and test
  kTarExtract = 2,        // and test
  kGzipCommentSize = 8,   // returnedCount := the comment's length
  kGzipComment = 9,       // *comment := the comment text
  kGzipInformation = 10,  // *gzipInfo
  kTarInformation = 11,   // returnedCount := entries; *tarEntries or tarEntry fed when given
};

// One entry of a tar information run as it is read, with how far into the file
// reading stands; `info` is reused for the next entry. A non-zero result stops the run.
using TarEntryCallback = int (*)(const TarInfo& info, int percent, void* userData);

// Comments this long or longer are not read.
constexpr uint64_t kMaxCommentSize = 0x20000;

struct ExtractCommand {
  int function = 0;
  std::string archivePath;
  std::string fileSpec;                // quoted or blank-separated names and wildcards
  std::vector<std::string> selection;  // chosen entries; empty: fileSpec alone decides
  std::string destination;
  bool test = false;
  bool noFolderNames = false;  // write every file directly into the destination
  bool recurse = true;
  GzipInfo* gzipInfo = nullptr;
  std::vector<TarInfo>* tarEntries = nullptr;
  // Past this many entries tarEntries is emptied and the rest only counted.
  size_t tarEntriesAtMost = SIZE_MAX;
  TarEntryCallback tarEntry = nullptr;  // instead of tarEntries: nothing is held
  void* tarEntryData = nullptr;
  std::string* comment = nullptr;
  int64_t returnedCount = 0;  // out
  Callbacks callbacks;
};

int RunCompressCommand(CompressCommand& command);
int RunExtractCommand(ExtractCommand& command);

}  // namespace gtkit
