#include "LibarchiveCalls.h"

#include <dlfcn.h>

namespace gtkit {

#define GTKIT_DEFINE_CALL(name) decltype(&::name) name = nullptr;
GTKIT_LIBARCHIVE_CALLS(GTKIT_DEFINE_CALL)
#undef GTKIT_DEFINE_CALL

namespace {

// Every libarchive 3 release has this soname.
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000);
constexpr const char* kLibarchive = "libarchive.so.13";

bool Bind() {
  void* library = dlopen(kLibarchive, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool bound = true;
#define GTKIT_BIND_CALL(name)                                         \
  name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  bound = bound && name != nullptr;
  GTKIT_LIBARCHIVE_CALLS(GTKIT_BIND_CALL)
#undef GTKIT_BIND_CALL
  // Kept loaded until exit, like the engine itself: entries may outlive a reader.
  return bound;
}

}  // namespace

bool LoadLibarchive() {
  static const bool loaded = Bind();
  return loaded;
}

}  // namespace gtkit
