// The handlers as the explorer reaches them: through the engine library's export.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "GzipTarTestSupport.h"
#include "IArchiveEngine.h"
#include "ResultCodes.h"

using namespace gztest;

namespace {

class EngineBoundary : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << "engine library not built: " << path;
    auto instantiate =
        reinterpret_cast<InstantiateEngineFn>(dlsym(library_, "InstantiateBrontalDllEngineClass"));
    ASSERT_NE(instantiate, nullptr);
    void* object = nullptr;
    ASSERT_EQ(instantiate(&IID_IArchiveEngine, nullptr, &object), S_OK);
    engine_ = static_cast<IArchiveEngine*>(object);
    engine_->AddRef();
    engine_->SetHostCallback(FreshHost());
  }
  void TearDown() override {
    if (engine_ != nullptr) engine_->Release();
    if (library_ != nullptr) dlclose(library_);
  }

  IArchiveEngine* engine_ = nullptr;
  void* library_ = nullptr;
};

TEST_F(EngineBoundary, TypesAreRecognisedAndRouted) {
  ScratchFolder scratch;
  WriteFile(scratch / "gzip-named.tar", ReadFile(Fixture("gzip_named.gz")));
  struct Case {
    std::string path;
    int type;
    unsigned count;
  } cases[] = {
      {Fixture("tar_small.tgz"), ARCHIVE_GZ, 1},
      {Fixture("tar_ustar.tar"), ARCHIVE_TAR, 7},
      {scratch / "gzip-named.tar", ARCHIVE_GZ, 1},  // gzip content, not a tar
  };
  for (const auto& c : cases) {
    unsigned count = 0;
    int type = 0;
    ASSERT_EQ(engine_->IdentifyArchive(c.path.c_str(), &count, &type), 0) << c.path;
    EXPECT_EQ(type, c.type) << c.path;
    EXPECT_EQ(count, c.count) << c.path;
    std::vector<ArchiveItem> items;
    EXPECT_EQ(engine_->ListEntries(c.path.c_str(), &items, &count, type), AR_OK);
    EXPECT_EQ(items.size(), c.count);
  }

  const std::string gz = Fixture("gzip_comment.gz");
  ArchiveTotals totals;
  ASSERT_EQ(engine_->GetArchiveInfo(ARCHIVE_GZ, gz.c_str(), &totals), AR_OK);
  EXPECT_EQ(totals.comment, "A comment\nover two lines");
  EXPECT_EQ(engine_->DeleteEntries(ARCHIVE_GZ, gz.c_str(), "*.*", 1), AR_UNSUPPORTED);
  const std::string out = scratch / "out";
  EXPECT_EQ(engine_->ExtractEntries(ARCHIVE_GZ, gz.c_str(), "*.*", out.c_str(), "", "", 1, 1, 0),
            AR_OK);
  EXPECT_EQ(ReadFile(scratch / "out/notes.txt"), "commented\n");
}

}  // namespace
