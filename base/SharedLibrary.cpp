/*
 * Opens the library and binds its entry points. Load checks that the name is the right kind, calls
 * dlopen, then dlsym for each entry, and keeps the handle only when every required entry is found.
 * A mutex guards the handle and the failure text. An atomic flag, set with release, lets later
 * calls return without taking the lock. FailureCode turns the loader's message back into system
 * error codes by matching strerror wording.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "ResultCodes.h"

// A library kept UntilExit is never closed, so pointers bound from it stay valid after this object
// is gone.
SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr && lifetime_ == Lifetime::UntilDestroyed) ::dlclose(handle_);
}

std::string SharedLibrary::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

bool SharedLibrary::FailedForMemory() const {
  const std::string failure = this->failure();
  return failure.find("failed to map segment") != std::string::npos ||
         failure.find("Cannot allocate memory") != std::string::npos;
}

int SharedLibrary::FailureCode(int otherwise) const {
  if (FailedForMemory()) return AR_OUT_OF_MEMORY;
  // The loader words the system's error as strerror does.
  const std::string failure = this->failure();
  for (const int error : {EMFILE, ENFILE, EIO, EACCES, EPERM, ENOMEM})
    if (failure.find(std::strerror(error)) != std::string::npos) return SystemErrorCode(error, otherwise);
  return otherwise;
}

bool SharedLibrary::Load(std::initializer_list<EntryPoint> entries) {
  if (loaded_.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked again under the lock, since another thread may have finished loading between the
  // atomic read and here.
  if (handle_ != nullptr) return true;
  // dlopen takes a name without "/" from the search path: only a system library may be found so.
  if (searched_ ? name_.find('/') != std::string::npos : (name_.empty() || name_.front() != '/')) {
    failure_ = searched_ ? "not a soname" : "not an absolute path";
  } else {
    handle_ = ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* error = ::dlerror();
      failure_ = error != nullptr ? error : "cannot be loaded";
    }
  }
  bool complete = handle_ != nullptr;
  for (const EntryPoint& entry : entries) {
    void* symbol = handle_ != nullptr ? ::dlsym(handle_, entry.name_) : nullptr;
    if (symbol == nullptr && entry.required_) {
      // Only the first missing required entry is recorded, and only when dlopen succeeded, so
      // dlopen's own reason is kept.
      if (complete) failure_ = std::string("no entry point ") + entry.name_;
      complete = false;
    }
    entry.set_(entry.slot_, symbol);
  }
  if (complete) {
    loaded_.store(true, std::memory_order_release);
    return true;
  }
  // Slots set by the first loop are cleared so that none points into the library closed next.
  for (const EntryPoint& entry : entries) entry.set_(entry.slot_, nullptr);
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
  return false;
}
