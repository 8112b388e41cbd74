// What the zip adapter writes: Deflate64 with boost (alone and under each
// encryption), stored entries where deflate does not shrink, names with any
// character, deletes by exact name, and no repair that does nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "ResultCodes.h"
#include "SameBytes.h"
#include "WholeFile.h"
#include "ZipAdapter.h"
#include "ZipAdapterTestFiles.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own fresh directory: mkdtemp fills in the XXXXXX of the template in place and
// returns it. The destructor removes the directory and everything under it, so archives and
// extracted trees never carry over from one test to the next.
struct Sandbox {
  fs::path root;
  Sandbox() {
    char tmpl[] = "/tmp/zipmethods-XXXXXX";
    root = mkdtemp(tmpl);
  }
  ~Sandbox() { fs::remove_all(root); }
};

// Missing parent folders are made first, so a nested path such as "sub/more.txt" takes one call.
// Binary mode keeps the bytes exact, and an empty text gives an empty file.
void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The shell is asked whether the tool is on the PATH. The result is the name when it is and empty
// when it is not, so callers can skip checks against outside tools that are not installed.
std::string Tool(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? name : "";
}
// "7z" is preferred and "7zz" is the fallback; the result is empty when neither is found.
std::string SevenZip() { return !Tool("7z").empty() ? "7z" : Tool("7zz"); }

// Output of a command, or empty when it fails.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // Anything on stderr is thrown away. A non-zero exit status gives empty, just as a failed popen
  // does, so a non-empty result means the command both succeeded and printed something.
  return pclose(pipe) == 0 ? out : std::string();
}

// Wraps the text in single quotes for the shell. Each quote inside becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Only the level, boost, encryption and password are varied by the tests; every other argument of
// ZipAddFiles is fixed, and no callback is passed.
int AddWithBoost(const fs::path& archive, const std::vector<std::string>& files, int level = 5,
        int boost = 0, int encryption = 0, const char* password = "") {
  return ZipAddFiles(nullptr, nullptr, archive.c_str(), files, {}, "", password, encryption, "", "",
                     4, 2, level, 1, boost, nullptr);
}

// Entry name -> method text, as the listing gives them.
std::map<std::string, std::string> Methods(const fs::path& archive) {
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), 0);
  // Entries are keyed by name, so iterating the map gives names in byte order.
  std::map<std::string, std::string> methods;
  for (const auto& item : items) methods[item.name] = item.method;
  return methods;
}

// Because the names come from the map's keys they arrive sorted, and tests compare them with
// sorted vectors: "dir/quote\"name.txt" comes before "quote\"name.txt".
std::vector<std::string> ListedNames(const fs::path& archive) {
  std::vector<std::string> names;
  for (const auto& [name, method] : Methods(archive)) names.push_back(name);
  return names;
}

// Builds text from lines that repeat (i % 1777, i % 13), which deflate packs well. The result is
// cut to exactly size bytes.
std::string EntryLines(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i)
    text += "entry " + std::to_string(i % 1777) + " of the archive, packed " + std::to_string(i % 13) + "\n";
  return text.substr(0, size);
}

// Words drawn at random from a large vocabulary: text that packs poorly.
std::string ManyWords(size_t size) {
  std::string text;
  // The fixed seed gives the same bytes on every run, so the size comparisons can be repeated.
  uint32_t x = 48;
  while (text.size() < size) {
    x = x * 1103515245 + 12345;
    // Adds one word from "w0" to "w2999", followed by a newline about one time in thirteen and by
    // a space otherwise.
    text += "w" + std::to_string((x >> 8) % 3000) + ((x >> 4) % 13 == 0 ? "\n" : " ");
  }
  return text.substr(0, size);
}

// A table of little-endian lengths and offsets, then the words they point at,
// as a translation catalogue is laid out: zero bytes fill its start.
std::string Tables(size_t size) {
  // The first size / 8 bytes are the table and the rest is words. For size 400000 that is 50000
  // table bytes and 350000 bytes of words.
  const std::string words = ManyWords(size - size / 8);
  std::string tables;
  uint32_t x = 5;
  for (uint32_t at = 0; tables.size() < size / 8;) {
    x = x * 1103515245 + 12345;
    // Lengths fall between 8 and 127. Since at moves forward by length + 1, the offsets keep
    // rising.
    const uint32_t length = 8 + (x >> 16) % 120;
    for (const uint32_t value : {length, at})
      for (int shift = 0; shift < 32; shift += 8) tables += static_cast<char>((value >> shift) & 0xff);
    at += length + 1;
  }
  // Each pass adds 8 bytes, so the loop can run up to 7 bytes past size / 8; substr trims the
  // table back to that size.
  return tables.substr(0, size / 8) + words;
}

