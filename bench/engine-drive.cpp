// A small stand-in for archive-bench until it lands: drives the built engine
// library through its one export, as the explorer does.
//   engine-drive ENGINE.so list|test ARCHIVE
//   engine-drive ENGINE.so extract ARCHIVE FOLDER      (existing files are overwritten)
// Exit status 0 on success, else the engine's result code.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "IArchiveEngine.h"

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
  using Instantiate = HRESULT (*)(const BrontalIID*, void*, void**);
  auto instantiate = reinterpret_cast<Instantiate>(dlsym(library, "InstantiateBrontalDllEngineClass"));
  void* object = nullptr;
  if (instantiate == nullptr || instantiate(&IID_IArchiveEngine, nullptr, &object) != S_OK) return 2;
  auto* engine = static_cast<IArchiveEngine*>(object);
  engine->AddRef();

  const std::string command = argv[2];
  const char* archive = argv[3];
  unsigned count = 0;
  int type = 0;
  int rc = engine->IdentifyArchive(archive, &count, &type);
  if (rc == 0 && command == "list") {
    std::vector<ArchiveItem> items;
    rc = engine->ListEntries(archive, &items, &count, type);
    for (const auto& item : items)
      std::printf("%s\t%llu\t%llu\t%s\n", item.name.c_str(),
                  static_cast<unsigned long long>(item.originalSize),
                  static_cast<unsigned long long>(item.packedSize), item.method.c_str());
  } else if (rc == 0 && command == "test") {
    rc = engine->TestArchive(type, archive);
  } else if (rc == 0 && command == "extract" && argc > 4) {
    rc = engine->ExtractEntries(type, archive, "", argv[4], "", "", 1, 1, 3);
  } else if (rc == 0) {
    rc = 2;
  }
  engine->Release();
  dlclose(library);
  if (rc != 0) std::fprintf(stderr, "%s: result %d\n", archive, rc);
  return rc == 0 ? 0 : 1;
}
