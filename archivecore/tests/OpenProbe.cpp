// One fresh start of the explorer without its window: the profile, the
// install values, the settings and the engine, then the archive named on the
// command line identified and listed as the list view opens it. Exit status 0
// when it opened; otherwise the result code.
#include <cstdio>
#include <string>

#include "ArchiveListing.h"
#include "ArchiveOperationDispatcher.h"
#include "EngineLoader.h"
#include "InstallInfo.h"
#include "ProgramProfile.h"
#include "ProgramSettings.h"
#include "ZipFormatHandler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ENGINE-LIBRARY ARCHIVE\n", argv[0]);
    return 2;
  }
  SetProgramProfile(kExplorerProfileTitle);
  WriteInstallInfo(EngineLoader::ProgramFolder());
  CProgramSettings settings;
  settings.Load();
  EngineLoader engine;
  engine.Load(argv[1]);
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), nullptr, engine.engine());
  ArchiveListing listing;
  const int rc = listing.Open(dispatcher, argv[2], "", nullptr);
  settings.Save();
  if (rc != 0 || listing.entries().empty()) {
    std::fprintf(stderr, "%s: result %d, %zu entries\n", argv[2], rc, listing.entries().size());
    return rc != 0 ? rc : 3;
  }
  return 0;
}
