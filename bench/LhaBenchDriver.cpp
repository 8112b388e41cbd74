// A stand-in for `archive-bench` until it lands: loads the engine library by
// path and tests or adds to an LHA archive through IArchiveEngine, as the
// explorer does.
//   lha-bench-driver ENGINE.so test ARCHIVE
//   lha-bench-driver ENGINE.so add ARCHIVE PATH...
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IArchiveEngine.h"
#include "ResultCodes.h"

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[2], "test") != 0 && std::strcmp(argv[2], "add") != 0)) {
    std::fprintf(stderr, "usage: %s ENGINE.so test|add ARCHIVE [PATH...]\n", argv[0]);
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
  if (instantiate == nullptr || instantiate(&IID_IArchiveEngine, nullptr, &object) != S_OK) {
    std::fprintf(stderr, "no engine object\n");
    return 2;
  }
  auto* engine = static_cast<IArchiveEngine*>(object);
  engine->AddRef();
  int rc = 0;
  if (std::strcmp(argv[2], "test") == 0) {
    unsigned count = 0;
    int type = 0;
    rc = engine->IdentifyArchive(argv[3], &count, &type);
    if (rc == 0) rc = engine->TestArchive(type, argv[3]);
  } else {
    const std::vector<std::string> files(argv + 4, argv + argc);
    rc = engine->AddFiles(ARCHIVE_LZH, argv[3], nullptr, &files, nullptr, "", nullptr, nullptr,
                          nullptr, 4, 1, 5, 1);
  }
  engine->Release();
  if (rc != 0) std::fprintf(stderr, "%s\n", ExtractionErrorText(rc));
  return rc == 0 ? 0 : 1;
}
