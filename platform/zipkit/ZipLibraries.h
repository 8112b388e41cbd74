// libzip and libcrypto, loaded when an operation first needs them rather than
// at every start: plain reading needs neither. An operation that calls into one
// loads it before it touches anything, so a missing library fails that
// operation alone, with a line on stderr naming the library.
#pragma once

#include <string>

enum class ZipLibrary { Libzip, Libcrypto };

// Loads `library` and binds every call the kit makes into it; true when it is
// loaded, now or already.
bool LoadZipLibrary(ZipLibrary library);
// The kit's code for a library LoadZipLibrary could not load: the system's
// reason where the load failed for one (memory, too many open files), else `otherwise`.
int ZipLibraryMissingCode(ZipLibrary library, int otherwise);
const char* ZipLibrarySoname(ZipLibrary library);

// For tests: while one lives, LoadZipLibrary looks for `library` under `soname`.
// Calls already bound stay with the library loaded before.
class ZipLibrarySonameForTests {
 public:
  ZipLibrarySonameForTests(ZipLibrary library, const std::string& soname);
  ~ZipLibrarySonameForTests();
  ZipLibrarySonameForTests(const ZipLibrarySonameForTests&) = delete;
  ZipLibrarySonameForTests& operator=(const ZipLibrarySonameForTests&) = delete;

 private:
  ZipLibrary library_;
};