// Bytes taken from the high bits of a seeded linear congruential sequence. Deflate cannot shrink
// them, and the same seed gives the same noise on every run.
std::string Noise(size_t size) {
  std::string noise(size, '\0');
  uint32_t x = 7;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 23);
  return noise;
}

// The size of `data` as zlib deflates it at `level`, without headers.
uint64_t ZlibSize(const std::string& data, int level) {
  // windowBits -15 makes raw deflate with no zlib header or checksum, which is the stream a zip
  // entry holds.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The buffer is sized by deflateBound, so a single Z_FINISH call finishes the stream and
  // total_out is the whole packed size.
  std::string packed(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  const uint64_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

// For each encryption value 0, 1, 2 and 4, boost at level 5 must give Deflate64 on every entry.
// The archive must then pass the kit's own test, extract intact, and be read by 7-Zip and unzip
// where they are installed.
TEST(ZipAdapterMethods, BoostWritesDeflate64UnderEveryEncryption) {
  Sandbox box;
  const fs::path tree = box.root / "tree";
  WriteFile(tree / "text.txt", EntryLines(600000));
  WriteFile(tree / "sub/more.txt", EntryLines(70000) + EntryLines(90000));
  // The tools are looked up once, before the loop.
  const std::string seven = SevenZip(), unzip = Tool("unzip");
  for (const int encryption : {0, 1, 2, 4}) {
    SCOPED_TRACE("encryption " + std::to_string(encryption));
    const fs::path archive = box.root / ("boost" + std::to_string(encryption) + ".zip");
    const char* password = encryption != 0 ? "pa55word" : "";
    ASSERT_EQ(AddWithBoost(archive, {tree.string() + "/*.*"}, 5, 1, encryption, password), 0);
    for (const auto& [name, method] : Methods(archive)) EXPECT_EQ(method, "Deflate64") << name;
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, archive.c_str(), password, nullptr), 0);
    const fs::path out = box.root / ("out" + std::to_string(encryption));
    ASSERT_EQ(ZipExtractFiles(nullptr, nullptr, archive.c_str(), "*.*", out.c_str(), "", password, 1,
                              1, 1, 3, nullptr),
              0);
    EXPECT_EQ(WholeFile(out / "text.txt"), WholeFile(tree / "text.txt"));
    // sub/more.txt is expected at out/more.txt, so this extraction writes entries without their
    // folders.
    EXPECT_EQ(WholeFile(out / "more.txt"), WholeFile(tree / "sub/more.txt"));
    if (!seven.empty()) {
      // With no encryption the password is empty, which gives -p''.
      const std::string p = std::string(" -p") + Quoted(password) + " ";
      EXPECT_NE(Output(seven + " t" + p + archive.string()), "");
      const std::string slt = Output(seven + " l -slt" + p + archive.string());
      // The expected method line for each case: 0 gives "Method = Deflate64", 1 gives "Method =
      // ZipCrypto Deflate64", and 2 or 4 only "Method = AES-". For those two, Deflate64 is checked
      // on its own on the next line.
      EXPECT_NE(slt.find("Method = " + std::string(encryption >= 2 ? "AES-" : encryption == 1 ? "ZipCrypto " : "") +
                         (encryption >= 2 ? "" : "Deflate64")),
                std::string::npos)
          << slt;
      if (encryption >= 2) { EXPECT_NE(slt.find("Deflate64"), std::string::npos) << slt; }
      const fs::path sevenOut = box.root / ("7z" + std::to_string(encryption));
      EXPECT_NE(Output(seven + " x -y" + p + "-o" + sevenOut.string() + " " + archive.string()), "");
      EXPECT_EQ(WholeFile(sevenOut / "text.txt"), WholeFile(tree / "text.txt"));
    } else {
      std::fprintf(stderr, "7z is not installed: Deflate64 archives not checked against it\n");
    }
    // unzip checks only the archives with no encryption or with encryption 1.
    if (!unzip.empty() && encryption <= 1) {
      EXPECT_NE(Output("unzip -tq -P " + Quoted(password) + " " + archive.string()), "");
    }
  }
}

