/*
 * Opens the library with dlopen and writes each entry point into its slot through the slot's
 * setter. When the open fails or a required symbol is missing, every slot is reset to nullptr and
 * the handle is closed, so a later Load starts over.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

CSharedLibrary::~CSharedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

bool CSharedLibrary::Load(std::initializer_list<EntryPoint> entries) {
  if (handle_ != nullptr) return true;
  if (!path_.empty() && path_.front() == '/')
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  bool complete = handle_ != nullptr;
  for (const EntryPoint& entry : entries) {
    // With no handle each slot is still written, as nullptr; a missing optional entry stays
    // nullptr while the library remains open.
    void* symbol = handle_ != nullptr ? ::dlsym(handle_, entry.name_) : nullptr;
    if (symbol == nullptr && entry.required_) complete = false;
    entry.set_(entry.slot_, symbol);
  }
  if (complete) return true;
  for (const EntryPoint& entry : entries) entry.set_(entry.slot_, nullptr);
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
  return false;
}
