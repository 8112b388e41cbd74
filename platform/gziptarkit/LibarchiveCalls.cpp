#include "LibarchiveCalls.h"

#include "ResultCodes.h"
#include "SharedLibrary.h"

namespace gtkit {

#define GTKIT_DEFINE_CALL(name) decltype(&::name) name = nullptr;
GTKIT_LIBARCHIVE_CALLS(GTKIT_DEFINE_CALL)
#undef GTKIT_DEFINE_CALL

namespace {

// Every libarchive 3 release has this soname.
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000);
constexpr const char* kLibarchive = "libarchive.so.13";

SharedLibrary& Libarchive() {
  // Kept loaded until exit, like the engine itself: entries may outlive a reader.
  static SharedLibrary library = SharedLibrary::System(kLibarchive, SharedLibrary::Lifetime::UntilExit);
  return library;
}

}  // namespace

bool LoadLibarchive() {
#define GTKIT_ENTRY(name) {#name, name},
  return Libarchive().Load({GTKIT_LIBARCHIVE_CALLS(GTKIT_ENTRY)});
#undef GTKIT_ENTRY
}

int LibarchiveMissingCode(int otherwise) { return Libarchive().FailureCode(otherwise); }

}  // namespace gtkit