// Whole files are deflated by a stronger compressor than zlib; enhanced deflate
// still has to beat zlib's best on the same text.
TEST(ZipAdapterMethods, BoostOnTextIsAtLeastAsSmallAsZlibLevel9) {
  Sandbox box;
  // 3 << 20 gives 3 MiB of repetitive text.
  const std::string text = EntryLines(3 << 20);
  WriteFile(box.root / "t.txt", text);
  ASSERT_EQ(AddWithBoost(box.root / "b.zip", {(box.root / "t.txt").string()}, 9, 1), 0);
  constexpr uint64_t kHeaders = 256;  // one entry's headers and the end record
  // Both sides count raw deflate bytes, and the 256 bytes allow for the archive's headers.
  EXPECT_LE(fs::file_size(box.root / "b.zip"), ZlibSize(text, 9) + kHeaders);
}

// Level 5 chooses its effort per file from its kind, its size and how well its
// start packs; whatever it chooses, no file comes out larger than zlib's
// default makes it (many different words, as text and behind a binary header;
// text that packs well; a large table of numbers and words), a small text no
// larger than zlib's best, and a file that starts with packed data is still
// deflated; unzip and 7-Zip test the archive whole.
TEST(ZipAdapterMethods, LevelFivePacksEveryKindOfFileAtLeastAsSmallAsZlib) {
  Sandbox box;
  const std::string words = ManyWords(400000);
  const struct {
    const char* name;
    std::string data;
    // This is the bar for each case: 6, zlib's default, for most cases, and 9 for the small text
    // and for the file that starts with noise.
    int zlibLevel;
  } cases[] = {
      {"words.txt", words, 6},
      {"words.bin", std::string("\x7f" "BIN\0\0\0\1", 8) + words, 6},
      {"lines.txt", EntryLines(400000), 6},
      {"small.txt", words.substr(0, 3000), 9},
      {"tables.mo", Tables(400000), 6},
      {"packed-start.bin", Noise(65536) + EntryLines(300000), 9},
  };
  std::vector<std::string> files;
  for (const auto& c : cases) {
    WriteFile(box.root / c.name, c.data);
    files.push_back((box.root / c.name).string());
  }
  const fs::path archive = box.root / "five.zip";
  ASSERT_EQ(AddWithBoost(archive, files, 5), 0);
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  ASSERT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), 0);
  // Exactly one entry per case is expected, with no folder entries and nothing extra.
  ASSERT_EQ(items.size(), std::size(cases));
  for (const auto& c : cases) {
    const auto item = std::find_if(items.begin(), items.end(), [&](const ArchiveItem& i) { return i.name == c.name; });
    ASSERT_NE(item, items.end()) << c.name;
    // Every case must be deflated, including the one that begins with 64 KiB of noise.
    EXPECT_EQ(item->method, "Deflate") << c.name;
    EXPECT_LE(item->packedSize, ZlibSize(c.data, c.zlibLevel)) << c.name;
  }
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, archive.c_str(), "", nullptr), 0);
  // Every level it chose makes streams that other readers take.
  if (!Tool("unzip").empty()) { EXPECT_NE(Output("unzip -t " + Quoted(archive.string())), ""); }
  if (const std::string seven = SevenZip(); !seven.empty()) {
    EXPECT_NE(Output(seven + " t " + Quoted(archive.string())), "");
  }
}

// The run happens twice, with boost 0 and with boost 1, each time at level 9 with encryption 2.
// "hello", the noise and the empty file must be stored, and the text deflated: Deflate64 when
// boost is on.
TEST(ZipAdapterMethods, WhatDeflateCannotShrinkIsStored) {
  Sandbox box;
  const std::string noise = Noise(100000);
  WriteFile(box.root / "five.txt", "hello");
  WriteFile(box.root / "noise.bin", noise);
  WriteFile(box.root / "text.txt", EntryLines(5000));
  WriteFile(box.root / "empty.txt", "");
  for (const int boost : {0, 1}) {
    const fs::path archive = box.root / ("s" + std::to_string(boost) + ".zip");
    ASSERT_EQ(AddWithBoost(archive, {(box.root / "five.txt").string(), (box.root / "noise.bin").string(),
                            (box.root / "text.txt").string(), (box.root / "empty.txt").string()},
                  9, boost, 2, "pw"),
              0);
    const auto methods = Methods(archive);
    EXPECT_EQ(methods.at("five.txt"), "Store");
    EXPECT_EQ(methods.at("noise.bin"), "Store");
    EXPECT_EQ(methods.at("empty.txt"), "Store");
    EXPECT_EQ(methods.at("text.txt"), boost ? "Deflate64" : "Deflate");
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, archive.c_str(), "pw", nullptr), 0);
  }
}

