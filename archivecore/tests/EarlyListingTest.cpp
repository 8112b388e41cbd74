#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ArchiveListing.h"
#include "EarlyListing.h"
#include "EngineLoader.h"
#include "ResultCodes.h"
#include "TempFolderPattern.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace {

const std::string kEngine = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";

void Start(std::vector<std::string> args) {
  args.insert(args.begin(), "BrontalExplorer");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  early_listing::StartFromCommandLine(static_cast<int>(args.size()), argv.data(), kEngine);
}

std::vector<std::string> EntryNames(const EntryTable& entries) {
  std::vector<std::string> names;
  for (size_t i = 0; i < entries.size(); ++i) names.emplace_back(entries.name(i));
  return names;
}

class EarlyListing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Load(kEngine)) << engine_.error();
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
  }
  void TearDown() override {
    early_listing::Drop();
    std::filesystem::remove_all(folder_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(folder_) + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  EngineLoader engine_;
  ArchiveOperationDispatcher dispatcher_{MakeZipFormatHandler(), nullptr, nullptr};
  std::string folder_ = TempFolderPattern("early-listing");
  const std::string root_ = BRONTAL_SOURCE_ROOT;
};

}  // namespace

// What the window opens from a listing made at start is what it opens reading
// the archive itself: the same result, type, entries and damage. A listing that
// failed without the engine (a ZIP-named file that is no ZIP) is left to the
// window, which may still find the engine's kind in it.
TEST_F(EarlyListing, TheWindowOpensWhatItsOwnListingWouldOpen) {
  dispatcher_.setEngine(engine_.engine());
  const std::string gzip = root_ + "/engine/gziptar/tests/fixtures/gzip_named.gz";
  std::filesystem::copy_file(gzip, std::string(folder_) + "/gzip.zip");
  const struct {
    std::string path;
    bool listedEarly;
  } cases[] = {
      {root_ + "/platform/zipkit/tests/fixtures/folders.zip", true},
      {root_ + "/engine/gziptar/tests/fixtures/tar_pax.tar", true},
      {root_ + "/engine/gziptar/tests/fixtures/tar_bad_checksum.tar", true},
      {root_ + "/engine/arj/tests/fixtures/method4.arj", true},
      {Write("broken.zip", "not an archive at all"), false},
      {Write("broken.tar", std::string(1024, 'x')), true},
      {std::string(folder_) + "/gzip.zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ArchiveListing own;
    const int ownRc = own.Open(dispatcher_, c.path, "", nullptr);

    Start({c.path});
    std::optional<ListedArchive> listed = early_listing::Take(c.path, true, nullptr);
    EXPECT_EQ(listed.has_value(), c.listedEarly);
    Start({c.path});
    ArchiveListing adopted;
    EXPECT_EQ(adopted.Open(dispatcher_, c.path, "", nullptr), ownRc);
    EXPECT_EQ(adopted.archiveType(), own.archiveType());
    EXPECT_EQ(adopted.damage(), own.damage());
    EXPECT_EQ(EntryNames(adopted.entries()), EntryNames(own.entries()));
    EXPECT_EQ(adopted.Folders().Paths(), own.Folders().Paths());
    EXPECT_EQ(adopted.RowCount(), own.RowCount());
  }
}

// Only a listing of exactly the path the window opens, made with a back end the
// window has too, is taken; whatever is not taken is over once the window asks.
TEST_F(EarlyListing, OnlyTheSamePathAndBackEndAreTaken) {
  const std::string zip = root_ + "/platform/zipkit/tests/fixtures/folders.zip";
  const std::string tar = root_ + "/engine/gziptar/tests/fixtures/tar_pax.tar";
  Start({zip});
  EXPECT_FALSE(early_listing::Take(tar, true, nullptr));
  EXPECT_FALSE(early_listing::Take(zip, true, nullptr)) << "dropped when another path was asked for";

  Start({tar});
  EXPECT_FALSE(early_listing::Take(tar, false, nullptr)) << "listed by an engine the window lacks";
  Start({zip});
  EXPECT_TRUE(early_listing::Take(zip, false, nullptr)) << "a ZIP needs no engine";
}

// Nothing is listed for arguments the window does not open as one archive.
TEST_F(EarlyListing, NothingStartsForWhatTheWindowDoesNotOpenAsAnArchive) {
  const std::string zip = root_ + "/platform/zipkit/tests/fixtures/folders.zip";
  const std::string text = Write("notes.txt", "text");
  const std::vector<std::string> cases[] = {
      {"-v", zip},           // an option: the toolkit refuses the command line
      {zip, "2", "extra"},   // more than the archive and one ignored argument
      {text},                // no archive kind's extension
      {folder_},             // a folder
      {std::string(folder_) + "/missing.zip"},
  };
  for (const auto& args : cases) {
    Start(args);
    for (const std::string& path : {zip, text, std::string(folder_), std::string(folder_) + "/missing.zip"})
      EXPECT_FALSE(early_listing::Take(path, true, nullptr)) << args.front();
  }
  // A relative name is taken as the window takes it, from the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(root_ + "/platform/zipkit/tests/fixtures");
  Start({"folders.zip"});
  std::filesystem::current_path(before);
  EXPECT_TRUE(early_listing::Take(zip, true, nullptr));
}

namespace {

int g_progressCalls = 0;

int StopAtOnce(int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
               std::string*, int*) {
  EXPECT_EQ(code, EHC_FOUND_ITEM);
  ++g_progressCalls;
  return 1;
}

// A TAR of `count` empty files.
std::string ManyEntryTar(int count) {
  std::string tar;
  char header[512];
  for (int i = 0; i < count; ++i) {
    std::fill(std::begin(header), std::end(header), '\0');
    std::snprintf(header, 100, "dir%03d/file%06d.txt", i / 1000, i);
    std::snprintf(header + 100, 8, "%07o", 0644);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    std::snprintf(header + 124, 12, "%011o", 0);
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (const char b : header) sum += static_cast<unsigned char>(b);
    std::snprintf(header + 148, 8, "%06o", sum);
    tar.append(header, sizeof header);
  }
  tar.append(1024, '\0');
  return tar;
}

}  // namespace

// The progress of a listing still running reaches the window while it waits; a
// stop answered there ends the listing as a stop ends the window's own, and the
// window opens nothing.
TEST_F(EarlyListing, AStopFromTheWaitingWindowEndsTheListingAsItsOwnStop) {
  dispatcher_.setEngine(engine_.engine());
  const std::string path = Write("many.tar", ManyEntryTar(200000));
  g_progressCalls = 0;
  Start({path});
  ArchiveListing listing;
  const int rc = listing.Open(dispatcher_, path, "", &StopAtOnce);
  RecordProperty("progressCalls", g_progressCalls);
  if (g_progressCalls == 0) {
    // A machine fast enough to list it all before the window asked.
    EXPECT_EQ(rc, AR_OK);
    EXPECT_EQ(listing.EntryCount(), 200000u);
  } else {
    EXPECT_TRUE(rc == AR_CANCELLED || rc == AR_APP_CANCELLED) << rc;
    EXPECT_FALSE(listing.HasArchive());
  }
}
