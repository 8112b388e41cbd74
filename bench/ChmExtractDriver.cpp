// Extracts an archive through the engine library's one export, the way the
// explorer does, for timing until archive-bench reaches the engine.
//   chm-extract-driver ENGINE.so ARCHIVE FOLDER
#include <dlfcn.h>

#include <cstdio>

#include "IArchiveEngine.h"
#include "ResultCodes.h"

namespace {

using Factory = HRESULT (*)(const BrontalIID*, void*, void**);

// Loads the engine library named on the command line, takes an IArchiveEngine from its factory
// export, identifies the archive and extracts it into the folder, printing the engine's error text
// on failure. Host is registered as the engine's callback before any other call, so every question
// the engine asks is answered with EHR_ALL and returns 0. A null reply pointer is skipped.
int Host(int, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*, std::string*,
         int* reply) {
  if (reply != nullptr) *reply = EHR_ALL;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ENGINE.so ARCHIVE FOLDER\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto factory = reinterpret_cast<Factory>(dlsym(library, "InstantiateBrontalDllEngineClass"));
  void* object = nullptr;
  // A missing export or a factory result other than S_OK exits with 2 silently, unlike the usage
  // and load failures.
  if (factory == nullptr || factory(&IID_IArchiveEngine, nullptr, &object) != S_OK) return 2;
  auto* engine = static_cast<IArchiveEngine*>(object);
  engine->AddRef();
  engine->SetHostCallback(&Host);
  unsigned count = 0;
  int type = 0;
  int rc = engine->IdentifyArchive(argv[2], &count, &type);
  // Extraction runs only when identification returns 0, using the type it found.
  if (rc == 0) rc = engine->ExtractEntries(type, argv[2], "", argv[3], "", "", 1, 1, 3);
  if (rc != 0) std::fprintf(stderr, "%s\n", ExtractionErrorText(rc));
  engine->Release();
  return rc == 0 ? 0 : 1;
}