TEST(ZipAdapterMethods, NamesWithQuotesAreAdded) {
  Sandbox box;
  const fs::path tree = box.root / "tree";
  WriteFile(tree / "quote\"name.txt", "alone");
  WriteFile(tree / "dir/quote\"name.txt", "inside");
  const fs::path archive = box.root / "q.zip";
  ASSERT_EQ(AddWithBoost(archive, {(tree / "quote\"name.txt").string()}), 0);
  // This time the whole tree is added with tree + "/" as an argument, and the names come out
  // relative to the tree, which puts "dir/quote\"name.txt" next to the entry added first.
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {tree.string() + "/*.*"},
                        {"dir/quote\"name.txt"}, "", "", 0, (tree.string() + "/").c_str(), "", 4, 0, 5,
                        1, 0, nullptr),
            0);
  EXPECT_EQ(ListedNames(archive), (std::vector<std::string>{"dir/quote\"name.txt", "quote\"name.txt"}));
  // A chosen file whose name holds a wildcard is that file alone.
  WriteFile(box.root / "stars/star*.txt", "star");
  WriteFile(box.root / "stars/starX.txt", "x");
  ASSERT_EQ(AddWithBoost(box.root / "s.zip", {(box.root / "stars/star*.txt").string()}), 0);
  EXPECT_EQ(ListedNames(box.root / "s.zip"), std::vector<std::string>{"star*.txt"});
  if (!Tool("unzip").empty()) {
    // unzip -l prints a space before each name, so " name" finds the entry itself and not a name
    // that merely ends the same way.
    const std::string listing = Output("unzip -l " + archive.string());
    EXPECT_NE(listing.find(" quote\"name.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" dir/quote\"name.txt"), std::string::npos) << listing;
  }
}

TEST(ZipAdapterMethods, ExactNamesDeleteThatEntryAlone) {
  Sandbox box;
  // Names are paired so that a wildcard or prefix reading would catch too much: "a*b.txt" matches
  // "axb.txt", "what?.txt" matches "whatX.txt", and a prefix match on the first name would also
  // take "quote\"name.txt2".
  const std::vector<std::string> names = {"quote\"name.txt", "quote\"name.txt2", "a*b.txt", "axb.txt",
                                          "a*bc.txt",        "what?.txt",        "whatX.txt", "what.txt"};
  std::vector<std::string> files;
  for (const auto& name : names) {
    WriteFile(box.root / "in" / name, name);
    files.push_back((box.root / "in" / name).string());
  }
  const fs::path archive = box.root / "d.zip";
  ASSERT_EQ(AddWithBoost(archive, files), 0);
  std::vector<std::string> left = names;
  // Sorted to match the order ListedNames returns.
  std::sort(left.begin(), left.end());
  for (const std::string gone : {"quote\"name.txt", "a*b.txt", "what?.txt"}) {
    SCOPED_TRACE(gone);
    ASSERT_EQ(ZipDeleteEntryNames(nullptr, nullptr, archive.c_str(), {gone}, nullptr), 0);
    left.erase(std::find(left.begin(), left.end(), gone));
    EXPECT_EQ(ListedNames(archive), left);
    if (!Tool("unzip").empty()) {
      const std::string listing = Output("unzip -l " + archive.string());
      // " name\n" matches only a whole name at the end of a listing line.
      EXPECT_EQ(listing.find(" " + gone + "\n"), std::string::npos) << listing;
      // left.front() is still in the archive, which shows the listing itself worked.
      EXPECT_NE(listing.find(" " + left.front() + "\n"), std::string::npos) << listing;
    }
  }
  // A name that is not there deletes nothing and says so; case counts.
  EXPECT_EQ(ZipDeleteEntryNames(nullptr, nullptr, archive.c_str(), {"AXB.TXT"}, nullptr),
            AR_NAME_NOT_MATCHED);
  // The delete that failed leaves the archive's listing unchanged.
  EXPECT_EQ(ListedNames(archive), left);
}

