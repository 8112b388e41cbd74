// The handlers as the explorer reaches them: through the engine library's export.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "GzipTarTestSupport.h"
#include "IArchiveEngine.h"
#include "ResultCodes.h"
#include "TestPaths.h"
#include "WholeFile.h"

using namespace gztest;

namespace {

// One ustar entry: its header block, then `size` bytes of data padded to blocks.
// The header's checksum is returned in `checksum`.
std::string TarEntry(const std::string& name, unsigned mode, unsigned size, char type,
                     unsigned* checksum) {
  std::string block(512, '\0');
  name.copy(&block[0], 100);
  std::snprintf(&block[100], 8, "%07o", mode);
  std::snprintf(&block[108], 8, "%07o", 0u);
  std::snprintf(&block[116], 8, "%07o", 0u);
  std::snprintf(&block[124], 12, "%011o", size);
  std::snprintf(&block[136], 12, "%011o", 1700000000u + size);
  std::memset(&block[148], ' ', 8);
  block[156] = type;
  std::memcpy(&block[257], "ustar\0" "00", 8);
  unsigned sum = 0;
  for (const char c : block) sum += static_cast<unsigned char>(c);
  std::snprintf(&block[148], 8, "%06o", sum);
  block[155] = ' ';
  *checksum = sum;
  return block + std::string((size + 511) / 512 * 512, 'x');
}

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
  WriteFile(scratch / "gzip-named.tar", WholeFile(Fixture("gzip_named.gz")));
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
  EXPECT_EQ(WholeFile(scratch / "out/notes.txt"), "commented\n");
}

