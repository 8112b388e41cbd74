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

// The explorer's one reading of a TAR: identified and listed while its entries
// are handed over. It must decide and list exactly as IdentifyArchive followed by
// ListEntries does, damage and all, and leave other content to IdentifyArchive.
TEST_F(EngineBoundary, TarListedWhileIdentifiedMatchesIdentifyThenList) {
  void* face = nullptr;
  ASSERT_EQ(engine_->QueryInterface(&IID_IArchiveEntryStream, &face), S_OK);
  auto* stream = static_cast<IArchiveEntryStream*>(face);
  ScratchFolder scratch;
  WriteFile(scratch / "gzip-named.tar", ReadFile(Fixture("gzip_named.gz")));
  const std::string pax = ReadFile(Fixture("tar_pax.tar"));
  WriteFile(scratch / "cut.tar", pax.substr(0, pax.size() / 2));
  WriteFile(scratch / "empty.tar", std::string(10240, '\0'));
  const std::string cases[] = {
      Fixture("tar_ustar.tar"), Fixture("tar_gnu.tar"),
      Fixture("tar_pax.tar"),  // long names, links, pax records
      Fixture("tar_bad_checksum.tar"), Fixture("tar_first_block_not_header.tar"),
      Fixture("tar_size_not_number.tar"), Fixture("tar_sparse_two_pax.tar"),
      Fixture("tar_sparse_size_beyond_map.tar"), Fixture("tar_control_chars.tar"),
      Fixture("tar_pax_global_only.tar"), Fixture("hostile_links.tar"),
      scratch / "cut.tar", scratch / "empty.tar",
      scratch / "gzip-named.tar",  // gzip content: not listed this way
      Fixture("tar_small.tgz"),    // named as no tar
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    std::vector<ArchiveItem> streamed;
    const ArchiveItemSink sink = [&](ArchiveItem&& item) { streamed.push_back(std::move(item)); };
    unsigned streamedCount = 0;
    int streamedType = 0;
    const int streamedRc =
        stream->IdentifyAndListEntries(path.c_str(), &sink, &streamedCount, &streamedType);

    unsigned count = 0;
    int type = 0;
    const int identified = engine_->IdentifyArchive(path.c_str(), &count, &type);
    if (identified != 0 || type != ARCHIVE_TAR) {
      EXPECT_EQ(streamedRc, IArchiveEntryStream::kNotStreamed);
      continue;
    }
    std::vector<ArchiveItem> listed;
    const int listedRc = engine_->ListEntries(path.c_str(), &listed, &count, type);
    ASSERT_EQ(streamedRc, listedRc);
    EXPECT_EQ(streamedType, ARCHIVE_TAR);
    EXPECT_EQ(streamedCount, listed.size());
    ASSERT_EQ(streamed.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
      SCOPED_TRACE(listed[i].name);
      EXPECT_EQ(streamed[i].name, listed[i].name);
      EXPECT_EQ(streamed[i].date, listed[i].date);
      EXPECT_EQ(streamed[i].crc, listed[i].crc);
      EXPECT_EQ(streamed[i].attributes, listed[i].attributes);
      EXPECT_EQ(streamed[i].ratio, listed[i].ratio);
      EXPECT_EQ(streamed[i].method, listed[i].method);
      EXPECT_EQ(streamed[i].originalSize, listed[i].originalSize);
      EXPECT_EQ(streamed[i].packedSize, listed[i].packedSize);
      EXPECT_EQ(streamed[i].isFolder, listed[i].isFolder);
      EXPECT_EQ(streamed[i].index, listed[i].index);
    }
  }

  // The host stops it part way: what was handed stands, and the stop is the result.
  size_t handed = 0;
  const ArchiveItemSink counter = [&](ArchiveItem&&) { ++handed; };
  engine_->SetHostCallback(FreshHost());
  TheHost().stopAtCall = 1;
  unsigned count = 0;
  int type = 0;
  EXPECT_EQ(stream->IdentifyAndListEntries(Fixture("tar_gnu.tar").c_str(), &counter, &count, &type),
            AR_CANCELLED);
  EXPECT_EQ(handed, 1u);
  stream->Release();
}

}  // namespace
