// A small stand-in for archive-bench: loads the engine library through its one
// export and lists, tests or extracts one archive, answering no questions.
//   gziptar-drive ENGINE.so list|test ARCHIVE
//   gziptar-drive ENGINE.so extract ARCHIVE FOLDER
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "IArchiveEngine.h"

namespace {

// Loads the engine library by path, takes an IArchiveEngine from its factory export, and lists,
// tests or extracts one archive, printing the result code on failure. Quiet is registered as the
// host callback before any engine call, so every question is answered with EHR_NO. A null reply
// pointer is skipped.
int Quiet(int, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*, std::string*,
          int* reply) {
  if (reply != nullptr) *reply = EHR_NO;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ENGINE.so list|test|extract ARCHIVE [FOLDER]\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto instantiate =
      reinterpret_cast<InstantiateEngineFn>(dlsym(library, "InstantiateBrontalDllEngineClass"));
  void* object = nullptr;
  if (instantiate == nullptr || instantiate(&IID_IArchiveEngine, nullptr, &object) != S_OK)
    return 2;
  auto* engine = static_cast<IArchiveEngine*>(object);
  engine->AddRef();
  engine->SetHostCallback(&Quiet);

  const std::string command = argv[2];
  const char* archive = argv[3];
  unsigned count = 0;
  // The type is passed on only once IdentifyArchive returns 0.
  int type = -1;
  int rc = engine->IdentifyArchive(archive, &count, &type);
  // An unknown command, or extract without a folder, leaves rc at 0, so the program exits 0 after
  // identifying only.
  if (rc == 0 && command == "list") {
    std::vector<ArchiveItem> items;
    rc = engine->ListEntries(archive, &items, &count, type);
    // Each line holds name, original size and CRC text, separated by tabs.
    for (const auto& item : items)
      std::printf("%s\t%llu\t%s\n", item.name.c_str(),
                  static_cast<unsigned long long>(item.originalSize), item.crc.c_str());
  } else if (rc == 0 && command == "test") {
    rc = engine->TestArchive(type, archive);
  } else if (rc == 0 && command == "extract" && argc > 4) {
    // "*.*" is passed as the entries to extract.
    rc = engine->ExtractEntries(type, archive, "*.*", argv[4], "", "", 1, 1, 3);
  }
  // Release drops the reference AddRef took; the library is never closed before exit.
  engine->Release();
  if (rc != 0) std::fprintf(stderr, "%s: result %d\n", archive, rc);
  return rc == 0 ? 0 : 1;
}
