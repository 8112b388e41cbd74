/*
 * Loads the engine library from an explicit path, finds its factory symbol and asks it for an
 * archive engine object. The loader keeps both the library handle and a referenced engine until
 * Unload or destruction. Load always unloads first, so a loader holds at most one library, and
 * each failed Load sets error_ and returns false with nothing loaded. Unload releases the engine
 * before it closes the library that holds the engine's code.
 */
#include "EngineLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

EngineLoader::~EngineLoader() { Unload(); }

std::string EngineLoader::ProgramFolder() {
  char buf[PATH_MAX];
  // readlink does not add a terminator and returns the byte count, so one byte is kept spare and
  // the count builds the string; on failure the current folder "./" is used.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  // The trailing slash is kept so a file name can be appended: "/opt/app/bin/tool" gives
  // "/opt/app/bin/".
  return path.substr(0, path.rfind('/') + 1);
}

std::string EngineLoader::DefaultLibraryPath() {
  return ProgramFolder() + "libBrontalExplorerEngine.so";
}

bool EngineLoader::Load(const std::string& libraryPath) {
  Unload();
  error_.clear();
  // A path without "/" would make dlopen search the library path.
  if (libraryPath.find('/') == std::string::npos) {
    error_ = "the engine library path is not explicit: " + libraryPath;
    return false;
  }
  // RTLD_NOW resolves every symbol here, so a missing one fails this call rather than a later one;
  // RTLD_LOCAL keeps the library's symbols from other libraries.
  handle_ = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + libraryPath;
    return false;
  }
  auto factory = reinterpret_cast<InstantiateEngineFn>(
      dlsym(handle_, "InstantiateBrontalDllEngineClass"));
  if (factory == nullptr) {
    error_ = "the engine library has no InstantiateBrontalDllEngineClass";
    Unload();
    return false;
  }
  void* object = nullptr;
  // Any result other than S_OK, or a null object, counts as failure, and the code is shown as
  // eight hex digits.
  const HRESULT hr = factory(&IID_IArchiveEngine, nullptr, &object);
  if (hr != S_OK || object == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "the engine could not be created (0x%08X)",
                  static_cast<unsigned>(hr));
    error_ = text;
    Unload();
    return false;
  }
  auto* engine = static_cast<IArchiveEngine*>(object);
  void* referenced = nullptr;
  if (engine->QueryInterface(&IID_IArchiveEngine, &referenced) != S_OK) {
    error_ = "the engine object does not offer IArchiveEngine";
    engine->AddRef();
    engine->Release();
    Unload();
    return false;
  }
  // engine_ owns the reference that QueryInterface added, and Unload releases it.
  engine_ = static_cast<IArchiveEngine*>(referenced);
  return true;
}

void EngineLoader::Unload() {
  if (engine_ != nullptr) engine_->Release();
  engine_ = nullptr;
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}
