// A shared library loaded when first needed and bound to its entry points by
// name. Two kinds: a library of ours, loaded only from the absolute path given
// (nothing on the library search path can stand in) and closed with this
// object; and a system library, found by its soname on the search path, which
// may be kept loaded until the program ends (for calls bound once and objects
// that outlive their user).
#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>

class SharedLibrary {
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
    friend class SharedLibrary;
    const char* name_;
    void* slot_;
    bool required_;
    void (*set_)(void* slot, void* symbol);
  };
  static constexpr bool kOptional = false;

  enum class Lifetime { UntilDestroyed, UntilExit };

  // One of ours: `path` must be absolute.
  static SharedLibrary Own(std::string path, Lifetime lifetime = Lifetime::UntilDestroyed) {
    return SharedLibrary(std::move(path), false, lifetime);
  }
  // The system's, by soname.
  static SharedLibrary System(std::string soname, Lifetime lifetime) {
    return SharedLibrary(std::move(soname), true, lifetime);
  }

  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library and binds `entries`; true when it is open, now or already
  // (then `entries` are left as the first success bound them). A name of the
  // wrong kind (ours not absolute, the system's not a bare soname), a file that
  // does not load or a missing required entry point leaves every entry nullptr
  // and the library closed, to be tried again on the next call, with the reason
  // in failure().
  // Safe to call from several threads.
  bool Load(std::initializer_list<EntryPoint> entries);

  const std::string& name() const { return name_; }
  // Why the last Load failed.
  std::string failure() const;
  // Whether it failed for want of memory (the loader could not map the library
  // or one it needs), which is then what the user is told.
  bool FailedForMemory() const;
  // The result code of why it failed where the system said (memory, too many
  // open files, an I/O error, permissions), else `otherwise`.
  int FailureCode(int otherwise) const;

 private:
  SharedLibrary(std::string name, bool searched, Lifetime lifetime)
      : name_(std::move(name)), searched_(searched), lifetime_(lifetime) {}

  const std::string name_;
  const bool searched_;
  const Lifetime lifetime_;
  mutable std::mutex mutex_;
  std::atomic<bool> loaded_{false};  // read without the lock: every operation asks
  void* handle_ = nullptr;
  std::string failure_;
};
