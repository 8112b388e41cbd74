// Build tool: writes the setup's payload archive with our zip kit. Files are
// stored at the archive's root with their Unix modes; those named after
// --stored are stored as they are, every other file is deflated.
//   BrontalPayloadWriter OUTPUT [--stored FILE]... FILE...
#include <cstdio>
#include <string>
#include <vector>

#include "ZipKit.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT [--stored FILE]... FILE...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> deflated, stored;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stored" && i + 1 < argc) stored.push_back(argv[++i]);
    else deflated.push_back(arg);
  }
  ZipKit kit;
  bool first = true;
  for (auto* group : {&deflated, &stored}) {
    if (group->empty()) continue;
    ZipRequest request;
    request.function = ZIP_ADD;
    request.zipFile = argv[1];
    request.items = *group;
    request.noDirectoryNames = true;
    request.level = group == &stored ? 0 : 9;
    request.replaceArchive = first;
    first = false;
    const int rc = kit.Run(request);
    if (rc != ZK_OK) {
      std::fprintf(stderr, "%s: cannot write %s (zip kit code %d)\n", argv[0], argv[1], rc);
      return 1;
    }
  }
  return first ? 2 : 0;
}
