// Through the built engine library, as the explorer loads it: the RAR handler
// finds its library beside the engine, and CAB is routed to its handler.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "IArchiveEngine.h"
#include "ResultCodes.h"
#include "testing/HandlerTestSupport.h"

namespace fs = std::filesystem;

namespace {

using Instantiate = HRESULT (*)(const BrontalIID*, void*, void**);

class EngineLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto instantiate = reinterpret_cast<Instantiate>(dlsym(handle_, "InstantiateBrontalDllEngineClass"));
    ASSERT_NE(instantiate, nullptr);
    void* object = nullptr;
    ASSERT_EQ(instantiate(&IID_IArchiveEngine, nullptr, &object), S_OK);
    engine_ = static_cast<IArchiveEngine*>(object);
    engine_->AddRef();
  }
  void TearDown() override {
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
  ASSERT_EQ(engine_->IdentifyArchive(rar.c_str(), &count, &type), 0);
  EXPECT_EQ(type, ARCHIVE_RAR);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(engine_->TestArchive(ARCHIVE_RAR, rar.c_str()), 0);

  const fs::path cab = fs::path(BRONTAL_SOURCE_ROOT) / "engine/cab/tests/fixtures/mszip.cab";
  ASSERT_EQ(engine_->IdentifyArchive(cab.c_str(), &count, &type), 0);
  EXPECT_EQ(type, ARCHIVE_CAB);
  std::vector<ArchiveItem> items;
  EXPECT_EQ(engine_->ListEntries(cab.c_str(), &items, &count, ARCHIVE_CAB), 0);
  EXPECT_EQ(items.size(), 3u);
}

const fs::path kMade = fs::path(BRONTAL_SOURCE_ROOT) / "platform/unrar32/tests/fixtures";

// One archive through the engine as the explorer drives it, and the verdict the
// reference tools give it: the entries listed, the results of listing, testing
// and extracting, and the files written with the MD5 of each.
struct Verdict {
  fs::path archive;
  std::vector<std::string> listed;
  int listResult;
  int testResult;
  int extractResult;
  std::vector<std::pair<std::string, std::string>> written;  // name, MD5
};

TEST_F(EngineLibraryTest, RarCasesGiveTheReferenceVerdicts) {
  using Host = handler_test::RecordingHost;
  Host host;
  Host::Current() = &host;
  host.answer = [](int code, std::string* strA, int* reply) {
    if (code == EHC_QUERY_PASSWORD) {
      *strA = "password";
      *reply = EHR_YES;
    }
    return 0;
  };
  engine_->SetHostCallback(&Host::Callback);
  const std::string first = "ef5940958c334bb7cfc4f3da6ad0f8c3", second = "3db2050fcf84bb631dcae417d3db518c",
                    third = "13961645e0e1d6c817b4f62c9a7dc475";
  const fs::path outside = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "rar-rarfile";
  const Verdict cases[] = {
      // 7z: "Headers Error"; the files whose headers are sound are still read.
      {kMade / "rar5_bad_hash_record.rar", {"a.txt", "c.txt"}, AR_BAD_STRUCTURE, AR_BAD_STRUCTURE,
       AR_BAD_STRUCTURE, {{"a.txt", first}, {"c.txt", third}}},
      // Recovery records, old sub-blocks and unknown blocks are skipped by their sizes.
      {kMade / "rar4_big_recovery_record.rar", {"a.txt", "b.txt"}, AR_OK, AR_OK, AR_OK,
       {{"a.txt", first}, {"b.txt", second}}},
      {kMade / "rar4_old_subblocks.rar", {"a.txt", "b.txt", "c.txt"}, AR_OK, AR_OK, AR_OK,
       {{"a.txt", first}, {"b.txt", second}, {"c.txt", third}}},
      // The RAR 1.5 and 2.0 ciphers, stored and compressed.
      {kMade / "rar15_encrypted.rar", {"a.txt", "b.txt"}, AR_OK, AR_OK, AR_OK,
       {{"a.txt", first}, {"b.txt", second}}},
      {kMade / "rar20_encrypted.rar", {"a.txt", "b.txt"}, AR_OK, AR_OK, AR_OK,
       {{"a.txt", first}, {"b.txt", "524ae22f9b441a1f2243781f073cb4b0"}}},
      {outside / "rar202-comment-psw.rar", {"FILE1.TXT", "FILE2.TXT"}, AR_OK, AR_OK, AR_OK,
       {{"FILE1.TXT", "610abb9118043fbe0dc24bdcf8023fdc"},
        {"FILE2.TXT", "deee49f6be4f9078e25ea6bf38d2fc74"}}},
  };
  for (const Verdict& c : cases) {
    SCOPED_TRACE(c.archive.filename().string());
    ASSERT_TRUE(fs::exists(c.archive)) << "committed fixture missing: " << c.archive;
    unsigned count = 0;
    int type = 0;
    ASSERT_EQ(engine_->IdentifyArchive(c.archive.c_str(), &count, &type), 0);
    EXPECT_EQ(type, ARCHIVE_RAR);
    std::vector<ArchiveItem> items;
    EXPECT_EQ(engine_->ListEntries(c.archive.c_str(), &items, &count, ARCHIVE_RAR), c.listResult);
    std::vector<std::string> names;
    for (const ArchiveItem& item : items) names.push_back(item.name);
    EXPECT_EQ(names, c.listed);
    EXPECT_EQ(engine_->TestArchive(ARCHIVE_RAR, c.archive.c_str()), c.testResult);
    handler_test::TempDir dest;
    EXPECT_EQ(engine_->ExtractEntries(ARCHIVE_RAR, c.archive.c_str(), "", dest.path().c_str(), "",
                                      nullptr, 1, 1, 3),
              c.extractResult);
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dest.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, c.written.size());
    for (const auto& [name, md5] : c.written) EXPECT_EQ(handler_test::Md5OfFile(dest.path() / name), md5) << name;
  }

  // A wrong password for the old ciphers fails as such and leaves nothing behind.
  host.answer = [](int code, std::string* strA, int* reply) {
    if (code == EHC_QUERY_PASSWORD) {
      *strA = "wrong";
      *reply = EHR_YES;
    }
    return 0;
  };
  for (const char* name : {"rar15_encrypted.rar", "rar20_encrypted.rar"}) {
    SCOPED_TRACE(name);
    const fs::path archive = kMade / name;
    EXPECT_EQ(engine_->TestArchive(ARCHIVE_RAR, archive.c_str()), AR_BAD_PASSWORD);
    handler_test::TempDir dest;
    EXPECT_EQ(engine_->ExtractEntries(ARCHIVE_RAR, archive.c_str(), "", dest.path().c_str(), "",
                                      nullptr, 1, 1, 3),
              AR_BAD_PASSWORD);
    EXPECT_TRUE(fs::is_empty(dest.path()));
  }
}

}  // namespace