// The explorer's one reading of a TAR: identified and listed while its entries
// are handed over. It must decide and list exactly as IdentifyArchive followed by
// ListEntries does, damage and all, and leave other content to IdentifyArchive.
TEST_F(EngineBoundary, TarListedWhileIdentifiedMatchesIdentifyThenList) {
  void* face = nullptr;
  ASSERT_EQ(engine_->QueryInterface(&IID_IArchiveEntryStream, &face), S_OK);
  auto* stream = static_cast<IArchiveEntryStream*>(face);
  ScratchFolder scratch;
  WriteFile(scratch / "gzip-named.tar", WholeFile(Fixture("gzip_named.gz")));
  const std::string pax = WholeFile(Fixture("tar_pax.tar"));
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

// A listing longer than the reading thread's batches, with names long enough to
// fill a batch's texts and one longer than a batch's room: the rows come in entry
// order, the damage is reported where it was, and a stop from the host part way
// leaves only the entries before it handed.
TEST_F(EngineBoundary, LongTarListedWhileReadElsewhereKeepsOrderDamageAndStop) {
  void* face = nullptr;
  ASSERT_EQ(engine_->QueryInterface(&IID_IArchiveEntryStream, &face), S_OK);
  auto* stream = static_cast<IArchiveEntryStream*>(face);
  constexpr int kEntries = 16000, kDamageAt = 13100;
  std::vector<std::string> names, entries;
  unsigned checksum = 0;
  for (int i = 0; i < kEntries; ++i) {
    char name[48];
    if (i % 100 == 0) {
      std::snprintf(name, sizeof name, "dir%03d/", i / 100);
      names.push_back(name);
      entries.push_back(TarEntry(name, 0755, 0, '5', &checksum));
    } else {
      std::snprintf(name, sizeof name, "dir%03d/file%05d.txt", i / 100, i);
      names.push_back(name);
      if (i % 7 == 3) names.back().insert(7, std::string(i == 9005 ? 300000 : 2000, 'n'));
      // A GNU long name record carries a name beyond the header's 100 bytes.
      if (names.back().size() > 100)
        entries.push_back(TarEntry("././@LongLink", 0644, names.back().size() + 1, 'L', &checksum)
                              .replace(512, names.back().size() + 1, names.back() + '\0'));
      else
        entries.push_back("");
      entries.back() += TarEntry(name, i % 2 ? 0644 : 0640, i % 3, '0', &checksum);
    }
  }
  std::string sound;
  for (const std::string& e : entries) sound += e;
  std::string damaged = sound, cut = sound;
  size_t at = 0;
  for (int i = 0; i < kDamageAt; ++i) at += entries[i].size();
  damaged[at] = 'D';  // the name no longer matches the checksum
  cut.resize(at + 100);
  sound += std::string(1024, '\0');
  damaged += std::string(1024, '\0');
  ScratchFolder scratch;
  const struct Case {
    std::string path;
    const std::string* data;
    int result;
    size_t rows;
  } cases[] = {{scratch / "sound.tar", &sound, AR_OK, kEntries},
               {scratch / "damaged.tar", &damaged, AR_BAD_STRUCTURE, kEntries - 1},
               {scratch / "cut.tar", &cut, AR_UNEXPECTED_EOF, kDamageAt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteFile(c.path, *c.data);
    std::vector<ArchiveItem> streamed;
    const ArchiveItemSink sink = [&](ArchiveItem&& item) { streamed.push_back(std::move(item)); };
    unsigned count = 0;
    int type = 0;
    EXPECT_EQ(stream->IdentifyAndListEntries(c.path.c_str(), &sink, &count, &type), c.result);
    ASSERT_EQ(streamed.size(), c.rows);
    EXPECT_EQ(count, c.rows);
    std::vector<ArchiveItem> listed;
    ASSERT_EQ(engine_->ListEntries(c.path.c_str(), &listed, &count, ARCHIVE_TAR), c.result);
    ASSERT_EQ(listed.size(), c.rows);
    for (size_t i = 0; i < c.rows; ++i) {
      ASSERT_EQ(streamed[i].name, listed[i].name) << i;
      EXPECT_EQ(streamed[i].index, static_cast<int32_t>(i));
      EXPECT_EQ(streamed[i].date, listed[i].date) << i;
      EXPECT_EQ(streamed[i].crc, listed[i].crc) << i;
      EXPECT_EQ(streamed[i].attributes, listed[i].attributes) << i;
      EXPECT_EQ(streamed[i].ratio, listed[i].ratio) << i;
      EXPECT_EQ(streamed[i].originalSize, listed[i].originalSize) << i;
      EXPECT_EQ(streamed[i].isFolder, listed[i].isFolder) << i;
    }
    // The row texts as the list shows them.
    EXPECT_EQ(streamed[0].name, "dir000/");
    EXPECT_EQ(streamed[0].attributes, "drwxr-xr-x");
    EXPECT_EQ(streamed[0].ratio, "0.0%");
    EXPECT_EQ(streamed[0].method, "Stored");
    EXPECT_TRUE(streamed[0].isFolder);
    EXPECT_EQ(streamed[1].crc, "");
    EXPECT_EQ(streamed[1].attributes, "-rw-r--r--");
    EXPECT_EQ(streamed[1].ratio, "100.0%");
    EXPECT_EQ(streamed[1].originalSize, 1u);
    EXPECT_EQ(streamed[1].packedSize, 1u);
    for (size_t i = 0; i < c.rows; ++i)
      ASSERT_EQ(streamed[i].name, names[c.result == AR_BAD_STRUCTURE && i >= kDamageAt ? i + 1 : i]);
  }

  // Stopped by the host well past the first batches.
  std::vector<std::string> handed;
  const ArchiveItemSink keep = [&](ArchiveItem&& item) { handed.push_back(item.name); };
  engine_->SetHostCallback(FreshHost());
  TheHost().stopAtCall = 90;
  unsigned count = 0;
  int type = 0;
  EXPECT_EQ(stream->IdentifyAndListEntries(cases[0].path.c_str(), &keep, &count, &type),
            AR_CANCELLED);
  ASSERT_EQ(TheHost().calls.size(), 91u);
  ASSERT_GT(handed.size(), 12288u);  // past the batches the reader holds at most
  EXPECT_LT(handed.size(), static_cast<size_t>(kEntries));
  EXPECT_EQ(count, handed.size() + 1);
  // The entry the host stopped at is not handed; every one before it is.
  EXPECT_EQ(handed, std::vector<std::string>(names.begin(), names.begin() + handed.size()));
  EXPECT_EQ(TheHost().calls.back().text, "Found Item '" + names[handed.size()] + "'...");
  stream->Release();
}

}  // namespace

namespace {

// The archive libraries the engine loads only when an operation needs them.
std::string ArchiveLibrariesMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line, found;
  while (std::getline(maps, line))
    for (const char* library : {"/libarchive.so", "/libzip.so", "/libcrypto.so"})
      if (line.find(library) != std::string::npos && found.find(library) == std::string::npos)
        found += library;
  return found;
}

// Runs in a fresh process, so nothing loaded before can hide a load.
void StartListPlainArchivesThenExtractATar() {
  const std::string path = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto instantiate = library == nullptr ? nullptr
      : reinterpret_cast<InstantiateEngineFn>(dlsym(library, "InstantiateBrontalDllEngineClass"));
  void* object = nullptr;
  if (instantiate == nullptr || instantiate(&IID_IArchiveEngine, nullptr, &object) != S_OK) _exit(2);
  auto* engine = static_cast<IArchiveEngine*>(object);
  engine->AddRef();
  engine->SetHostCallback(FreshHost());
  std::string faults;
  for (const auto& [fixture, type] : {std::pair{"tar_ustar.tar", ARCHIVE_TAR}, {"gzip_comment.gz", ARCHIVE_GZ}}) {
    unsigned count = 0;
    int found = 0;
    std::vector<ArchiveItem> items;
    if (engine->IdentifyArchive(Fixture(fixture).c_str(), &count, &found) != 0 || found != type ||
        engine->ListEntries(Fixture(fixture).c_str(), &items, &count, type) != AR_OK)
      faults += std::string(fixture) + " not listed\n";
  }
  if (const std::string mapped = ArchiveLibrariesMapped(); !mapped.empty())
    faults += "start and listing mapped " + mapped + "\n";
  {
    ScratchFolder scratch;
    if (engine->ExtractEntries(ARCHIVE_TAR, Fixture("tar_ustar.tar").c_str(), "*.*", (scratch / "out").c_str(), "",
                               "", 1, 1, 0) != AR_OK)
      faults += "tar not extracted\n";
  }
  if (ArchiveLibrariesMapped().find("/libarchive.so") == std::string::npos)
    faults += "extracting a tar did not map libarchive\n";
  // Ends without the exit handlers: what it loaded is left open on purpose.
  std::cerr << faults << std::flush;
  _exit(faults.empty() ? 0 : 1);
}

TEST(EngineLibraries, StartAndPlainListingsMapNoArchiveLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartListPlainArchivesThenExtractATar(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
