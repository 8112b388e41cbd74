/*
 * Checks the reading side of the ZIP adapter against fixture archives: listing texts and totals,
 * name decoding, archive testing, and extraction with its overwrite, password, filter, link and
 * path rules. Each test calls the adapter's free functions directly, with null for the first two
 * arguments, and compares the results with zipinfo reports, expected names or the files written to
 * disk. ExtractSandbox gives each extraction a fresh temporary root whose dest folder is the
 * target, so Outside() can show that nothing was written beside it. Host and HostCallback stand in
 * for the user interface and reach each other through g_host, so a HostScope must be alive
 * whenever HostCallback is passed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DynaZipCommand.h"
#include "ResultCodes.h"
#include "WholeFile.h"
#include "ZipAdapter.h"
#include "ZipAdapterTestFiles.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Full path of one of the adapter's own fixture archives, e.g. Fixture("folders.zip") below
// kZipkitFixtures.
std::string Fixture(const char* name) { return (kZipkitFixtures / name).string(); }

// Owns a fresh folder below /tmp for one test and removes it, with everything written into it,
// when it goes out of scope.
struct ExtractSandbox {
  // dest is only a path: the extraction creates it, and a test that needs it beforehand creates it
  // itself.
  fs::path root, dest;
  ExtractSandbox() {
    // mkdtemp replaces the X's in place, so the template must be a writable array and not a string
    // literal.
    char tmpl[] = "/tmp/zipadapter-XXXXXX";
    root = mkdtemp(tmpl);
    dest = root / "dest";
  }
  ~ExtractSandbox() { fs::remove_all(root); }
  // Every path below root except those below dest.
  std::vector<std::string> Outside() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const auto rel = fs::relative(e.path(), root).string();
      // rfind("dest/", 0) == 0 is a prefix test, so "dest" itself and every path under it are
      // dropped, while a sibling such as "destination" would still be reported.
      if (rel != "dest" && rel.rfind("dest/", 0) != 0) found.push_back(rel);
    }
    return found;
  }
};

// A host that records every call and answers from its settings.
struct Host {
  // One recorded notice: its code, its text and strA copied at call time (null becomes empty), and
  // its percent.
  struct Call {
    int code;
    std::string text, strA;
    int percent;
  };
  std::vector<Call> calls;
  // The answer given to every overwrite question; the tests set EHR_ALL, EHR_NO, EHR_YES or
  // EHR_CANCEL.
  int renameReply = EHR_NO;
  // When not empty, written back through strA on an overwrite question as the new name for the
  // entry.
  std::string newName;
  std::string password;  // empty: refuse the password question
  // Negative means never stop; a value n makes the callback ask to stop at found notice n + 1.
  int stopAfterFound = -1;

  // Counts the recorded calls with this code; when called from HostCallback, this includes the
  // call being handled.
  int Count(int code) const {
    int n = 0;
    for (const auto& c : calls) n += c.code == code;
    return n;
  }
};
// Set only by HostScope, and HostCallback dereferences it without a check.
Host* g_host = nullptr;

// Records the call before answering, so Count already includes it. A return of 0 lets the adapter
// go on; the tests expect a nonzero return to stop the run with AR_APP_CANCELLED.
int HostCallback(int code, const char* text, int percent, void*, OverwriteQueryInfo* info, int, int,
                 std::string* strA, std::string*, int* reply) {
  Host& h = *g_host;
  h.calls.push_back({code, text ? text : "", strA ? *strA : "", percent});
  switch (code) {
    case EHC_QUERY_RENAME:
      EXPECT_NE(info, nullptr);
      *reply = h.renameReply;
      if (!h.newName.empty()) *strA = h.newName;
      return 0;
    case EHC_QUERY_PASSWORD:
      // An empty password answers EHR_CANCEL and leaves strA alone; a set one is handed back
      // through strA with the reply untouched.
      if (h.password.empty())
        *reply = EHR_CANCEL;
      else
        *strA = h.password;
      return 0;
    case EHC_FOUND_ITEM:
      // Example: with stopAfterFound 3, the fourth found notice is pushed first, Count gives 4 > 3
      // and 1 is returned; the first three notices get 0.
      return h.stopAfterFound >= 0 && h.Count(EHC_FOUND_ITEM) > h.stopAfterFound ? 1 : 0;
    default:
      return 0;
  }
}

// Points g_host at its own Host for its lifetime and clears it on destruction, so each scope
// starts with no calls recorded.
struct HostScope {
  Host host;
  HostScope() { g_host = &host; }
  ~HostScope() { g_host = nullptr; }
};

// Lists one archive; the entry count the adapter writes back is discarded.
int List(const std::string& path, std::vector<ArchiveItem>* items, EngineHostCallback cb = nullptr) {
  unsigned count = 0;
  return ZipListEntries(nullptr, nullptr, path.c_str(), items, &count, cb);
}

// By default extracts with the quoted spec "*.*", an empty filter, no password and folder names
// kept; the tests pass overwriteMode 3 to overwrite, 2 to skip and 0 to ask.
int Extract(const std::string& path, const fs::path& dest, int overwriteMode,
            EngineHostCallback cb, const char* password = "", const char* spec = "\"*.*\"",
            const char* filter = "", int useFolderNames = 1) {
  return ZipExtractFiles(nullptr, nullptr, path.c_str(), spec, dest.c_str(), filter, password, 1, 1,
                         useFolderNames, overwriteMode, cb);
}

// The entries of a `zipinfo -v` report, by name.
struct ZipinfoEntry {
  std::string crc, method, date, security;
  uint64_t packed = 0, size = 0;
};

// Walks the report line by line. A "Central directory entry #" line starts an entry and its dash
// line is skipped; the next line longer than two characters that is not a "  There ..." note is
// the name, with its two-space indent removed. Field lines after that fill the named entry, and
// lines before the first name are ignored.
std::map<std::string, ZipinfoEntry> ReadZipinfo(const fs::path& report) {
  std::map<std::string, ZipinfoEntry> entries;
  std::istringstream in(WholeFile(report));
  std::string line, name;
  bool expectName = false;
  // Returns the text after the first colon with its leading spaces removed, or an empty string
  // when nothing follows.
  auto value = [](const std::string& l) {
    const size_t colon = l.find(':');
    size_t start = l.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? std::string() : l.substr(start);
  };
  while (std::getline(in, line)) {
    if (line.rfind("Central directory entry #", 0) == 0) {
      expectName = true;
      std::getline(in, line);  // dashes
      continue;
    }
    if (expectName && line.size() > 2 && line.rfind("  There ", 0) != 0) {
      name = line.substr(2);
      // Creates the entry even when no field line follows, so the map size counts every central
      // directory entry.
      entries[name];
      expectName = false;
      continue;
    }
    if (name.empty()) continue;
    ZipinfoEntry& e = entries[name];
    if (line.find("32-bit CRC value (hex):") != std::string::npos) e.crc = value(line);
    if (line.find("compression method:") != std::string::npos) e.method = value(line);
    // Keeps everything after "):", including the leading space, which the stream extraction in
    // DateFromZipinfo skips.
    if (line.find("(DOS date/time):") != std::string::npos) e.date = line.substr(line.find("):") + 2);
    if (line.find("file security status:") != std::string::npos) e.security = value(line);
    // The two leading spaces stop this test from also matching "uncompressed size:", which
    // contains the same words.
    if (line.find("  compressed size:") != std::string::npos) e.packed = std::stoull(value(line));
    if (line.find("uncompressed size:") != std::string::npos) e.size = std::stoull(value(line));
  }
  return entries;
}

std::string DateFromZipinfo(std::string text) {
  // "2021 Mar 14 15:09:26" -> "03/14/2021  15:09:26"
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::istringstream in(text);
  std::string year, mon, day, time;
  in >> year >> mon >> day >> time;
  // The month's table index plus one and the day are zero-padded to two digits, so day "4" becomes
  // "04"; a month name missing from the table leaves m at 12 and prints 13.
  int m = 0;
  while (m < 12 && mon != months[m]) ++m;
  char out[40];
  std::snprintf(out, sizeof out, "%02d/%02d/%s  %s", m + 1, std::stoi(day), year.c_str(), time.c_str());
  return out;
}

// Compares each entry of each fixture that has a .zipinfo report against that report: CRC, both
// sizes, date, encryption and method.
TEST(ZipAdapterList, TextsAgreeWithZipinfo) {
  // The fixtures were made in UTC: their extended times then show as their DOS stamps.
  const char* zone = std::getenv("TZ");
  const std::string savedZone = zone != nullptr ? zone : "";
  // TZ is forced to UTC for the listing and restored afterwards, or removed again if it was unset;
  // tzset makes the C library read the variable again.
  setenv("TZ", "UTC", 1);
  tzset();
  int checked = 0;
  for (const auto& file : fs::directory_iterator(kZipkitFixtures)) {
    if (file.path().extension() != ".zipinfo") continue;
    const auto zipPath = fs::path(file.path()).replace_extension(".zip");
    SCOPED_TRACE(zipPath.filename().string());
    const auto expected = ReadZipinfo(file.path());
    std::vector<ArchiveItem> items;
    ASSERT_EQ(List(zipPath, &items), 0);
    ASSERT_EQ(items.size(), expected.size());
    for (const auto& item : items) {
      SCOPED_TRACE(item.name);
      const auto it = expected.find(item.name);
      ASSERT_NE(it, expected.end());
      const ZipinfoEntry& e = it->second;
      // The listed CRC carries a two-character prefix that is dropped, and zipinfo's hex is
      // upper-cased before the comparison.
      EXPECT_EQ(item.crc.substr(2), [](std::string s) {
        for (char& c : s) c = static_cast<char>(toupper(c));
        return s;
      }(e.crc));
      EXPECT_EQ(item.originalSize, e.size);
      EXPECT_EQ(item.packedSize, e.packed);
      EXPECT_EQ(item.date, DateFromZipinfo(e.date));
      EXPECT_EQ(item.encryption != "none", e.security == "encrypted");
      // Any method zipinfo reports other than stored or deflated maps to the listed method itself,
      // so for such entries this check passes whatever the listing says.
      const std::string expectedMethod = e.method == "none (stored)" ? "Store"
          : e.method == "deflated (enhanced-64k)" ? "Deflate64"
          : e.method.rfind("deflated", 0) == 0 ? "Deflate" : item.method;  // AES: inner method
      EXPECT_EQ(item.method, expectedMethod);
      ++checked;
    }
  }
  // Keeps an empty or misplaced fixture folder from letting the test pass with nothing checked.
  EXPECT_GT(checked, 20);
  if (zone != nullptr) setenv("TZ", savedZone.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(ZipAdapterList, EntryTextsFoldersAndTotals) {
  std::vector<ArchiveItem> items;
  ASSERT_EQ(List(Fixture("folders.zip"), &items), 0);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].name, "docs/");
  EXPECT_EQ(items[0].isFolder, 16);
  EXPECT_EQ(items[0].attributes, "-D----  ");
  EXPECT_EQ(items[3].name, "docs/a.txt");
  EXPECT_EQ(items[3].attributes, "-----R  ");
  EXPECT_EQ(items[4].ratio, "0.0%");
  EXPECT_EQ(items[2].ratio, "46.5%");
  EXPECT_EQ(items[2].index, 2);

  ArchiveTotals totals;
  ASSERT_EQ(ZipGetArchiveInfo(nullptr, nullptr, Fixture("folders.zip").c_str(), &totals), 0);
  EXPECT_EQ(totals.comment, "A comment\r\nsecond line");  // zip stores the comment with CRLF
  EXPECT_EQ(totals.files, 3);
  EXPECT_EQ(totals.folders, 2);
  EXPECT_EQ(totals.originalTotal, 13899);
  EXPECT_EQ(totals.neededVersion, 20) << "the deflated entry needs 2.0, the folders 1.0";
  EXPECT_EQ(totals.encrypted, 0);
}

TEST(ZipAdapterList, EncryptionAnswersForTheArchiveGiven) {
  std::vector<ArchiveItem> items;
  ASSERT_EQ(List(Fixture("traditional.zip"), &items), 0);
  EXPECT_EQ(items[0].encryption, "Zip 2.04 Compatible");
  EXPECT_EQ(items[0].attributes, "-----RE ");
  ASSERT_EQ(List(Fixture("aes256.zip"), &items), 0);
  EXPECT_EQ(items[1].encryption, "wZip AES-2 [256 bit]");
  EXPECT_EQ(items[1].method, "Deflate");
  ASSERT_EQ(List(Fixture("aes128.zip"), &items), 0);
  EXPECT_EQ(items[1].encryption, "wZip AES-2 [128 bit]");

  // The last walk listed an encrypted archive; the question is about another one.
  EXPECT_EQ(ZipHasEncryptedEntries(nullptr, nullptr, Fixture("folders.zip").c_str()), 0);
  ASSERT_EQ(List(Fixture("folders.zip"), &items), 0);
  EXPECT_EQ(ZipHasEncryptedEntries(nullptr, nullptr, Fixture("aes192.zip").c_str()), 1);
  // A null path answers 0 rather than failing.
  EXPECT_EQ(ZipHasEncryptedEntries(nullptr, nullptr, nullptr), 0);
}

TEST(ZipAdapterList, NamesDecodeByTheirHost) {
  // All three fixtures must each list one entry with the identical UTF-8 name.
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"utf8.zip", {"caf\xc3\xa9.txt"}},
      {"unix-utf8-unflagged.zip", {"caf\xc3\xa9.txt"}},
      {"cp437.zip", {"caf\xc3\xa9.txt"}},
  };
  for (const auto& [name, names] : cases) {
    std::vector<ArchiveItem> items;
    ASSERT_EQ(List(Fixture(name), &items), 0) << name;
    std::vector<std::string> listed;
    for (const ArchiveItem& item : items) listed.push_back(item.name);
    EXPECT_EQ(listed, names) << name;
  }
}

TEST(ZipAdapterExtract, DosHostNamesLandAsCp437) {
  ExtractSandbox box;
  // Extraction must write the decoded names as UTF-8 file names; each expected path is looked for
  // under dest.
  ASSERT_EQ(Extract(Fixture("cp437_dos_host.zip"), box.dest, 3, nullptr), 0);
  for (const char* p : {"Gr\xc3\xb6\xc3\x9f" "e.txt", "sub/\xc3\x84rger.txt", "\xc3\x9c" "bersicht.txt"})
    EXPECT_TRUE(fs::exists(box.dest / p)) << p;
}

// Every path an extraction made below `root`, folders included.
std::vector<std::string> PathsBelow(const fs::path& root) {
  std::vector<std::string> paths;
  // Paths are relative to root and sorted, so they compare equal to PathsOf, whose std::set orders
  // strings by the same operator<.
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.push_back(fs::relative(e.path(), root).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The paths a list of entry names makes: each name and the folders above it.
std::vector<std::string> PathsOf(const std::vector<std::string>& names) {
  std::set<std::string> paths;
  for (std::string name : names) {
    // A folder entry such as "表だよ/" loses its slash to match the folder on disk. Example:
    // "sub/Ärger.txt" inserts "sub" and then "sub/Ärger.txt", and the set drops repeated folders.
    if (!name.empty() && name.back() == '/') name.pop_back();
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      paths.insert(name.substr(0, slash));
    paths.insert(name);
  }
  return {paths.begin(), paths.end()};
}

// Names without the UTF-8 flag in every code page, each archive read in one
// encoding decided from all its names: archives from other projects' test
// suites (the names their tests expect) and Windows-like writers. Each lists and
// extracts under its maker's names, and extraction makes no other folder.
TEST(ZipAdapterList, NamesReadAsTheirMakersWroteThem) {
  const fs::path outside = BRONTAL_OUTSIDE_FIXTURES;
  const fs::path libarchive = outside / "names-libarchive";
  const std::vector<std::pair<fs::path, std::vector<std::string>>> cases = {
      // Windows, NTFS host, CP932: the second byte 0x5C of 表 is no separator.
      {libarchive / "test_read_format_zip_filename_cp932.zip", {"表だよ/一覧表.txt", "表だよ/漢字.txt"}},
      // Unix host, Russian in CP866 and in KOI8-R.
      {libarchive / "test_read_format_zip_filename_cp866.zip", {"ПРИВЕТ", "привет"}},
      {libarchive / "test_read_format_zip_filename_koi8r.zip", {"привет", "ПРИВЕТ"}},
      {libarchive / "test_read_format_zip_filename_utf8_jp.zip", {"表だよ/", "表だよ/一覧表.txt", "表だよ/漢字.txt"}},
      {libarchive / "test_read_format_zip_filename_utf8_ru.zip", {"ПРИВЕТ", "привет"}},
      // GB18030 and Shift-JIS names side by side in one archive.
      {outside / "names-zip2/non_utf8.zip", {"中文", "日文"}},
      {kZipkitFixtures / "cp437_dos_host.zip", {"Übersicht.txt", "Größe.txt", "naïve café.txt", "sub/Ärger.txt"}},
      {kZipkitFixtures / "cp850_dos_host.zip", {"Ação/SÃO PAULO.txt", "Água.txt", "ÊXITO.txt", "café.txt"}},
      {kZipkitFixtures / "cp1252_dos_host.zip", {"Café/Grüße.txt", "naïve.txt", "España.txt", "Bob’s résumé.txt"}},
  };
  // Each archive is listed, in entry order, and then extracted with overwrite mode 3 into a fresh
  // sandbox, whose whole tree must be exactly the names and the folders above them.
  for (const auto& [archive, names] : cases) {
    SCOPED_TRACE(archive.filename().string());
    std::vector<ArchiveItem> items;
    ASSERT_EQ(List(archive.string(), &items), 0);
    std::vector<std::string> listed;
    for (const ArchiveItem& item : items) listed.push_back(item.name);
    EXPECT_EQ(listed, names);
    ExtractSandbox box;
    ASSERT_EQ(Extract(archive.string(), box.dest, 3, nullptr), 0);
    EXPECT_EQ(PathsBelow(box.dest), PathsOf(names));
  }
}

// Deleting by the listed name finds the entry the listing showed.
TEST(ZipAdapterList, DeleteFindsEntriesByTheirListedNames) {
  ExtractSandbox box;
  // The fixture is copied into the sandbox because deletion rewrites the archive in place.
  const fs::path archive = box.root / "cp932.zip";
  fs::copy_file(fs::path(BRONTAL_OUTSIDE_FIXTURES) / "names-libarchive/test_read_format_zip_filename_cp932.zip",
                archive);
  ASSERT_EQ(ZipDeleteEntryNames(nullptr, nullptr, archive.c_str(), {"表だよ/漢字.txt"}, nullptr), 0);
  std::vector<ArchiveItem> items;
  ASSERT_EQ(List(archive.string(), &items), 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "表だよ/一覧表.txt");
  // The second deletion uses a quoted wildcard spec instead of an exact name list and removes the
  // last remaining entry.
  ASSERT_EQ(ZipDeleteEntries(nullptr, nullptr, archive.c_str(), "\"表だよ/一覧*\"", 0, nullptr), 0);
  ASSERT_EQ(List(archive.string(), &items), 0);
  EXPECT_TRUE(items.empty());
}

TEST(ZipAdapterList, EmptyArchiveAndMissingFile) {
  HostScope scope;
  std::vector<ArchiveItem> items;
  // Preset to 7 so that the check proves the adapter writes 0 for an empty archive.
  unsigned count = 7;
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, Fixture("empty.zip").c_str(), &items, &count, &HostCallback), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(scope.host.Count(EHC_FOUND_ITEM), 0);
  ArchiveTotals totals;
  EXPECT_EQ(ZipGetArchiveInfo(nullptr, nullptr, Fixture("empty.zip").c_str(), &totals), 0);
  // An archive without entries reports 255 for both versions.
  EXPECT_EQ(totals.madeByVersion, 255);
  EXPECT_EQ(totals.neededVersion, 255);
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, Fixture("empty.zip").c_str(), "", nullptr), 0);

  int n = 0;
  // A shell script is no archive: counting fails and sets n to -1.
  EXPECT_NE(ZipCountEntries(nullptr, nullptr, (kZipkitFixtures / "make-fixtures.sh").c_str(), &n), 0);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(ZipCountEntries(nullptr, nullptr, nullptr, &n), -1);
  // A missing file gives AR_FILE_NOT_FOUND and sets count to the all-ones unsigned value.
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, Fixture("absent.zip").c_str(), &items, &count, nullptr),
            AR_FILE_NOT_FOUND);
  EXPECT_EQ(count, static_cast<unsigned>(-1));
  EXPECT_EQ(ZipGetArchiveInfo(nullptr, nullptr, Fixture("folders.zip").c_str(), nullptr), -1);

  // Other bytes followed by the end record of an empty archive that does not
  // count them are no empty archive.
  ExtractSandbox box;
  const std::string garbage = (box.root / "garbage.zip").string();
  std::string bytes(300, 'g');
  // 300 filler bytes and then a 22-byte end-of-central-directory record: its 4-byte signature and
  // 18 zero bytes, so it counts no entries and no data in front of it.
  bytes += std::string("PK\x05\x06", 4) + std::string(18, '\0');
  std::ofstream(garbage, std::ios::binary) << bytes;
  EXPECT_NE(ZipCountEntries(nullptr, nullptr, garbage.c_str(), &n), 0);
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, garbage.c_str(), &items, &count, nullptr), AR_BAD_STRUCTURE);
}

TEST(ZipAdapterList, FoundNoticesAreBoundedAndAStopIsReported) {
  ExtractSandbox box;
  const std::string path = (box.root / "many.zip").string();
  int err = 0;
  // Builds a 250-entry archive with libzip directly, each entry a one-byte file named f0 to f249.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (int i = 0; i < 250; ++i) {
    const std::string name = "f" + std::to_string(i);
    zip_file_add(z, name.c_str(), zip_source_buffer(z, "x", 1, 0), 0);
  }
  ASSERT_EQ(zip_close(z), 0);

  HostScope scope;
  std::vector<ArchiveItem> items;
  ASSERT_EQ(List(path, &items, &HostCallback), 0);
  EXPECT_EQ(items.size(), 250u);
  // For 250 entries at most 100 found notices may be sent.
  EXPECT_LE(scope.host.Count(EHC_FOUND_ITEM), 100);
  ASSERT_FALSE(scope.host.calls.empty());
  const auto first = std::find_if(scope.host.calls.begin(), scope.host.calls.end(),
                                  [](const Host::Call& c) { return c.code == EHC_FOUND_ITEM; });
  ASSERT_NE(first, scope.host.calls.end());
  EXPECT_EQ(first->percent, 0);
  EXPECT_EQ(first->text, "Found Item 'f0'...");
  EXPECT_EQ(first->strA, "f0");

  scope.host.calls.clear();
  // Stops at the fourth found notice (see HostCallback); the listing must return AR_APP_CANCELLED
  // and hold fewer than all items.
  scope.host.stopAfterFound = 3;
  EXPECT_EQ(List(path, &items, &HostCallback), AR_APP_CANCELLED);
  EXPECT_LT(items.size(), 250u);
}

TEST(ZipAdapterTest, PasswordsRightWrongAndAsked) {
  // The four fixtures hold the same files under the password "secret", each archive with a
  // different encryption.
  for (const char* name : {"traditional.zip", "aes128.zip", "aes192.zip", "aes256.zip"}) {
    SCOPED_TRACE(name);
    const std::string path = Fixture(name);
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, path.c_str(), "secret", nullptr), 0);
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, path.c_str(), "wrong", nullptr), AR_BAD_PASSWORD);
    // Without a callback an empty password counts as a wrong one.
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, path.c_str(), "", nullptr), AR_BAD_PASSWORD);

    // A fresh scope for each fixture, so the question count starts at zero.
    HostScope scope;
    scope.host.password = "secret";
    ExtractSandbox box;
    // Mode 0 would ask before overwriting, but dest is new, so the only question is the password.
    ASSERT_EQ(Extract(path, box.dest, 0, &HostCallback), 0);
    EXPECT_EQ(scope.host.Count(EHC_QUERY_PASSWORD), 1);  // asked once, then kept for the run
    EXPECT_EQ(WholeFile(box.dest / "docs/a.txt"), "hello\n");
    EXPECT_EQ(fs::file_size(box.dest / "docs/sub/b.txt"), 13893u);

    // No password given when asked: the encrypted entries are skipped, nothing was cancelled.
    scope.host.password.clear();
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, path.c_str(), "", &HostCallback), AR_SKIPPED_ENCRYPTED);
  }
}

TEST(ZipAdapterTest, MethodsAndLayouts) {
  struct Case {
    const char* name;
    int result;
  } cases[] = {
      {"folders.zip", 0}, {"zip64.zip", 0}, {"streamed.zip", 0}, {"bzip2.zip", 0},
      {"cp437.zip", 0},   {"deflate64.zip", 0}, {"lzma.zip", AR_UNKNOWN_METHOD},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, Fixture(c.name).c_str(), "", nullptr), c.result) << c.name;
  EXPECT_STREQ(ExtractionErrorText(AR_UNKNOWN_METHOD), "File skipped, unknown compression method");
}

TEST(ZipAdapterTest, Deflate64ExtractsByteIdenticalAndFailsCleanlyWhenDamaged) {
  std::string block;
  uint32_t x = 1;
  // A 40000-byte block of the letters a to d from a linear congruential generator; the expected
  // file is that block twice and then 70000 Z's, 150000 bytes. The repeat lies 40000 bytes back,
  // beyond plain deflate's 32768-byte window and within Deflate64's 65536.
  for (int i = 0; i < 40000; ++i) {
    x = x * 1103515245u + 12345u;
    block += static_cast<char>('a' + (x >> 16) % 4);
  }
  const std::string expected = block + block + std::string(70000, 'Z');
  ExtractSandbox box;
  ASSERT_EQ(Extract(Fixture("deflate64.zip"), box.dest, 3, nullptr), 0);
  EXPECT_EQ(WholeFile(box.dest / "deflate64.bin"), expected);

  // Damaged data: an error, never a crash, a hang or a success.
  const std::string original = WholeFile(Fixture("deflate64.zip"));
  const std::string damaged = (box.root / "damaged.zip").string();
  uint32_t seed = 7;
  int failures = 0;
  // Sixty rounds each flip three bytes in a fresh copy, at offsets 60 to 12059; the XOR value is 1
  // to 255, never 0, so each chosen byte changes. Every round must give a nonzero test result.
  for (int round = 0; round < 60; ++round) {
    std::string bytes = original;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 1103515245u + 12345u;
      bytes[60 + (seed >> 8) % 12000] ^= static_cast<char>(1 + (seed >> 3) % 255);
    }
    std::ofstream(damaged, std::ios::binary) << bytes;
    failures += ZipTestArchive(nullptr, nullptr, damaged.c_str(), "", nullptr) != 0;
  }
  EXPECT_EQ(failures, 60);
}

TEST(ZipAdapterTest, UndecodableDataIsDamagedDataNotADamagedLayout) {
  // The directory and headers are sound; the deflate data starts with a block
  // type that does not exist. unzip -t calls it a bad CRC, as it is for us.
  ExtractSandbox box;
  const std::string path = (box.root / "bad-data.zip").string();
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  const std::string text(20000, 'q');
  zip_file_add(z, "q.txt", zip_source_buffer(z, text.data(), text.size(), 0), 0);
  ASSERT_EQ(zip_close(z), 0);
  std::string bytes = WholeFile(path);
  // A local header is 30 fixed bytes, then the name (5 bytes for "q.txt") and the extra field,
  // whose length is stored at offset 28; only its low byte is read here.
  const size_t data = 30 + 5 + static_cast<unsigned char>(bytes[28]);  // after the local header
  bytes[data] = static_cast<char>(0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
  // Both the test and the extraction must report AR_BAD_CRC, and the extraction must leave no
  // q.txt behind.
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, path.c_str(), "", nullptr), AR_BAD_CRC);
  EXPECT_EQ(Extract(path, box.dest, 3, nullptr), AR_BAD_CRC);
  EXPECT_FALSE(fs::exists(box.dest / "q.txt"));
}

TEST(ZipAdapterTest, SuccessfulTestEndsWithTheRememberedStatus) {
  HostScope scope;
  // On success the last notice must be EHC_TOTAL_STATUS, carrying empty.txt as both its text and
  // strA.
  ASSERT_EQ(ZipTestArchive(nullptr, nullptr, Fixture("folders.zip").c_str(), "", &HostCallback), 0);
  const Host::Call& last = scope.host.calls.back();
  EXPECT_EQ(last.code, EHC_TOTAL_STATUS);
  EXPECT_EQ(last.text, "empty.txt");
  EXPECT_EQ(last.strA, "empty.txt");
}

TEST(ZipAdapterExtract, HostileNamesStayInside) {
  ExtractSandbox box;
  // Outside() must find nothing written beside dest, and each entry must land under dest by the
  // name listed below.
  EXPECT_EQ(Extract(Fixture("hostile_names.zip"), box.dest, 3, nullptr), 0);
  EXPECT_TRUE(box.Outside().empty());
  // From a Unix host "\" is part of a name, which stays one file here.
  for (const char* p : {"dotdot.txt", "abs.txt", "a/up.txt", "a\\..\\..\\back.txt", "drive.txt"})
    EXPECT_TRUE(fs::exists(box.dest / p)) << p;
}

TEST(ZipAdapterExtract, SymlinksNeverLeadOutside) {
  ExtractSandbox box;
  // The entry named link is refused with AR_LINK_OUTSIDE and not created, while inner, which stays
  // within dest, is made.
  EXPECT_EQ(Extract(Fixture("hostile_symlink.zip"), box.dest, 3, nullptr), AR_LINK_OUTSIDE);
  EXPECT_TRUE(box.Outside().empty());
  EXPECT_FALSE(fs::is_symlink(box.dest / "link"));
  EXPECT_TRUE(fs::is_symlink(box.dest / "inner"));

  // A link already in the destination is not followed either.
  ExtractSandbox planted;
  fs::create_directories(planted.dest);
  fs::create_directories(planted.root / "victim");
  // dest/link is made beforehand as a link to a folder beside dest; extraction must fail rather
  // than write through it, and victim must stay empty.
  fs::create_directory_symlink(planted.root / "victim", planted.dest / "link");
  EXPECT_NE(Extract(Fixture("hostile_symlink.zip"), planted.dest, 3, nullptr), 0);
  EXPECT_TRUE(fs::is_empty(planted.root / "victim"));
}

TEST(ZipAdapterExtract, OverwriteModes) {
  const std::string path = Fixture("folders.zip");
  // The file whose existing copy each case prepares; its archived size is 13893 bytes.
  const auto a = [](const ExtractSandbox& b) { return b.dest / "docs/sub/b.txt"; };
  const auto prepare = [&](ExtractSandbox& b) {
    ASSERT_EQ(Extract(path, b.dest, 3, nullptr), 0);
    // chmod makes the extracted file writable whatever mode the archive gave it, so its text can
    // be replaced by "mine".
    chmod(a(b).c_str(), 0644);
    std::ofstream(a(b)) << "mine";
  };
  {  // skip all: notices, no question, success, nothing replaced
    ExtractSandbox b;
    prepare(b);
    HostScope s;
    EXPECT_EQ(Extract(path, b.dest, 2, &HostCallback), 0);
    EXPECT_EQ(WholeFile(a(b)), "mine");
    EXPECT_EQ(s.host.Count(EHC_QUERY_RENAME), 0);
    // The skip notice is an EHC_ITEM_STATUS at 100 percent that names the full destination path.
    bool notice = false;
    for (const auto& c : s.host.calls)
      notice |= c.code == EHC_ITEM_STATUS && c.percent == 100 &&
                c.text == "Skipping '" + a(b).string() + "'...";
    EXPECT_TRUE(notice);
    // A run whose items were skipped ends without the final status notice.
    EXPECT_TRUE(s.host.calls.back().strA.empty());
  }
  {  // overwrite all
    ExtractSandbox b;
    prepare(b);
    EXPECT_EQ(Extract(path, b.dest, 3, nullptr), 0);
    EXPECT_EQ(fs::file_size(a(b)), 13893u);
  }
  {  // ask, answer all: one question, then everything is overwritten
    ExtractSandbox b;
    prepare(b);
    HostScope s;
    s.host.renameReply = EHR_ALL;
    EXPECT_EQ(Extract(path, b.dest, 0, &HostCallback), 0);
    EXPECT_EQ(s.host.Count(EHC_QUERY_RENAME), 1);
    EXPECT_EQ(fs::file_size(a(b)), 13893u);
  }
  {  // ask, answer no: a chosen skip is success
    ExtractSandbox b;
    prepare(b);
    HostScope s;
    s.host.renameReply = EHR_NO;
    EXPECT_EQ(Extract(path, b.dest, 0, &HostCallback), 0);
    // Three questions, one for each file in folders.zip, since every file already exists and each
    // No skips just that one.
    EXPECT_EQ(s.host.Count(EHC_QUERY_RENAME), 3);
    EXPECT_EQ(WholeFile(a(b)), "mine");
  }
  {  // ask, answer yes with a new name: written beside the existing file
    ExtractSandbox b;
    prepare(b);
    HostScope s;
    s.host.renameReply = EHR_YES;
    s.host.newName = "renamed.txt";
    // The spec limits the run to b.txt, so there is one question and one renamed copy.
    EXPECT_EQ(Extract(path, b.dest, 0, &HostCallback, "", "\"docs/sub/b.txt\""), 0);
    EXPECT_EQ(WholeFile(a(b)), "mine");
    EXPECT_EQ(fs::file_size(b.dest / "docs/sub/renamed.txt"), 13893u);
  }
  {  // ask, answer cancel
    ExtractSandbox b;
    prepare(b);
    HostScope s;
    s.host.renameReply = EHR_CANCEL;
    // Cancelling the question gives AR_CANCELLED, distinct from the AR_APP_CANCELLED of a stop
    // requested by a notice's return value.
    EXPECT_EQ(Extract(path, b.dest, 0, &HostCallback), AR_CANCELLED);
  }
  {  // ask with nobody to answer: the existing file is kept and that is no success
    ExtractSandbox b;
    prepare(b);
    EXPECT_EQ(Extract(path, b.dest, 0, nullptr), AR_NAME_IN_THE_WAY);
    EXPECT_EQ(WholeFile(a(b)), "mine");
  }
}

// Asks to stop at the first item notice by returning 1.
int StopAtFirstItem(int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
                    std::string*, int*) {
  return code == EHC_ITEM_STATUS ? 1 : 0;
}

TEST(ZipAdapterExtract, StopLeavesNoPartialFile) {
  ExtractSandbox b;
  // Folders may remain after the stop, but no regular file, not even the one being written when it
  // came.
  EXPECT_EQ(Extract(Fixture("folders.zip"), b.dest, 3, &StopAtFirstItem), AR_APP_CANCELLED);
  for (const auto& e : fs::recursive_directory_iterator(b.dest))
    EXPECT_FALSE(e.is_regular_file()) << e.path();
}

TEST(ZipAdapterExtract, SpecificationFilterAndFlatFolders) {
  ExtractSandbox b;
  // The backslash spec selects entries below docs, the filter keeps names matching *b.txt or
  // empty.txt, and useFolderNames 0 writes them straight into dest without the docs folder.
  EXPECT_EQ(Extract(Fixture("folders.zip"), b.dest, 3, nullptr, "", "\"docs\\*.*\"", "*b.txt, empty.txt, ",
                    0),
            0);
  EXPECT_TRUE(fs::exists(b.dest / "b.txt"));
  EXPECT_TRUE(fs::exists(b.dest / "empty.txt"));
  EXPECT_FALSE(fs::exists(b.dest / "a.txt"));
  EXPECT_FALSE(fs::exists(b.dest / "docs"));
  // The filter's commas become spaces and the trailing separator is dropped.
  EXPECT_EQ(ZipFilterToFileSpec("a.txt, b.txt, "), "a.txt b.txt");
  EXPECT_EQ(ZipTrimListText(" \"a\" \"b\" "), "\"a\" \"b\"");

  ExtractSandbox none;
  EXPECT_EQ(Extract(Fixture("folders.zip"), none.dest, 3, nullptr, "", "\"nothing.here\""),
            AR_NOTHING_TO_DO);
  // Permission bits and times come from the archive.
  ExtractSandbox times;
  ASSERT_EQ(Extract(Fixture("folders.zip"), times.dest, 3, nullptr), 0);
  struct stat st;
  ASSERT_EQ(stat((times.dest / "docs/a.txt").c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and the old value is put straight
  // back.
  const mode_t mask = umask(0);
  umask(mask);
  // docs/a.txt is read-only in the archive ("-----R"), so its mode is 0444 reduced by the umask.
  EXPECT_EQ(st.st_mode & 0777, 0444u & ~mask);
  // A DOS time is the local time of the machine that read it, whatever its zone.
  std::tm dosTime{};
  dosTime.tm_year = 2021 - 1900;
  dosTime.tm_mon = 2;
  dosTime.tm_mday = 14;
  dosTime.tm_hour = 15;
  dosTime.tm_min = 9;
  dosTime.tm_sec = 26;
  // tm_isdst -1 lets mktime decide daylight saving for that local date.
  dosTime.tm_isdst = -1;
  EXPECT_EQ(st.st_mtime, std::mktime(&dosTime));
}

// Archives from libzip's own test suite: broken, inconsistent, encrypted, ZIP64.
TEST(ZipAdapterOutside, LibzipArchivesNeverCrashHangOrEscape) {
  const fs::path folder = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "zip-libzip";
  ASSERT_TRUE(fs::exists(folder)) << "committed fixture missing: " << folder;
  int archives = 0, failures = 0;
  for (const auto& file : fs::directory_iterator(folder)) {
    if (file.path().extension() != ".zip") continue;
    SCOPED_TRACE(file.path().filename().string());
    // Each archive must finish listing, testing and extracting within 30 seconds and must write
    // nothing outside dest.
    const auto start = std::chrono::steady_clock::now();
    std::vector<ArchiveItem> items;
    const int listed = List(file.path(), &items);
    // The same password, "1234", is given to every archive's test and extraction.
    const int tested = ZipTestArchive(nullptr, nullptr, file.path().c_str(), "1234", nullptr);
    ExtractSandbox box;
    const int extracted = Extract(file.path(), box.dest, 3, nullptr, "1234");
    EXPECT_TRUE(box.Outside().empty());
    for (const int rc : {listed, tested, extracted})
      if (rc != 0) {
        // Every failing result code must have a nonempty error text.
        EXPECT_GT(std::string(ExtractionErrorText(rc)).size(), 0u);
      }
    // Only listing and testing failures are counted; more than 20 are expected across the folder.
    if (listed != 0 || tested != 0) ++failures;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ++archives;
  }
  EXPECT_GT(archives, 100);
  // Tampered AES data fails its authentication code even where we decode it ourselves.
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, (folder / "hmac-error.zip").c_str(), "1234", nullptr),
            AR_BAD_CRC);
  EXPECT_GT(failures, 20);  // the damaged ones are reported, not passed
}

}  // namespace
