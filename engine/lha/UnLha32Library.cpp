#include "UnLha32Library.h"

#include <dlfcn.h>

namespace {

template <typename Fn>
void Bind(void* handle, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(::dlsym(handle, name));
}

}  // namespace

CUnLha32Library::~CUnLha32Library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

bool CUnLha32Library::Load() {
  if (handle_ != nullptr) return true;
  if (path_.empty() || path_.find('/') == std::string::npos) return false;
  void* handle = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  Bind(handle, "UnlhaOpenArchive", openArchive);
  Bind(handle, "UnlhaCloseArchive", closeArchive);
  Bind(handle, "UnlhaFindFirst", findFirst);
  Bind(handle, "UnlhaFindNext", findNext);
  Bind(handle, "UnlhaGetFileCount", getFileCount);
  Bind(handle, "UnlhaCommandV", commandV);
  Bind(handle, "UnlhaExtractStreamV", extractStreamV);
  if (openArchive == nullptr || closeArchive == nullptr || findFirst == nullptr ||
      findNext == nullptr || getFileCount == nullptr) {
    ::dlclose(handle);
    openArchive = nullptr;
    closeArchive = nullptr;
    findFirst = nullptr;
    findNext = nullptr;
    getFileCount = nullptr;
    commandV = nullptr;
    extractStreamV = nullptr;
    return false;
  }
  handle_ = handle;
  return true;
}
