#include "SharedLibrary.h"

#include <dlfcn.h>

bool CSharedLibrary::Open() {
  if (handle_ != nullptr) return true;
  if (path_.empty() || path_.front() != '/') return false;
  handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void CSharedLibrary::Close() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

void* CSharedLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}
