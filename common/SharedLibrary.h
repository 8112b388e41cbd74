// A shared library of ours loaded by absolute path and bound to its entry points
// by name. Nothing is looked up on the library search path, so only the file
// named can stand in.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

class CSharedLibrary {
 public:
  // Where one entry point goes once bound; the library is of no use without a
  // required one.
  class EntryPoint {
   public:
    template <typename Fn>
    EntryPoint(const char* name, Fn& slot, bool required = true)
        : name_(name), slot_(&slot), required_(required), set_([](void* to, void* symbol) {
            *static_cast<Fn*>(to) = reinterpret_cast<Fn>(symbol);
          }) {}

   private:
    friend class CSharedLibrary;
    const char* name_;
    void* slot_;
    bool required_;
    void (*set_)(void* slot, void* symbol);
  };
  static constexpr bool kOptional = false;

  explicit CSharedLibrary(std::string path) : path_(std::move(path)) {}
  ~CSharedLibrary();
  CSharedLibrary(const CSharedLibrary&) = delete;
  CSharedLibrary& operator=(const CSharedLibrary&) = delete;

  // Opens the library and binds `entries`; true when it is open, now or already.
  // A path that is not absolute, a file that does not load or a missing required
  // entry point leaves every entry nullptr and the library closed, to be tried
  // again on the next call.
  bool Load(std::initializer_list<EntryPoint> entries);

 private:
  std::string path_;
  void* handle_ = nullptr;
};
