#include "EngineLoader.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <thread>

#include "SharedLibrary.h"

namespace {

// The loading StartLoading began; waited for by the next Load, at the latest at
// exit. Loads may run on two threads (the command line's archive is listed on one).
struct EarlyLoading {
  ~EarlyLoading() { Wait(); }
  void Wait() {
    std::lock_guard<std::mutex> lock(mutex);
    if (thread.joinable()) thread.join();
  }
  std::mutex mutex;
  std::thread thread;
};

EarlyLoading& Early() {
  static EarlyLoading early;
  return early;
}

}  // namespace

void EngineLoader::StartLoading(const std::string& libraryPath) {
  EarlyLoading& early = Early();
  std::lock_guard<std::mutex> lock(early.mutex);
  // Never the library search path; what fails here fails again, and is told, in Load.
  if (early.thread.joinable() || libraryPath.find('/') == std::string::npos) return;
  // Without a thread to spare (short of memory) Load loads it when needed.
  try {
    early.thread = std::thread(
        [libraryPath] { SharedLibrary::Own(libraryPath, SharedLibrary::Lifetime::UntilExit).Load({}); });
  } catch (const std::system_error&) {
  }
}

EngineLoader::~EngineLoader() { Unload(); }

std::string EngineLoader::ProgramFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::string EngineLoader::DefaultLibraryPath() {
  return ProgramFolder() + "libBrontalExplorerEngine.so";
}

bool EngineLoader::Load(const std::string& libraryPath) {
  Unload();
  error_.clear();
  failureCode_ = 0;
  // A path without "/" would make dlopen search the library path.
  if (libraryPath.find('/') == std::string::npos) {
    error_ = "the engine library path is not explicit: " + libraryPath;
    return false;
  }
  Early().Wait();
  // Kept loaded: unmapping it and its dependencies costs a share of every short
  // run, and the process exit unmaps them anyway.
  InstantiateEngineFn factory = nullptr;
  SharedLibrary library = SharedLibrary::Own(libraryPath, SharedLibrary::Lifetime::UntilExit);
  if (!library.Load({{"InstantiateBrontalDllEngineClass", factory, SharedLibrary::kOptional}})) {
    error_ = library.failure();
    failureCode_ = library.FailureCode(0);
    return false;
  }
  const auto reject = [&](std::string why) {
    error_ = std::move(why);
    return false;
  };
  if (factory == nullptr) return reject("the engine library has no InstantiateBrontalDllEngineClass");
  void* object = nullptr;
  const HRESULT hr = factory(&IID_IArchiveEngine, nullptr, &object);
  if (hr != S_OK || object == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "the engine could not be created (0x%08X)",
                  static_cast<unsigned>(hr));
    return reject(text);
  }
  auto* engine = static_cast<IArchiveEngine*>(object);
  void* referenced = nullptr;
  if (engine->QueryInterface(&IID_IArchiveEngine, &referenced) != S_OK) {
    engine->AddRef();
    engine->Release();
    return reject("the engine object does not offer IArchiveEngine");
  }
  engine_ = static_cast<IArchiveEngine*>(referenced);
  return true;
}

void EngineLoader::Unload() {
  if (engine_ != nullptr) engine_->Release();
  engine_ = nullptr;
}
