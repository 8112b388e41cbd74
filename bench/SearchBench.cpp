// Runs the search program's folder walk without a display, in the slices the
// window uses, and prints one line per archive found: size, time, path.
//   search-bench FOLDER [--named MASK] [--contains MASK] [--at-least KB]
//                [--at-most KB] [--no-subfolders]
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "FoundZipTexts.h"
#include "ZipSearchWalk.h"

// Turns a folder and options into ZipSearchCriteria, then runs ZipSearchWalk in slices of 20
// milliseconds. Each record found prints as size, modified value, then location joined directly to
// name. The name pattern defaults to *.zip, and a repeated option keeps its last value. An option
// that needs a value but comes last falls through to the unknown-option error with status 2.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: search-bench FOLDER [--named MASK] [--contains MASK] [--at-least KB] "
                 "[--at-most KB] [--no-subfolders]\n");
    return 2;
  }
  ZipSearchCriteria criteria;
  criteria.startFolder = argv[1];
  criteria.namePattern = "*.zip";
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--no-subfolders") {
      criteria.includeSubfolders = false;
    } else if (option == "--named" && hasValue) {
      criteria.namePattern = argv[++i];
    } else if (option == "--contains" && hasValue) {
      criteria.containsPattern = argv[++i];
    } else if ((option == "--at-least" || option == "--at-most") && hasValue) {
      uint64_t bytes = 0;
      // After the pre-increment, argv[i] is the value itself, so the error names the rejected
      // text.
      if (!ParseKilobytes(argv[++i], &bytes)) {
        std::fprintf(stderr, "not a whole number of KB: %s\n", argv[i]);
        return 2;
      }
      (option == "--at-least" ? criteria.minimumBytes : criteria.maximumBytes) = bytes;
    } else {
      std::fprintf(stderr, "unknown option: %s\n", option.c_str());
      return 2;
    }
  }
  ZipSearchWalk walk(criteria);
  std::vector<FoundZipRecord> found;
  ZipSearchWalk::Progress progress;
  // Step fills found with what its slice reached and returns Running while work remains. Clearing
  // found after printing keeps records from printing twice.
  while ((progress = walk.Step(std::chrono::milliseconds(20), &found)) ==
         ZipSearchWalk::Progress::Running) {
    for (const FoundZipRecord& record : found)
      std::printf("%" PRIu64 " %" PRId64 " %s%s\n", record.size, record.modified,
                  record.location.c_str(), record.name.c_str());
    found.clear();
  }
  // The last slice's records come back with the final, non-Running result, so they print after the
  // loop.
  for (const FoundZipRecord& record : found)
    std::printf("%" PRIu64 " %" PRId64 " %s%s\n", record.size, record.modified,
                record.location.c_str(), record.name.c_str());
  return 0;
}
