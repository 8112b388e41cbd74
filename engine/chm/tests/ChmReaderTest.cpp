/*
 * Checks the help-file reader and the archive beneath it in three ways: against fixtures whose
 * sizes and CRC-32s are listed in ".expected" files, against archives built here with
 * ChmFileBuilder, and against damaged, cut and hostile copies. Each test creates a Host, which
 * registers itself so that the static RecordingHost callback records every message. It then drives
 * the reader through List, Test, Extract, Info or Identify and compares the return codes, the
 * recorded messages and the files written under a TempDir destination. The damage tests check the
 * failure codes, and also check that nothing lands outside the destination and that no existing
 * file is replaced.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "ChmArchive.h"
#include "ChmFileBuilder.h"
#include "ChmHandler.h"
#include "ChmReader.h"
#include "ResultCodes.h"
#include "testing/HandlerTestSupport.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// Fixtures from the source tree, each with a matching ".expected" listing.
const fs::path kFixtures = fs::path(BRONTAL_SOURCE_ROOT) / "platform/chm/tests/fixtures";
// Files taken from other projects: damaged or hostile help files and wide encoded-integer samples.
const fs::path kOutside = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "chm-libmspack";

struct Expected {
  uint64_t size;
  uint32_t crc;
};

// "size crc32 name" lines recorded from the reference tool when the fixture was made.
std::map<std::string, Expected> ReadExpected(const std::string& fixture) {
  std::map<std::string, Expected> out;
  std::ifstream in(kFixtures / (fixture + ".expected"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Expected e{};
    std::string crc, name;
    fields >> e.size >> crc;
    std::getline(fields >> std::ws, name);
    e.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
    out[name] = e;
  }
  return out;
}

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

uint32_t Crc(const std::string& data) {
  // Standard zlib CRC-32 started from 0, the same value the ".expected" files hold.
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

using handler_test::RecordingHost;
using handler_test::TempDir;

// The host of one test: records every message, answers nothing.
struct Host : RecordingHost {
  // Registers this host for the static callback and unregisters it on destruction, so the callback
  // never refers to a host that has gone.
  Host() { Current() = this; }
  ~Host() { Current() = nullptr; }
};

ExtractRequest Request(const fs::path& archive, const fs::path& destination) {
  ExtractRequest r;
  r.archivePath = archive.string();
  r.destination = destination.string();
  r.callback = &RecordingHost::Callback;
  return r;
}

const ArchiveItem* FindItem(const std::vector<ArchiveItem>& items, const std::string& name) {
  for (const auto& item : items)
    if (item.name == name) return &item;
  return nullptr;
}

TEST(ChmReader, ListsTheVisibleObjects) {
  Host host;
  unsigned next = 0;
  // The random source always returns 0, so the listing does not depend on any random value.
  CChmReader reader([&next] { return next; });
  std::vector<ArchiveItem> items;
  ASSERT_EQ(reader.List((kFixtures / "small.chm").string(), items, &RecordingHost::Callback), AR_OK);

  std::set<std::string> names;
  // Per object the help file stores no packed size: stored objects show their
  // own, compressed ones the compressed section's ratio, marked as an estimate.
  ChmArchive archive;
  ASSERT_EQ(archive.Open((kFixtures / "small.chm").string()), AR_OK);
  uint64_t estimatedPacked = 0;
  for (const auto& item : items) {
    names.insert(item.name);
    // Internal "::" objects must never appear in the listing.
    EXPECT_EQ(item.name.find("::"), std::string::npos) << item.name;
    if (item.isFolder) continue;
    EXPECT_EQ(item.attributes, "a------");
    // Listed names lose their leading "/", so it is put back for the lookup.
    const ChmEntry* entry = archive.Find("/" + item.name);
    ASSERT_NE(entry, nullptr) << item.name;
    if (entry->section == 0) {
      EXPECT_EQ(item.method, "Stored") << item.name;
      EXPECT_EQ(item.ratio, "100.0%") << item.name;
      EXPECT_EQ(item.packedSize, item.originalSize) << item.name;
    } else {
      EXPECT_EQ(item.method, "-lzx-") << item.name;
      EXPECT_TRUE(std::regex_match(item.ratio, std::regex("~[0-9]+\\.[0-9]%"))) << item.ratio;
      estimatedPacked += item.packedSize;
    }
  }
  const ChmEntry* content = archive.Find("::DataSpace/Storage/MSCompressed/Content");
  ASSERT_NE(content, nullptr);
  EXPECT_LE(estimatedPacked, content->length);
  // Each compressed estimate is entry length times section packed size divided by section unpacked
  // size, rounded down, so each loses less than one byte. The sum can therefore fall short of the
  // section's length by less than the number of names.
  EXPECT_GT(estimatedPacked + names.size(), content->length) << "the estimates add up to the section";
  for (const auto& [name, expected] : ReadExpected("small")) {
    const ArchiveItem* item = FindItem(items, name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->originalSize, expected.size) << name;
    EXPECT_EQ(item->isFolder, 0);
  }
  // The ".expected" file lists only files; the extra name is the folder "sub/".
  EXPECT_EQ(names.size(), ReadExpected("small").size() + 1);  // and the folder
  EXPECT_TRUE(names.count("long_name_" + std::string(136, '0') + ".html"));  // 150 bytes

  // A folder has no value of its own in these columns.
  const ArchiveItem* folder = FindItem(items, "sub/");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->isFolder, 1);
  EXPECT_EQ(folder->ratio, "");
  EXPECT_EQ(folder->method, "");
  EXPECT_EQ(folder->attributes, "");
  EXPECT_EQ(folder->packedSize, 0u);

  // List reports exactly one EHC_FOUND_ITEM per listed item; the message keeps the stored name,
  // including its leading "/".
  ASSERT_EQ(host.messages.size(), items.size());
  EXPECT_EQ(host.messages[0].code, EHC_FOUND_ITEM);
  EXPECT_EQ(host.messages[0].text.rfind("Found Item '/", 0), 0u);
}

TEST(ChmReader, HostCanStopTheListing) {
  Host host;
  // The third report arrives when two messages are recorded and gets a stop answer. List then
  // returns before adding that item, which leaves exactly two items.
  host.answer = [&host](int, std::string*, int*) { return host.messages.size() > 2 ? 1 : 0; };
  CChmReader reader;
  std::vector<ArchiveItem> items;
  EXPECT_EQ(reader.List((kFixtures / "small.chm").string(), items, &RecordingHost::Callback), AR_CANCELLED);
  EXPECT_EQ(items.size(), 2u);
}

// The large fixture holds some megabytes of pages: many reset intervals, window
// wraps and both kinds of compressed blocks; the binary one code-length runs
// that repeat one value over differing old lengths.
TEST(ChmReader, ExtractsWhatTheReferenceToolExtracts) {
  for (const std::string fixture : {"small", "big", "binary"}) {
    Host host;
    TempDir out;
    CChmReader reader;
    const fs::path archive = kFixtures / (fixture + ".chm");
    ASSERT_EQ(reader.Test(archive.string(), &RecordingHost::Callback), AR_OK) << fixture;
    ASSERT_EQ(reader.Extract(Request(archive, out.path())), AR_OK) << fixture;
    size_t files = 0;
    // Counting regular files checks that folders and internal objects produce no files of their
    // own.
    for (const auto& entry : fs::recursive_directory_iterator(out.path()))
      files += entry.is_regular_file();
    const auto expected = ReadExpected(fixture);
    EXPECT_EQ(files, expected.size()) << fixture;
    for (const auto& [name, e] : expected) {
      const std::string data = WholeFile(out.path() / name);
      EXPECT_EQ(data.size(), e.size) << name;
      EXPECT_EQ(Crc(data), e.crc) << name;
    }
  }
}

TEST(ChmReader, ExtractsOnlyTheSelection) {
  struct Case {
    std::string selected;
    bool useFolderNames;
    int result;
    std::vector<std::string> present;  // relative to the destination
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      // Without folder names the page lands at the top and no folder is made.
      {"sub/page.html", false, AR_OK, {"page.html"}, {"sub", "index.html"}},
      {"SUB\\*.*", true, AR_OK, {"sub/page.html"}, {"index.html", "#SYSTEM"}},
      {"missing.html", true, AR_NOTHING_TO_DO, {}, {"index.html", "sub"}},
  };
  CChmReader reader;
  for (const auto& c : cases) {
    Host host;
    TempDir out;
    ExtractRequest r = Request(kFixtures / "small.chm", out.path());
    // A selection of exactly one pattern.
    r.selection = {{c.selected}};
    r.useFolderNames = c.useFolderNames;
    EXPECT_EQ(reader.Extract(r), c.result) << c.selected;
    for (const auto& name : c.present) EXPECT_TRUE(fs::exists(out.path() / name)) << name;
    for (const auto& name : c.absent) EXPECT_FALSE(fs::exists(out.path() / name)) << name;
  }
}

TEST(ChmReader, OverwriteModes) {
  const fs::path archive = kFixtures / "small.chm";
  const auto expected = ReadExpected("small");
  CChmReader reader;
  // The test expects mode 2 to keep the existing file and return AR_SKIPPED, and mode 3 to replace
  // it and return AR_OK. In both modes a notice names index.html and the other pages are still
  // written.
  for (const int mode : {2, 3}) {
    Host host;
    TempDir out;
    WriteFile(out.path() / "index.html", "old");
    ExtractRequest r = Request(archive, out.path());
    r.overwriteMode = mode;
    const int rc = reader.Extract(r);
    const std::string index = WholeFile(out.path() / "index.html");
    EXPECT_EQ(Crc(WholeFile(out.path() / "sub/page.html")), expected.at("sub/page.html").crc);
    bool noticed = false;
    for (const auto& m : host.messages)
      noticed |= m.code == EHC_NOTICE && m.text.find("index.html") != std::string::npos;
    EXPECT_TRUE(noticed) << mode;
    if (mode == 2) {
      EXPECT_EQ(rc, AR_SKIPPED);
      EXPECT_EQ(index, "old");
    } else {
      EXPECT_EQ(rc, AR_OK);
      EXPECT_EQ(Crc(index), expected.at("index.html").crc);
    }
  }
}

// Damaged copies of the small fixture: the compressed objects fail, nothing
// replaces an existing file, and the stored objects are still extracted.
TEST(ChmReader, DamagedCompressedSectionFailsAndKeepsExistingFiles) {
  const std::string original = WholeFile(kFixtures / "small.chm");
  // Replaces only the first occurrence. A missing string is reported as a test failure, and the
  // copy is returned unchanged.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string copy = original;
    const size_t at = copy.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) copy.replace(at, from.size(), to);
    return copy;
  };
  // Overwrites the start of the compressed Content stream. Its position in the file is the 8 bytes
  // read at offset 88 plus the Content entry's offset.
  auto streamStartsWith = [&](const std::string& bytes) {
    ChmArchive archive;
    EXPECT_EQ(archive.OpenMemory(std::span(reinterpret_cast<const uint8_t*>(original.data()),
                                           original.size())),
              AR_OK);
    uint64_t contentOffset = 0;
    std::memcpy(&contentOffset, original.data() + 88, 8);
    const ChmEntry* content = archive.Find("::DataSpace/Storage/MSCompressed/Content");
    std::string copy = original;
    copy.replace(contentOffset + content->offset, bytes.size(), bytes);
    return copy;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no reset table", replace("InstanceData/ResetTable", "InstanceData/ResetTablX")},
      {"no LZXC signature", replace("LZXC", "LZXX")},
      {"block type 7", streamStartsWith(std::string("\x00\x70", 2))},
  };
  for (const auto& [what, bytes] : cases) {
    Host host;
    TempDir dir;
    const fs::path archive = dir.path() / "damaged.chm";
    WriteFile(archive, bytes);
    fs::create_directory(dir.path() / "out");
    WriteFile(dir.path() / "out/index.html", "keep");
    CChmReader reader;
    EXPECT_NE(reader.Test(archive.string(), &RecordingHost::Callback), AR_OK) << what;
    const int rc = reader.Extract(Request(archive, dir.path() / "out"));
    EXPECT_NE(rc, AR_OK) << what;
    // A decoding failure must be reported as a failure, not as a skipped file.
    EXPECT_NE(rc, AR_SKIPPED) << what;
    EXPECT_EQ(WholeFile(dir.path() / "out/index.html"), "keep") << what;
    // Stored objects come from a section that does not depend on the damaged compressed data, so
    // they are still written.
    EXPECT_TRUE(fs::exists(dir.path() / "out/#SYSTEM")) << what;  // a stored object
    // Checks that no name beginning ".brontal-" is left in the destination after the failed
    // extraction.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "out"))
      EXPECT_EQ(entry.path().filename().string().rfind(".brontal-", 0), std::string::npos);
  }
}

// Every cut copy fails; a flipped byte may go unnoticed (the format has no
// checksums) but never crashes or writes outside the destination.
TEST(ChmReader, CutAndFlippedCopiesFailOrStayInside) {
  for (const char* fixture : {"small.chm", "big.chm"}) {
    TempDir dir;
    const fs::path copies = dir.path() / "copies";
    fs::create_directory(copies);
    CChmReader reader;
    for (const fs::path& copy : handler_test::MakeDamagedCopies(kFixtures / fixture, copies, 40)) {
      Host host;
      const int test = reader.Test(copy.string(), &RecordingHost::Callback);
      // Only copies whose names begin with "cut" must fail the test, since a flipped byte can go
      // unnoticed.
      if (copy.filename().string().rfind("cut", 0) == 0) {
        EXPECT_NE(test, AR_OK) << copy;
      }
      reader.Extract(Request(copy, dir.path() / "out"));
      // The extraction result is not checked; the only requirement is that nothing appears beside
      // "out" and "copies".
      for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "out" || entry.path().filename() == "copies");
      fs::remove_all(dir.path() / "out");
    }
  }
}

// Names that try to leave the destination land inside it.
TEST(ChmReader, HostileNamesStayInsideTheDestination) {
  ChmFileBuilder builder;
  // Three names that try to climb out of or sit above the destination; line by line, each is
  // expected to end up under "out".
  for (const char* name : {"/../escape.txt", "/sub/../../up.txt", "//etc/abs.txt"})
    builder.AddStored(name, "x");
  TempDir dir;
  WriteFile(dir.path() / "hostile.chm", builder.Build());
  Host host;
  CChmReader reader;
  EXPECT_EQ(reader.Extract(Request(dir.path() / "hostile.chm", dir.path() / "out")), AR_OK);
  EXPECT_TRUE(fs::exists(dir.path() / "out/escape.txt"));
  EXPECT_TRUE(fs::exists(dir.path() / "out/sub/up.txt"));
  EXPECT_TRUE(fs::exists(dir.path() / "out/etc/abs.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "escape.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "up.txt"));
}

// A name without a leading "/" is relative to the root as well: listed and
// extracted whole, never cut by its first character nor passed over.
TEST(ChmReader, NamesWithoutALeadingSlashAreReadWhole) {
  ChmFileBuilder builder;
  builder.AddStored("/rooted.html", "r");
  builder.AddStored("plain.html", "p");
  builder.AddStored("#SYSTEM", "s");
  builder.AddStored("dir/inner.txt", "i");
  TempDir dir;
  WriteFile(dir.path() / "names.chm", builder.Build());
  Host host;
  CChmReader reader;
  std::vector<ArchiveItem> items;
  ASSERT_EQ(reader.List((dir.path() / "names.chm").string(), items, &RecordingHost::Callback), AR_OK);
  std::set<std::string> names;
  for (const ArchiveItem& item : items) names.insert(item.name);
  // Every name is listed exactly as stored apart from one leading "/", so "plain.html" and
  // "#SYSTEM" keep their first character.
  EXPECT_EQ(names, (std::set<std::string>{"rooted.html", "plain.html", "#SYSTEM", "dir/inner.txt"}));
  ASSERT_EQ(reader.Extract(Request(dir.path() / "names.chm", dir.path() / "out")), AR_OK);
  EXPECT_EQ(WholeFile(dir.path() / "out/rooted.html"), "r");
  EXPECT_EQ(WholeFile(dir.path() / "out/plain.html"), "p");
  EXPECT_EQ(WholeFile(dir.path() / "out/#SYSTEM"), "s");
  EXPECT_EQ(WholeFile(dir.path() / "out/dir/inner.txt"), "i");
}

// Other projects' damaged and hostile files: a clear failure, no crash, nothing
// written outside the destination.
TEST(ChmReader, SharedDamagedFilesFailCleanly) {
  ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  TempDir dir;
  // The reset-interval file is stored inverted so scanners leave it alone.
  std::string inverted = WholeFile(kOutside / "cve-2015-4467-reset-interval-zero.chm.xor");
  // The same inversion turns the stored bytes back into the help file, which is written next to
  // the other temporary files.
  for (char& c : inverted) c = static_cast<char>(~c);
  WriteFile(dir.path() / "cve-2015-4467-reset-interval-zero.chm", inverted);

  // These must fail Test. The files in `odd` only have to be read without crashing or writing
  // outside the destination.
  const std::vector<fs::path> damaged = {
      dir.path() / "cve-2015-4467-reset-interval-zero.chm",
      kOutside / "cve-2015-4468-namelen-bounds.chm",
      kOutside / "cve-2015-4469-namelen-bounds.chm",
      kOutside / "cve-2015-4472-namelen-bounds.chm",
      kOutside / "cve-2017-6419-lzx-negative-spaninfo.chm",
      kOutside / "cve-2018-14679-off-by-one.chm",
      kOutside / "cve-2018-14680-blank-filenames.chm",
      kOutside / "cve-2018-18585-blank-filenames.chm",
  };
  const std::vector<fs::path> odd = {
      kOutside / "cve-2018-14682-unicode-u100.chm",
      kOutside / "cve-2019-1010305-name-overread.chm",
  };
  CChmReader reader;
  for (const auto* list : {&damaged, &odd}) {
    for (const auto& file : *list) {
      Host host;
      const fs::path out = dir.path() / "out";
      std::vector<ArchiveItem> items;
      // The List and Extract results are not checked here; only the test result and the directory
      // contents are.
      reader.List(file.string(), items, &RecordingHost::Callback);
      const int test = reader.Test(file.string(), &RecordingHost::Callback);
      reader.Extract(Request(file, out));
      if (list == &damaged) {
        EXPECT_NE(test, AR_OK) << file;
      }
      for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path() == out || entry.path().extension() == ".chm") << entry.path();
      fs::remove_all(out);
    }
  }
}

// Encoded integers of up to 63 bits.
TEST(ChmArchive, EncodedIntegersKeepTheirFullWidth) {
  ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  // Pairs either side of the 7-bit steps 2^7, 2^14, 2^21, 2^28, 2^35, 2^42, 2^49 and 2^56, plus
  // the 2^31 edge and 2^63-1. That gives 19 values, named good00 to good18.
  const std::vector<uint64_t> values = {
      127, 128, 16383, 16384, 2097151, 2097152, 268435455, 268435456, 2147483647, 2147483648,
      (1ull << 35) - 1, 1ull << 35, (1ull << 42) - 1, 1ull << 42, (1ull << 49) - 1, 1ull << 49,
      (1ull << 56) - 1, 1ull << 56, (1ull << 63) - 1};
  for (const char* name : {"encints-64bit-both.chm", "encints-64bit-offsets.chm",
                           "encints-64bit-lengths.chm"}) {
    ChmArchive archive;
    ASSERT_EQ(archive.Open((kOutside / name).string()), AR_OK) << name;
    // The file name says which fields carry the values: "both" checks offsets and lengths, the
    // others one field each.
    const bool offsets = std::strstr(name, "lengths") == nullptr;
    const bool lengths = std::strstr(name, "offsets") == nullptr;
    for (size_t i = 0; i < values.size(); ++i) {
      char entryName[32];
      std::snprintf(entryName, sizeof entryName, "good%02zu", i);
      const ChmEntry* entry = archive.Find(entryName);
      ASSERT_NE(entry, nullptr) << name << " " << entryName;
      if (offsets) {
        EXPECT_EQ(entry->offset, values[i]) << name << " " << entryName;
      }
      if (lengths) {
        EXPECT_EQ(entry->length, values[i]) << name << " " << entryName;
      }
    }
    // 2^63 and more do not fit: the rest of the chunk is left out, and said so.
    EXPECT_EQ(archive.Find("bad19"), nullptr) << name;
    EXPECT_TRUE(archive.damaged()) << name;
    std::vector<ArchiveItem> items;
    // A null callback is accepted. The damage found while opening still turns a readable listing
    // into AR_BAD_STRUCTURE.
    EXPECT_EQ(CChmReader().List((kOutside / name).string(), items, nullptr), AR_BAD_STRUCTURE);
  }
}

TEST(ChmReader, InfoReportsTheTotals) {
  const fs::path archive = kFixtures / "small.chm";
  ChmArchive chm;
  ASSERT_EQ(chm.Open(archive.string()), AR_OK);
  int64_t total = 0;
  for (const auto& entry : chm.entries()) total += static_cast<int64_t>(entry.length);

  CChmReader reader;
  ArchiveTotals info;
  // Seeded with text so the check shows that Info clears the comment.
  std::string comment = "stale";
  ASSERT_EQ(reader.Info(archive.string(), info, comment), AR_OK);
  // Files counts every entry, internal objects included. Packed total is 97% of the file size,
  // rounded down.
  EXPECT_EQ(info.files, static_cast<int64_t>(chm.entries().size()));
  EXPECT_EQ(info.folders, 2);
  EXPECT_EQ(info.originalTotal, total);
  EXPECT_EQ(info.packedTotal, static_cast<int64_t>(fs::file_size(archive) * 97 / 100));
  EXPECT_EQ(info.madeByVersion, 16);
  EXPECT_EQ(info.neededVersion, 16);
  EXPECT_EQ(comment, "");
}

TEST(ChmReader, IdentifiesAnyFileItCanOpen) {
  TempDir dir;
  WriteFile(dir.path() / "plain.chm", "not a help file");
  auto handler = MakeChmHandler();
  unsigned count = 0;
  ChmArchive small;
  ASSERT_EQ(small.Open((kFixtures / "small.chm").string()), AR_OK);
  EXPECT_TRUE(handler->Identify((kFixtures / "small.chm").string(), &count));
  EXPECT_EQ(count, small.entries().size());
  // Identify only rejects a file that cannot be opened, so plain text counts as identified while a
  // missing file does not.
  EXPECT_TRUE(handler->Identify((dir.path() / "plain.chm").string(), &count));
  EXPECT_FALSE(handler->Identify((dir.path() / "missing.chm").string(), &count));
}

// The help viewer reads single pages; from the large file only the intervals
// that hold the page are decoded.
TEST(ChmArchive, ReadsOneNamedFile) {
  for (const auto& [fixture, name] : std::vector<std::pair<std::string, std::string>>{
           {"small", "index.html"}, {"small", "/sub/page.html"}, {"big", "gen/page0123.html"}}) {
    ChmArchive archive;
    ASSERT_EQ(archive.Open((kFixtures / (fixture + ".chm")).string()), AR_OK) << name;
    // The ".expected" keys have no leading "/", so the name is stripped for the map and given one
    // "/" for Find.
    const std::string key = name.front() == '/' ? name.substr(1) : name;
    const ChmEntry* entry = archive.Find("/" + key);
    ASSERT_NE(entry, nullptr) << name;
    std::vector<uint8_t> data;
    // Read fills a caller-owned vector for one entry; the large fixture checks that a single page
    // deep in the file decodes correctly.
    ASSERT_EQ(archive.Read(*entry, data), AR_OK) << name;
    EXPECT_EQ(Crc(std::string(data.begin(), data.end())), ReadExpected(fixture).at(key).crc);
  }
  ChmArchive small;
  ASSERT_EQ(small.Open((kFixtures / "small.chm").string()), AR_OK);
  EXPECT_EQ(small.Find("/missing.html"), nullptr);
  EXPECT_EQ(ChmArchive().Open("/nonexistent/help.chm"), AR_CANNOT_OPEN_ARCHIVE);
}

}  // namespace
