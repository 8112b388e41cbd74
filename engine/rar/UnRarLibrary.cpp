#include "UnRarLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

#include "PathTexts.h"

CUnRarLibrary::CUnRarLibrary(std::string path) : path_(std::move(path)) {}

CUnRarLibrary::~CUnRarLibrary() { Unload(); }

bool CUnRarLibrary::Load() {
  if (handle_ != nullptr) return true;
  // Only an absolute path is used, so nothing on the search path can stand in.
  if (path_.empty() || path_.front() != '/') return false;
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return false;
  openArchive = reinterpret_cast<decltype(openArchive)>(dlsym(handle_, "RAROpenArchiveEx"));
  closeArchive = reinterpret_cast<decltype(closeArchive)>(dlsym(handle_, "RARCloseArchive"));
  readHeader = reinterpret_cast<decltype(readHeader)>(dlsym(handle_, "RARReadHeaderEx"));
  processFile = reinterpret_cast<decltype(processFile)>(dlsym(handle_, "RARProcessFile"));
  setCallback = reinterpret_cast<decltype(setCallback)>(dlsym(handle_, "RARSetCallback"));
  if (openArchive && closeArchive && readHeader && processFile) return true;
  Unload();
  return false;
}

void CUnRarLibrary::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  openArchive = nullptr;
  closeArchive = nullptr;
  readHeader = nullptr;
  processFile = nullptr;
  setCallback = nullptr;
}

std::string UnRarLibraryBesideEngine() {
  return path_text::GetFileBesideModule("libUnRar32Dll.so",
                                       reinterpret_cast<const void*>(&UnRarLibraryBesideEngine));
}
