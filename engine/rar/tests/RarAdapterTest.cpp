/*
 * Runs CRarAdapter against a folder of committed RAR fixtures. Listings are checked against
 * rarfile's .exp dumps and extracted bytes against unar's MD5 lists, and separate cases cover
 * comments, passwords, symlinks, selection and overwrite, volume sets, damaged copies and a
 * missing library. A RecordingHost stands in for the host: SetUp installs it as Host::Current, so
 * the static Host::Callback passed to each operation records messages and replies through the
 * host's answer function. Each test gets a fresh adapter bound to the library in the build's
 * binary folder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "RarAdapter.h"
#include "RarHandler.h"
#include "testing/HandlerTestSupport.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

using handler_test::Md5OfFile;
using handler_test::TempDir;
using Host = handler_test::RecordingHost;

namespace {

const fs::path kOutside = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "rar-rarfile";
// unar's results, one text file per archive, kept in the source tree beside these tests.
const fs::path kUnar = fs::path(BRONTAL_SOURCE_ROOT) / "engine/rar/tests/fixtures/unar";
// An explicit path into the build folder, so the adapter under test never depends on the library
// search path.
const std::string kLibrary = std::string(BRONTAL_BIN_DIR) + "/libUnRar32Dll.so";

// One entry parsed from an .exp file; its sizes stay zero and its crc empty when the entry's block
// lacks those lines.
struct ExpectedEntry {
  std::string name;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  std::string crc;  // "0x%08x" as rarfile prints it, empty when absent
  bool folder = false;
  bool link = false;
};

// The entries of a rarfile ".exp" listing.
std::vector<ExpectedEntry> ReadExp(const fs::path& archive) {
  // A missing .exp file yields an empty vector, because the stream fails its first getline.
  std::ifstream in(archive.string() + ".exp");
  std::vector<ExpectedEntry> entries;
  std::string line;
  std::smatch m;
  // Group 2 is the is= flag word: a D anywhere in it marks a folder, and an L marks a link.
  static const std::regex start(R"(^(R5_)?FILE: .* is=(\S+))");
  // cmp is the packed size and dec the unpacked one, captured in that order.
  static const std::regex sizes(R"( cmp=(\d+) dec=(\d+))");
  static const std::regex crc(R"(^  crc=(0x[0-9a-f]{8}))");
  static const std::regex name(R"(^  name=(.*)$)");
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, start)) {
      entries.push_back({});
      entries.back().folder = m[2].str().find('D') != std::string::npos;
      entries.back().link = m[2].str().find('L') != std::string::npos;
    } else if (entries.empty()) {
      continue;
    } else if (std::regex_search(line, m, sizes)) {
      entries.back().packed = std::stoull(m[1]);
      entries.back().unpacked = std::stoull(m[2]);
    } else if (std::regex_search(line, m, crc)) {
      entries.back().crc = m[1];
    } else if (std::regex_search(line, m, name)) {
      entries.back().name = m[1];
    }
  }
  return entries;
}

// Lowercases byte by byte; the cast to unsigned char keeps tolower defined for bytes above 127,
// such as UTF-8 name bytes.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Drops every trailing slash, so the adapter's folder name 'sub/dir2/' compares equal to a listing
// that writes 'sub/dir2'.
std::string TrimSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}


class RarAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static callback reaches this test's host through Host::Current, so it must be set before
    // any operation passes Host::Callback.
    Host::Current() = &host;
    ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  }
  // Builds a request for a fixture by file name, routed to the recording host; mode 2 is used
  // below to skip existing files.
  ExtractRequest Request(const std::string& archive, const fs::path& dest, int overwriteMode = 0) {
    ExtractRequest r;
    r.archivePath = (kOutside / archive).string();
    r.destination = dest.string();
    r.overwriteMode = overwriteMode;
    r.callback = &Host::Callback;
    return r;
  }

  CRarAdapter rar{kLibrary};
  Host host;
};

// Later volumes are read through the first.
bool IsLaterVolume(const std::string& name) {
  // Only the .part2. and .part3. forms are matched; an old-style .r00 volume does not end in .rar
  // and is dropped by the extension test instead.
  return name.find(".part2.") != std::string::npos || name.find(".part3.") != std::string::npos;
}

// Every fixture: the listing matches rarfile's names and sizes, the test passes
// (with the password "password" where one is asked), and where unar extracts
// the archive our files have its bytes.
TEST_F(RarAdapterTest, EveryFixtureListsTestsAndExtracts) {
  // Answers every password query with 'password' and EHR_YES; every message returns 0, which lets
  // the walk go on.
  host.answer = [](int code, std::string* strA, int* reply) {
    if (code == EHC_QUERY_PASSWORD) {
      *strA = "password";
      *reply = EHR_YES;
    }
    return 0;
  };
  size_t archives = 0;
  for (const auto& file : fs::directory_iterator(kOutside)) {
    const std::string archive = file.path().filename().string();
    // Later volumes are skipped here; reading a set from a later volume is covered in
    // LaterVolumesReadTheSetFromItsFirst.
    if (file.path().extension() != ".rar" || IsLaterVolume(archive)) continue;
    SCOPED_TRACE(archive);
    ++archives;
    const fs::path path = kOutside / archive;
    // Entries are compared by position, so the adapter must list them in the same order as
    // rarfile.
    const auto expected = ReadExp(path);
    std::vector<ArchiveItem> items;
    ASSERT_EQ(rar.List(path, items, &Host::Callback), AR_OK);
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(TrimSlash(items[i].name), TrimSlash(expected[i].name));
      // For a link only the name is compared; for a folder, the name and the folder flag.
      if (expected[i].link) continue;
      EXPECT_EQ(items[i].isFolder != 0, expected[i].folder);
      if (expected[i].folder) continue;
      EXPECT_EQ(items[i].originalSize, expected[i].unpacked);
      EXPECT_EQ(items[i].packedSize, expected[i].packed);
      // When rarfile's listing has no CRC line, the CRC check is skipped.
      if (!expected[i].crc.empty()) {
        EXPECT_EQ(Lower(items[i].crc), expected[i].crc);
      }
    }
    EXPECT_EQ(rar.Test(path, &Host::Callback), AR_OK);

    // Without a .txt file the first line reads empty, not 'status 0', so the archive is not
    // extracted.
    std::ifstream unar(kUnar / (archive + ".txt"));
    std::string line;
    std::getline(unar, line);
    // unar also writes the earlier versions of a file, which are not listed.
    if (line != "status 0" || archive == "rar3-versions.rar") continue;
    TempDir dest;
    const int extracted = rar.Extract(Request(archive, dest.path()));
    // Links pointing out of the destination are refused, and say so.
    if (archive.find("symlink") == std::string::npos) {
      EXPECT_EQ(extracted, AR_OK);
    }
    while (std::getline(unar, line)) {
      const size_t tab = line.find('\t');
      // Each remaining line is an MD5, a tab, then a path relative to the destination.
      EXPECT_EQ(Md5OfFile(dest.path() / line.substr(tab + 1)), line.substr(0, tab)) << line;
    }
  }
  // Guards against an empty or misplaced fixture folder passing with no checks: more than 45 first
  // volumes must have been walked.
  EXPECT_GT(archives, 45u);
}

TEST_F(RarAdapterTest, ListingShowsFoldersMethodsAttributesAndTotals) {
  std::vector<ArchiveItem> items;
  ASSERT_EQ(rar.List(kOutside / "rar3-subdirs.rar", items, &Host::Callback), AR_OK);
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[4].name, "sub/dir2/");
  EXPECT_EQ(items[4].isFolder, 1);
  EXPECT_EQ(items[4].attributes, "-d----  ");
  EXPECT_EQ(items[0].method, "Stored(m0)");
  EXPECT_EQ(items[0].crc, "0xC904A4C7");
  EXPECT_EQ(items[0].ratio, "100.0%");
  EXPECT_EQ(items[2].name, "sub/üȵĩöḋè/file.txt");
  // Listing reports each entry to the host as it is found, ten reports for ten entries.
  EXPECT_EQ(host.Count(EHC_FOUND_ITEM), 10);
  EXPECT_EQ(host.messages[0].text, "Found Item 'sub/dir2/file2.txt'...");

  ArchiveTotals info;
  std::string comment;
  ASSERT_EQ(rar.Info((kOutside / "rar3-subdirs.rar").string(), info, comment), AR_OK);
  EXPECT_EQ(info.files, 4);
  EXPECT_EQ(info.folders, 6);
  // originalTotal sums file sizes only: four files of 6, 8, 5 and 6 bytes give 25, and the six
  // folders add nothing.
  EXPECT_EQ(info.originalTotal, 6 + 8 + 5 + 6);
  EXPECT_EQ(info.madeByVersion, 30);
  EXPECT_EQ(info.neededVersion, 20);  // the last header's version

  items.clear();
  // A null callback is accepted; the listing then reports to nobody.
  ASSERT_EQ(rar.List(kOutside / "rar5-hlink.rar", items, nullptr), AR_OK);
  EXPECT_EQ(items[0].method, "Normal(m3)");
  // Attributes are eight characters; index 6 holds E for an encrypted entry and index 7 holds L
  // for a link, as the copy and password cases below also check.
  EXPECT_EQ(items[1].attributes, "a----- L");
}

// RAR 5 stores duplicates as copies of an earlier file: they get its bytes.
TEST_F(RarAdapterTest, FileCopiesGetTheirSourcesBytes) {
  std::vector<ArchiveItem> items;
  ASSERT_EQ(rar.List(kOutside / "rar5-dups.rar", items, nullptr), AR_OK);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[1].originalSize, 2048u);
  // A copy is flagged as a link, yet lists its source's full size.
  EXPECT_EQ(items[1].attributes.back(), 'L');
  EXPECT_EQ(rar.Test(kOutside / "rar5-dups.rar", nullptr), AR_OK);
  TempDir dest;
  EXPECT_EQ(rar.Extract(Request("rar5-dups.rar", dest.path())), AR_OK);
  EXPECT_EQ(fs::file_size(dest.path() / "stest2.txt"), 2048u);
  // The copy and its source must hold identical bytes.
  EXPECT_EQ(Md5OfFile(dest.path() / "stest2.txt"), Md5OfFile(dest.path() / "stest1.txt"));
}

// Archive comments, stored or packed with the archive's own method, in every
// place the versions keep them.
TEST_F(RarAdapterTest, CommentsAreRead) {
  // Expected texts keep trailing newlines exactly as stored: the RAR 3 and RAR 5 comments end in
  // one, and the older ones do not.
  const std::pair<const char*, const char*> cases[] = {
      {"rar5-blake.rar", "RAR5 archive - blake\n"},
      {"rar3-comment-plain.rar", "RARcomment\n"},
      {"rar202-comment-nopsw.rar", "RARcomment"},
      {"rar15-comment.rar", "RARcomment -----"},
  };
  for (const auto& [archive, text] : cases) {
    SCOPED_TRACE(archive);
    ArchiveTotals info;
    std::string comment;
    ASSERT_EQ(rar.Info((kOutside / archive).string(), info, comment), AR_OK);
    EXPECT_EQ(comment, text);
  }
  ArchiveTotals info;
  std::string comment;
  ASSERT_EQ(rar.Info((kOutside / "rar5-blake.rar").string(), info, comment), AR_OK);
  // This RAR 5 archive gives 50, against 20 for the RAR 3 archive in the listing test.
  EXPECT_EQ(info.neededVersion, 50);
}

TEST_F(RarAdapterTest, EncryptedFilesWithoutAPasswordAreSkipped) {
  TempDir dest;
  ExtractRequest r = Request("rar5-psw.rar", dest.path());
  // With no callback, no password can be asked, so encrypted files are skipped rather than failed.
  r.callback = nullptr;
  EXPECT_EQ(rar.Extract(r), AR_SKIPPED_ENCRYPTED);
  // Skipped files leave the destination empty.
  EXPECT_TRUE(fs::is_empty(dest.path()));
  EXPECT_EQ(rar.Test(kOutside / "rar3-comment-psw.rar", nullptr), AR_SKIPPED_ENCRYPTED);

  std::vector<ArchiveItem> items;
  ASSERT_EQ(rar.List(kOutside / "rar5-psw.rar", items, nullptr), AR_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].attributes.substr(6), "E ");
  ArchiveTotals info;
  std::string comment;
  ASSERT_EQ(rar.Info((kOutside / "rar5-psw.rar").string(), info, comment), AR_OK);
  // Both entries count as encrypted, yet the comment is read without a password, just as the
  // listing above needed none.
  EXPECT_EQ(info.encrypted, 2);
  EXPECT_EQ(comment, "RAR5 archive - nohdr-password\n");

  // count starts at 7, so the check proves that Identify writes 0: with encrypted headers the
  // archive is recognised but its entries are not counted.
  unsigned count = 7;
  EXPECT_TRUE(rar.Identify((kOutside / "rar5-hpsw.rar").string(), &count));
  EXPECT_EQ(count, 0u);
  // With headers encrypted and no callback to supply a password, listing fails.
  EXPECT_NE(rar.List(kOutside / "rar3-comment-hpsw.rar", items, nullptr), AR_OK);
}

// The password is asked once per operation; a wrong one fails as such and
// writes nothing.
TEST_F(RarAdapterTest, PasswordsAreAskedOnceAndWrongOnesWriteNothing) {
  // Captured by reference, so each iteration changes what the host answers.
  std::string answer;
  host.answer = [&](int code, std::string* strA, int* reply) {
    if (code == EHC_QUERY_PASSWORD) {
      *strA = answer;
      *reply = EHR_YES;
    }
    return 0;
  };
  for (const char* archive : {"rar5-psw.rar", "rar5-hpsw.rar", "rar5-psw-blake.rar",
                              "rar3-comment-psw.rar", "rar3-comment-hpsw.rar",
                              "rar202-comment-psw.rar"}) {
    SCOPED_TRACE(archive);
    answer = "password";
    host.messages.clear();
    TempDir good;
    EXPECT_EQ(rar.Extract(Request(archive, good.path())), AR_OK);
    // Exactly one password query per extraction, however many encrypted entries or headers the
    // archive holds.
    EXPECT_EQ(host.Count(EHC_QUERY_PASSWORD), 1);
    EXPECT_FALSE(fs::is_empty(good.path()));

    answer = "wrong";
    TempDir bad;
    EXPECT_EQ(rar.Extract(Request(archive, bad.path())), AR_BAD_PASSWORD);
    // A wrong password leaves no partial file behind.
    EXPECT_TRUE(fs::is_empty(bad.path()));
    // Testing reports the wrong password the same way.
    EXPECT_EQ(rar.Test(kOutside / archive, &Host::Callback), AR_BAD_PASSWORD);
  }
}

// A header that cannot be read is a failure, not the end of the archive.
TEST_F(RarAdapterTest, UnreadableArchivesFail) {
  std::vector<ArchiveItem> items;
  // A path that does not exist fails to open; a file that is not a RAR archive fails with some
  // other code.
  EXPECT_EQ(rar.List(kOutside / "no-such.rar", items, nullptr), AR_CANNOT_OPEN_ARCHIVE);
  EXPECT_NE(rar.List(kOutside / "LICENSE", items, nullptr), AR_OK);
}

// Our header walk and libarchive meet cut and altered archives: nothing crashes
// and nothing lands outside the destination.
// Cut and altered copies of every fixture: nothing crashes, nothing lands
// outside the destination, memory and time stay bounded, and a copy cut
// short never passes its test.
TEST_F(RarAdapterTest, CutAndAlteredArchivesFailCleanly) {
  host.answer = [](int code, std::string* strA, int* reply) {
    if (code == EHC_QUERY_PASSWORD) {
      *strA = "password";
      *reply = EHR_YES;
    }
    return 0;
  };
  const auto started = std::chrono::steady_clock::now();
  for (const auto& file : fs::directory_iterator(kOutside)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".rar" || IsLaterVolume(name)) continue;
    TempDir copies;
    // Damaged copies go into a temporary folder removed after each fixture; the results of List,
    // Info and Extract are ignored, so only crashes, escapes and bounds are checked.
    for (const auto& copy : handler_test::MakeDamagedCopies(file.path(), copies.path(), 12)) {
      SCOPED_TRACE(name + " " + copy.filename().string());
      std::vector<ArchiveItem> items;
      rar.List(copy, items, &Host::Callback);
      const int tested = rar.Test(copy, &Host::Callback);
      // Cut copies of single-volume archives lose data or their end.
      if (copy.filename().string().rfind("cut", 0) == 0 && copy.filename() != "cut0.rar" &&
          name.find("vols") == std::string::npos && name != "rar3-old.rar") {
        EXPECT_NE(tested, AR_OK) << fs::file_size(copy);
      }
      ArchiveTotals info;
      std::string comment;
      rar.Info(copy.string(), info, comment);
      TempDir dest;
      // The destination is subfolder x of a fresh folder, so anything written one level up shows
      // in the parent.
      ExtractRequest r = Request(name, dest.path() / "x");
      r.archivePath = copy.string();
      rar.Extract(r);
      // Any entry other than x in the parent is a file that landed outside the destination.
      for (const auto& entry : fs::directory_iterator(dest.path())) EXPECT_EQ(entry.path().filename(), "x");
    }
  }
  // All fixtures and their damaged copies together must finish within a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's quarantine keeps freed memory resident
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // The limit, 256 MiB, is the peak for the whole test process, not only this test.
  EXPECT_LT(usage.ru_maxrss, 256 * 1024);  // KiB
#endif
}

TEST_F(RarAdapterTest, SymlinkTraversalStaysInside) {
  TempDir root;
  const fs::path dest = root.path() / "dest";
  // The archive fails as a whole, yet its file is written inside dest/up, with up a real folder
  // rather than a link, and nothing reaches root.
  EXPECT_NE(rar.Extract(Request("rar5-evil-symlink-traversal.rar", dest)), AR_OK);
  EXPECT_FALSE(fs::exists(root.path() / "pwned.txt"));
  EXPECT_FALSE(fs::is_symlink(dest / "up"));
  EXPECT_TRUE(fs::exists(dest / "up/pwned.txt"));

  TempDir links;
  // The link inside the destination is created; the one pointing outside is not created at all,
  // not even as a dangling link, and the result is AR_LINK_OUTSIDE.
  EXPECT_EQ(rar.Extract(Request("rar5-symlink-unix.rar", links.path())), AR_LINK_OUTSIDE);
  EXPECT_EQ(fs::read_symlink(links.path() / "data_link"), "data.txt");
  EXPECT_FALSE(fs::exists(fs::symlink_status(links.path() / "random_link")));
}

TEST_F(RarAdapterTest, SelectionOverwriteAndCancel) {
  TempDir dest;
  ExtractRequest r = Request("rar3-subdirs.rar", dest.path());
  // Selections use backslash masks: 'sub/dir1\\*.*' takes what lies under sub/dir1 and nothing
  // from sub/dir2.
  r.selection = {{"sub/dir1\\*.*"}};
  ASSERT_EQ(rar.Extract(r), AR_OK);
  EXPECT_TRUE(fs::exists(dest.path() / "sub/dir1/file1.txt"));
  EXPECT_FALSE(fs::exists(dest.path() / "sub/dir2"));

  // Skip all: the existing file stays, with a notice; the walk goes on.
  std::ofstream(dest.path() / "sub/dir1/file1.txt") << "mine";
  r.selection = {{"sub\\*.*"}};
  // Mode 2 skips existing files, as the unchanged 'mine' and the 'Skipping' notice show.
  r.overwriteMode = 2;
  ASSERT_EQ(rar.Extract(r), AR_OK);
  EXPECT_EQ(WholeFile(dest.path() / "sub/dir1/file1.txt"), "mine");
  EXPECT_TRUE(fs::exists(dest.path() / "sub/dir2/file2.txt"));
  EXPECT_TRUE(host.Saw("Skipping '"));

  // A stop from the host ends the extraction as cancelled.
  host.answer = [](int code, std::string*, int*) { return code == EHC_NOTICE ? 1 : 0; };
  TempDir other;
  // A non-zero answer to a notice stops the walk, and extraction reports AR_CANCELLED.
  EXPECT_EQ(rar.Extract(Request("rar3-subdirs.rar", other.path())), AR_CANCELLED);
}

TEST_F(RarAdapterTest, VolumesAreFoundBesideTheFirst) {
  unsigned count = 0;
  // Counted from part1, the whole set holds two entries.
  EXPECT_TRUE(rar.Identify((kOutside / "rar5-vols.part1.rar").string(), &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(rar.Test(kOutside / "rar5-vols.part1.rar", &Host::Callback), AR_OK);
  // Two items are tested, and the last message names the last file tested, which lies in vols/.
  EXPECT_EQ(host.Count(EHC_ITEM_DONE), 2);
  EXPECT_EQ(host.messages.back().text, "Testing 'vols/smallfile.txt'...");
}

// A later volume opened reads the whole set from its first volume, found by
// the set's naming; without the first, every operation says it is missing.
TEST_F(RarAdapterTest, LaterVolumesReadTheSetFromItsFirst) {
  // Each pair is a set's first volume and a later one; rar3-old uses the old .rar and .r00 naming.
  const std::pair<const char*, const char*> sets[] = {
      {"rar3-vols.part1.rar", "rar3-vols.part2.rar"},
      {"rar5-vols.part1.rar", "rar5-vols.part3.rar"},
      {"rar3-old.rar", "rar3-old.r00"},
  };
  for (const auto& [first, later] : sets) {
    SCOPED_TRACE(later);
    std::vector<ArchiveItem> whole, fromLater;
    ASSERT_EQ(rar.List(kOutside / first, whole, nullptr), AR_OK);
    ASSERT_EQ(rar.List(kOutside / later, fromLater, nullptr), AR_OK);
    ASSERT_EQ(fromLater.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(fromLater[i].name, whole[i].name);
    EXPECT_EQ(rar.Test(kOutside / later, nullptr), AR_OK);
    TempDir dest;
    ExtractRequest r = Request(later, dest.path());
    EXPECT_EQ(rar.Extract(r), AR_OK);
    // The first entry, extracted through the later volume, has its full listed size.
    EXPECT_EQ(fs::file_size(dest.path() / TrimSlash(whole[0].name)), whole[0].originalSize);

    // The later volumes alone: never a file written, never "Bad CRC".
    TempDir alone;
    for (const auto& file : fs::directory_iterator(kOutside)) {
      const std::string name = file.path().filename().string();
      // stem is the name up to the first dot, such as 'rar3-vols' from 'rar3-vols.part1.rar';
      // every other file of the set except the .exp listings is copied.
      const std::string stem = std::string(first).substr(0, std::string(first).find('.'));
      if (name.rfind(stem + ".", 0) == 0 && name != first && name.find(".exp") == std::string::npos)
        fs::copy_file(file.path(), alone.path() / name);
    }
    const fs::path lone = alone.path() / later;
    // Starts at 7 so the check proves that Identify writes 0 when the first volume is missing.
    unsigned count = 7;
    EXPECT_TRUE(rar.Identify(lone.string(), &count));
    EXPECT_EQ(count, 0u);
    host.messages.clear();
    std::vector<ArchiveItem> items;
    // Listing fails with AR_FIRST_VOLUME_MISSING and adds no item.
    EXPECT_EQ(rar.List(lone, items, &Host::Callback), AR_FIRST_VOLUME_MISSING);
    EXPECT_TRUE(items.empty());
    // Named: the volume to put beside it, as a notice and as the failed item.
    EXPECT_TRUE(host.Saw("The first volume of the set, '" + std::string(first) + "', is missing"));
    ASSERT_EQ(host.Count(EHC_ITEM_FAILED), 1);
    for (const auto& m : host.messages) {
      if (m.code == EHC_ITEM_FAILED) {
        // The failed item's text is the missing volume's name, and its percent field carries the
        // result code, so 'rar3-vols.part1.rar/' is followed by AR_FIRST_VOLUME_MISSING's value.
        EXPECT_EQ(m.text + "/" + std::to_string(m.percent),
                  std::string(first) + "/" + std::to_string(AR_FIRST_VOLUME_MISSING));
      }
    }
    EXPECT_EQ(rar.Test(lone, &Host::Callback), AR_FIRST_VOLUME_MISSING);
    TempDir none;
    // The request is reused with the lone volume and a fresh, empty folder.
    r.archivePath = lone.string();
    r.destination = none.path().string();
    EXPECT_EQ(rar.Extract(r), AR_FIRST_VOLUME_MISSING);
    EXPECT_TRUE(fs::is_empty(none.path()));
  }
}

TEST_F(RarAdapterTest, MissingLibraryFailsCleanly) {
  // With a library path that does not exist, Identify returns false and the operations return
  // AR_UNEXPECTED.
  CRarAdapter missing((fs::path(BRONTAL_BIN_DIR) / "no-such-library.so").string());
  unsigned count = 7;
  EXPECT_FALSE(missing.Identify((kOutside / "rar5-blake.rar").string(), &count));
  std::vector<ArchiveItem> items;
  EXPECT_EQ(missing.List(kOutside / "rar5-blake.rar", items, nullptr), AR_UNEXPECTED);
  EXPECT_EQ(missing.Test(kOutside / "rar5-blake.rar", nullptr), AR_UNEXPECTED);
  // A bare name is never looked up on the library search path.
  CRarAdapter bare("libUnRar32Dll.so");
  EXPECT_EQ(bare.Test(kOutside / "rar5-blake.rar", nullptr), AR_UNEXPECTED);
  // The default places the library beside the code that holds the handler.
  EXPECT_NE(MakeRarHandler(), nullptr);
}

TEST_F(RarAdapterTest, PasswordIsCopiedWithinTheLibrarysBuffer) {
  int asked = 0;
  host.answer = [&](int code, std::string* strA, int* reply) {
    if (code == EHC_QUERY_PASSWORD) {
      ++asked;
      *strA = "a-rather-long-password";
      *reply = EHR_YES;
    }
    return 0;
  };
  CRarAdapter::Walk walk;
  walk.callback = &Host::Callback;
  // An eight-byte buffer for a 22-character password: the callback copies at most seven characters
  // and a terminator.
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(CRarAdapter::OnRarCallback(UNRAR_MSG_NEED_PASSWORD, reinterpret_cast<intptr_t>(&walk),
                                       reinterpret_cast<intptr_t>(buffer), sizeof buffer), 0);
  EXPECT_STREQ(buffer, "a-rathe");
  // One answer serves every later request of the operation.
  EXPECT_EQ(CRarAdapter::OnRarCallback(UNRAR_MSG_NEED_PASSWORD, reinterpret_cast<intptr_t>(&walk),
                                       reinterpret_cast<intptr_t>(buffer), sizeof buffer), 0);
  // The host was asked only once; the second request was answered from the password kept in walk.
  EXPECT_EQ(asked, 1);
}

}  // namespace
