// drag-out-bench ARCHIVE FOLDER: what a drag of every entry out of the list
// costs from the target's first request to the finished URI list (the
// extraction through the dispatcher, then naming what it wrote). The archive is
// listed first, as the list has it before a drag starts; that is not timed.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "DragOutList.h"
#include "EngineLoader.h"
#include "ZipFormatHandler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: drag-out-bench ARCHIVE FOLDER\n");
    return 2;
  }
  const std::string archive = argv[1], folder = argv[2];
  EngineLoader loader;
  loader.Load(EngineLoader::DefaultLibraryPath());
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), nullptr, loader.engine());
  unsigned count = 0;
  int type = 0;
  std::vector<ArchiveItem> items;
  if (dispatcher.IdentifyArchive(archive, &count, &type, nullptr) != 0 ||
      dispatcher.ListEntries(archive, &items, &count, &type, nullptr) != 0) {
    std::fprintf(stderr, "drag-out-bench: %s cannot be listed\n", archive.c_str());
    return 1;
  }
  std::vector<const ArchiveItem*> rows;
  for (const ArchiveItem& item : items)
    if (!item.isFolder) rows.push_back(&item);

  double extractSeconds = 0;
  const auto start = std::chrono::steady_clock::now();
  DragOutList list(DragOutNames(rows), [&] { return folder; }, [&](const std::string& into) {
    ExtractRequest args;
    args.type = type;
    args.archivePath = archive;
    args.itemList = "\"*.*\"";
    args.destination = into;
    const auto begin = std::chrono::steady_clock::now();
    const int rc = dispatcher.Extract(args);
    extractSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return rc;
  });
  const size_t bytes = list.UriList().size();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("drag out %zu entries: %.3f s (extraction %.3f s), uri list %zu bytes\n", rows.size(),
              seconds, extractSeconds, bytes);
  return bytes > 0 ? 0 : 1;
}
