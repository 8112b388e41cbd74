// A stand-in for `archive-bench test` until it lands: loads the engine library by
// path and tests one archive through IArchiveEngine, as the explorer does.
//   arj-test-driver ENGINE.so ARCHIVE
#include <dlfcn.h>

#include <cstdio>

#include "IArchiveEngine.h"
#include "ResultCodes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ENGINE.so ARCHIVE\n", argv[0]);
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
  unsigned count = 0;
  int type = 0;
  int rc = engine->IdentifyArchive(argv[2], &count, &type);
  if (rc == 0) rc = engine->TestArchive(type, argv[2]);
  engine->Release();
  if (rc != 0) std::fprintf(stderr, "%s\n", ExtractionErrorText(rc));
  return rc == 0 ? 0 : 1;
}
