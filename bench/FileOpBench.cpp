// The explorer's copy and move of an archive file, without a display, for
// bench/file-op-bench.sh:  file-op-bench copy|move SOURCE TARGET
#include <cstdio>
#include <string>

#include "ArchiveFileOperations.h"
#include "TimedStop.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: file-op-bench copy|move SOURCE TARGET\n");
    return 2;
  }
  const std::string verb = argv[1];
  if (verb != "copy" && verb != "move") {
    std::fprintf(stderr, "unknown operation '%s'\n", argv[1]);
    return 2;
  }
  const TimedStop stop;
  const auto progress = [&stop](uint64_t, uint64_t) { return !stop.pressed(); };
  const FileOperationResult result = verb == "copy" ? archive_file::CopyFile(argv[2], argv[3], progress)
                                                    : archive_file::MoveFile(argv[2], argv[3], progress);
  stop.Report();
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.reason.c_str());
    return 1;
  }
  return 0;
}