TEST(ZipAdapterMethods, ExactNamesAreTheListedNamesByTheirHostsRule) {
  Sandbox box;
  // From a Unix host "\\" is part of a name: "back\\slash.txt" is not "back/slash.txt".
  const fs::path tree = box.root / "tree";
  WriteFile(tree / "back\\slash.txt", "one file");
  WriteFile(tree / "back/slash.txt", "in a folder");
  const fs::path both = box.root / "both.zip";
  ASSERT_EQ(AddWithBoost(both, {(tree / "back\\slash.txt").string()}), 0);
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, both.c_str(), {tree.string() + "/*.*"}, {"back/slash.txt"}, "",
                        "", 0, (tree.string() + "/").c_str(), "", 4, 0, 5, 1, 0, nullptr),
            0);
  ASSERT_EQ(ListedNames(both), (std::vector<std::string>{"back/slash.txt", "back\\slash.txt"}));
  ASSERT_EQ(ZipDeleteEntryNames(nullptr, nullptr, both.c_str(), {"back/slash.txt"}, nullptr), 0);
  EXPECT_EQ(ListedNames(both), std::vector<std::string>{"back\\slash.txt"});
  // unzip -Z1 prints only the names, one per line, so exactly one name must be left.
  if (!Tool("unzip").empty()) { EXPECT_EQ(Output("unzip -Z1 " + both.string()), "back\\slash.txt\n"); }
  ASSERT_EQ(ZipDeleteEntryNames(nullptr, nullptr, both.c_str(), {"back\\slash.txt"}, nullptr), 0);
  EXPECT_TRUE(ListedNames(both).empty());

  // From a DOS host "\\" separates folders and names are CP437: the listed name deletes it.
  const fs::path dos = box.root / "dos.zip";
  // The fixture is copied first so the deletes never change the source file.
  fs::copy_file(fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures/cp437_dos_host.zip", dos);
  // The name given is the one the listing shows, with "/" and UTF-8 text.
  ASSERT_EQ(ZipDeleteEntryNames(nullptr, nullptr, dos.c_str(), {"sub/Ärger.txt"}, nullptr), 0);
  EXPECT_EQ(ListedNames(dos), (std::vector<std::string>{"Größe.txt", "naïve café.txt", "Übersicht.txt"}));
  // The raw DOS form with "\" matches nothing.
  EXPECT_EQ(ZipDeleteEntryNames(nullptr, nullptr, dos.c_str(), {"sub\\Ärger.txt"}, nullptr),
            AR_NAME_NOT_MATCHED);
}

// Counts down on each EHC_ITEM_STATUS call and returns 1 once the count reaches zero. Starting
// from 2, the second item report returns 1, and the test expects the run to end as cancelled.
int g_itemsBeforeStop = 0;
int CancelAfterItems(int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
                   std::string*, int*) {
  return code == EHC_ITEM_STATUS && --g_itemsBeforeStop <= 0 ? 1 : 0;
}

TEST(ZipAdapterMethods, AReplacingAddGivesOnlyTheNewEntriesAndACancelKeepsTheOldFile) {
  Sandbox box;
  WriteFile(box.root / "old/old.txt", EntryLines(3000));
  WriteFile(box.root / "new/a.txt", EntryLines(40000));
  WriteFile(box.root / "new/b.txt", EntryLines(50000));
  const fs::path archive = box.root / "r.zip";
  ASSERT_EQ(AddWithBoost(archive, {(box.root / "old/old.txt").string()}), 0);
  const std::string before = WholeFile(archive);
  const std::vector<std::string> files = {(box.root / "new").string() + "/*.*"};
  // The final true argument goes with the add that, as the listing after it shows, leaves only
  // a.txt and b.txt.
  const auto replace = [&](EngineHostCallback callback) {
    return ZipAddFiles(nullptr, nullptr, archive.c_str(), files, {}, "", "", 0, "", "", 4, 2, 5, 1,
                       1, callback, true);
  };
  g_itemsBeforeStop = 2;
  EXPECT_EQ(replace(&CancelAfterItems), AR_APP_CANCELLED);
  // The cancelled run must leave the archive byte for byte as it was.
  EXPECT_TRUE(SameBytes(WholeFile(archive), before));
  ASSERT_EQ(replace(nullptr), 0);
  EXPECT_EQ(ListedNames(archive), (std::vector<std::string>{"a.txt", "b.txt"}));
  size_t leftovers = 0;
  // A name starting with '.' in the sandbox is counted as a leftover, and none may remain after
  // the two runs.
  for (const auto& e : fs::directory_iterator(box.root)) leftovers += e.path().filename().string()[0] == '.';
  EXPECT_EQ(leftovers, 0u);
}

}  // namespace
