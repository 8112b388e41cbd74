// Through the built engine library, as the explorer loads it: the RAR handler
// finds its library beside the engine, and CAB is routed to its handler.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "IArchiveEngine.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

using Instantiate = HRESULT (*)(const BrontalIID*, void*, void**);

class EngineLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";
    // RTLD_NOW resolves every symbol at load, so a missing import fails here with dlerror's text
    // rather than partway through a test; RTLD_LOCAL keeps the engine's symbols out of the global
    // namespace.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto instantiate = reinterpret_cast<Instantiate>(dlsym(handle_, "InstantiateBrontalDllEngineClass"));
    ASSERT_NE(instantiate, nullptr);
    void* object = nullptr;
    ASSERT_EQ(instantiate(&IID_IArchiveEngine, nullptr, &object), S_OK);
    engine_ = static_cast<IArchiveEngine*>(object);
    // This AddRef is paired with the Release in TearDown.
    engine_->AddRef();
  }
  void TearDown() override {
    // The engine is released before dlclose, because its code lives in the library being unloaded.
    if (engine_ != nullptr) engine_->Release();
    if (handle_ != nullptr) dlclose(handle_);
  }

  void* handle_ = nullptr;
  IArchiveEngine* engine_ = nullptr;
};

TEST_F(EngineLibraryTest, RarAndCabAreReadThroughTheEngine) {
  const fs::path rar = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "rar-rarfile/rar5-subdirs.rar";
  ASSERT_TRUE(fs::exists(rar)) << "committed fixture missing: " << rar;
  unsigned count = 0;
  int type = 0;
  // Identify fills both the entry count and the detected type; a RAR result here shows that the
  // handler found its library beside the engine, not on the search path.
  ASSERT_EQ(engine_->IdentifyArchive(rar.c_str(), &count, &type), 0);
  EXPECT_EQ(type, ARCHIVE_RAR);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(engine_->TestArchive(ARCHIVE_RAR, rar.c_str()), 0);

  // The CAB fixture lies in the source tree rather than the outside fixtures; count and type from
  // the RAR step are overwritten by the next call.
  const fs::path cab = fs::path(BRONTAL_SOURCE_ROOT) / "engine/cab/tests/fixtures/mszip.cab";
  ASSERT_EQ(engine_->IdentifyArchive(cab.c_str(), &count, &type), 0);
  EXPECT_EQ(type, ARCHIVE_CAB);
  std::vector<ArchiveItem> items;
  EXPECT_EQ(engine_->ListEntries(cab.c_str(), &items, &count, ARCHIVE_CAB), 0);
  EXPECT_EQ(items.size(), 3u);
}

}  // namespace
