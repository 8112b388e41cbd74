// A shared library of ours loaded by absolute path and bound to its entry points
// by name. Nothing is looked up on the library search path, so only the file
// named can stand in.
#pragma once

#include <string>
#include <utility>

class CSharedLibrary {
 public:
  explicit CSharedLibrary(std::string path) : path_(std::move(path)) {}
  ~CSharedLibrary() { Close(); }
  CSharedLibrary(const CSharedLibrary&) = delete;
  CSharedLibrary& operator=(const CSharedLibrary&) = delete;

  // True when the library is open, now or already; false for a path that is
  // not absolute or a file that does not load.
  bool Open();
  // Entry points bound before stay dangling: their holder resets them.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

  // The entry point `name`, or nullptr when the library lacks it or is closed.
  template <typename Fn>
  void Bind(const char* name, Fn& entry) const {
    entry = reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;

  std::string path_;
  void* handle_ = nullptr;
};
