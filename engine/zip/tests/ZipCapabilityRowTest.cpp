// The ZIP and JAR row of the capability record held to the zip adapter: each
// ability it claims works on a small archive the test makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ArchiveCapabilities.h"
#include "ResultCodes.h"
#include "ZipAdapter.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh folder made by mkdtemp from the XXXXXX pattern and removes it, with all it holds,
// when the test ends, also when an ASSERT returns early.
struct Scratch {
  fs::path root;
  Scratch() {
    char pattern[] = "/tmp/ziprow-XXXXXX";
    root = mkdtemp(pattern);
  }
  ~Scratch() { fs::remove_all(root); }
};

// Lists through the adapter with no callback and keeps only the names, in listing order; a failed
// listing counts as a test failure but still returns the names of any items filled.
std::vector<std::string> ListingNames(const std::string& archive) {
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), AR_OK);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.name);
  return names;
}

TEST(ZipCapabilityRow, EveryClaimWorksOnAFreshArchive) {
  // The ZIP and JAR rows must both claim every ability, but only the ZIP row is then tried on real
  // archives.
  for (const int type : {ARCHIVE_ZIP, ARCHIVE_JAR}) {
    const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(type);
    ASSERT_TRUE(caps.canList && caps.canTest && caps.canExtract && caps.canAdd && caps.canDelete);
    ASSERT_TRUE(caps.canEditComment && caps.canReadComment && caps.readsEncrypted);
    ASSERT_TRUE(caps.writesSplit && caps.storesFolders);
  }
  const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(ARCHIVE_ZIP);
  Scratch scratch;
  const fs::path tree = scratch.root / "tree";
  fs::create_directories(tree / "folder");
  std::ofstream(tree / "a.txt") << std::string(5000, 'a');
  std::ofstream(tree / "folder/b.txt") << "bee\n";
  const std::vector<std::string> files = {(tree / "a.txt").string(), (tree / "folder/b.txt").string()};

  // Every encryption kind the row offers writes entries the adapter reads back with the password.
  for (int kind = ARCHIVE_ENC_TRADITIONAL; kind <= ARCHIVE_ENC_AES256; ++kind) {
    // The trace names the kind in any failure; the loop relies on the kinds from traditional to
    // AES-256 being consecutive numbers.
    SCOPED_TRACE(kind);
    ASSERT_TRUE(caps.CanEncryptWith(kind));
    // The kind is part of the archive name, so each pass writes a new archive instead of adding to
    // the previous one.
    const std::string archive = (scratch.root / ("kind" + std::to_string(kind) + ".zip")).string();
    ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), files, {}, "", "pw", kind, "", "", 4, 2,
                          5, 1, 0, nullptr),
              AR_OK);
    EXPECT_EQ(ZipHasEncryptedEntries(nullptr, nullptr, archive.c_str()), 1);
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, archive.c_str(), "pw", nullptr), AR_OK);
    const fs::path out = scratch.root / ("out" + std::to_string(kind));
    EXPECT_EQ(ZipExtractFiles(nullptr, nullptr, archive.c_str(), "*.*", out.c_str(), "", "pw", 1, 0,
                              1, 3, nullptr),
              AR_OK);
    // The 5000 bytes of a.txt show the encrypted entry came back at full size.
    EXPECT_EQ(fs::file_size(out / "a.txt"), 5000u);
  }

  // Comment written and read back; an entry deleted by name.
  const std::string archive = (scratch.root / "plain.zip").string();
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), files, {}, "", "", 0, "", "", 4, 2, 5, 1, 0,
                        nullptr),
            AR_OK);
  ASSERT_EQ(ZipSetComment(nullptr, nullptr, archive.c_str(), "row comment"), AR_OK);
  ArchiveTotals totals;
  ASSERT_EQ(ZipGetArchiveInfo(nullptr, nullptr, archive.c_str(), &totals), AR_OK);
  EXPECT_EQ(totals.comment, "row comment");
  ASSERT_EQ(ZipDeleteEntryNames(nullptr, nullptr, archive.c_str(), {"a.txt"}, nullptr), AR_OK);
  // Only b.txt is expected, under its bare name, so the add stores files without the folder part
  // of their paths.
  EXPECT_EQ(ListingNames(archive), std::vector<std::string>{"b.txt"});

  // A volume size writes a split set: more than one file.
  const fs::path splitFolder = scratch.root / "split";
  fs::create_directories(splitFolder);
  std::string noise;
  // 200000 bytes from a linear congruential step, keeping the top byte of each state, so deflate
  // cannot bring them under the 65536-byte volume size.
  for (unsigned i = 0, x = 1; i < 200000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  std::ofstream(tree / "noise.bin", std::ios::binary) << noise;
  // The "65536" argument is the volume size that asks for a split set.
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, (splitFolder / "set.zip").c_str(), {(tree / "noise.bin").string()},
                        {}, "", "", 0, "", "65536", 4, 2, 5, 1, 0, nullptr),
            AR_OK);
  EXPECT_GT(std::distance(fs::directory_iterator(splitFolder), fs::directory_iterator()), 1);

  // Folder entries are kept as entries of their own.
  const std::string folders = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  ASSERT_EQ(ZipListEntries(nullptr, nullptr, folders.c_str(), &items, &count, nullptr), AR_OK);
  std::string listed;
  bool folderEntry = false;
  for (const auto& item : items) {
    listed += item.name + (item.isFolder ? "(folder) " : " ");
    folderEntry = folderEntry || item.isFolder != 0;
  }
  EXPECT_TRUE(folderEntry) << listed;
}

}  // namespace
