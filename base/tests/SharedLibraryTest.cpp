// The one loader of shared libraries: ours only from an absolute path, the
// system's only by soname, every required entry point or none, and a library
// kept until exit outliving its loader.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "SharedLibrary.h"

namespace {

using Lifetime = SharedLibrary::Lifetime;

// The C library's file, named as one of ours would be: by absolute path.
std::string CLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&::getpid), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

TEST(SharedLibrary, LoadsOursByPathAndTheSystemsBySonameOnly) {
  const std::string cLibrary = CLibraryPath();
  ASSERT_EQ(cLibrary.front(), '/') << cLibrary;
  struct Case {
    bool own;
    std::string name;
    bool loads;
  } cases[] = {
      {true, cLibrary, true},
      {true, "libc.so.6", false},  // ours never come from the search path
      {true, "", false},
      {true, "/nonexistent/libBrontalNothing.so", false},
      {false, "libc.so.6", true},
      {false, "libbrontal-nonexistent.so.0", false},
      {false, cLibrary, false},  // a path is no soname
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedLibrary library = c.own ? SharedLibrary::Own(c.name) : SharedLibrary::System(c.name, Lifetime::UntilExit);
    decltype(&::getpid) pid = nullptr;
    EXPECT_EQ(library.Load({{"getpid", pid}}), c.loads);
    EXPECT_EQ(pid != nullptr, c.loads);
    if (c.loads) EXPECT_EQ(pid(), ::getpid());
    else EXPECT_FALSE(library.failure().empty());
  }
}

TEST(SharedLibrary, BindsEveryRequiredEntryPointOrNone) {
  decltype(&::getpid) pid = nullptr;
  decltype(&::getppid) parent = nullptr;
  decltype(&::getpid) absent = nullptr;

  SharedLibrary missingRequired = SharedLibrary::System("libc.so.6", Lifetime::UntilExit);
  EXPECT_FALSE(missingRequired.Load({{"getpid", pid}, {"brontal_no_such_call", absent}, {"getppid", parent}}));
  EXPECT_EQ(pid, nullptr);
  EXPECT_EQ(parent, nullptr);
  EXPECT_NE(missingRequired.failure().find("brontal_no_such_call"), std::string::npos);

  SharedLibrary missingOptional = SharedLibrary::System("libc.so.6", Lifetime::UntilExit);
  EXPECT_TRUE(missingOptional.Load(
      {{"getpid", pid}, {"brontal_no_such_call", absent, SharedLibrary::kOptional}, {"getppid", parent}}));
  EXPECT_NE(pid, nullptr);
  EXPECT_NE(parent, nullptr);
  EXPECT_EQ(absent, nullptr);
}

// Calls bound from a library kept until exit stay good after its loader goes;
// one closed with its loader is unmapped.
TEST(SharedLibrary, KeepsALibraryUntilExitOnlyWhenAsked) {
  const char* kSoname = "libbz2.so.1.0";  // one this test program does not link (dpkg needs it)
  const auto mapped = [&] {
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  };
  ASSERT_FALSE(mapped());
  const char* (*version)() = nullptr;
  {
    SharedLibrary library = SharedLibrary::System(kSoname, Lifetime::UntilDestroyed);
    ASSERT_TRUE(library.Load({{"BZ2_bzlibVersion", version}}));
    EXPECT_TRUE(mapped());
  }
  EXPECT_FALSE(mapped());
  {
    SharedLibrary library = SharedLibrary::System(kSoname, Lifetime::UntilExit);
    ASSERT_TRUE(library.Load({{"BZ2_bzlibVersion", version}}));
  }
  EXPECT_TRUE(mapped());
  EXPECT_EQ(version()[0], '1');
}

}  // namespace
