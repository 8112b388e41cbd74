// Extraction on eight workers: many entries in many folders land byte-identical,
// and a stop part-way leaves whole files only, the first ones in archive order.
#include <gtest/gtest.h>

#include <algorithm>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ResultCodes.h"
#include "SameBytes.h"
#include "WholeFile.h"
#include "ZipAdapter.h"
#include "ZipAdapterTestFiles.h"

namespace fs = std::filesystem;

namespace {

struct Workers {
  explicit Workers(const char* count) {
    const char* old = std::getenv("BRONTAL_ZIP_WORKERS");
    if (old != nullptr) saved = old;
    had = old != nullptr;
    setenv("BRONTAL_ZIP_WORKERS", count, 1);
  }
  ~Workers() {
    if (had) setenv("BRONTAL_ZIP_WORKERS", saved.c_str(), 1);
    else unsetenv("BRONTAL_ZIP_WORKERS");
  }
  std::string saved;
  bool had = false;
};

struct Box {
  fs::path root;
  Box() {
    char tmpl[] = "/tmp/zipparallel-XXXXXX";
    root = mkdtemp(tmpl);
  }
  ~Box() { fs::remove_all(root); }
};

std::string Content(size_t i) {
  std::string text = "entry " + std::to_string(i) + "\n";
  for (size_t k = 0; k < i % 37; ++k) text += "line " + std::to_string(i * k) + " of some text\n";
  return text;
}

struct Entry {
  std::string name, data;
};

// Every sixteenth file deflated, the others stored: both decoders run on the
// workers, and the archive is written without a deflater per entry (20,000 of
// them took over a minute under the address sanitizer).
void WriteArchive(const fs::path& path, const std::vector<Entry>& entries) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  size_t files = 0;
  for (const auto& e : entries) {
    if (e.name.back() == '/') {
      ASSERT_GE(zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(z, index, files++ % 16 == 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

std::atomic<int> g_itemsLeft{0};
int StopAfterItems(int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
                   std::string*, int*) {
  return code == EHC_ITEM_STATUS && --g_itemsLeft < 0 ? 1 : 0;
}

int ExtractAll(const fs::path& archive, const fs::path& dest, EngineHostCallback cb) {
  return ZipExtractFiles(nullptr, nullptr, archive.c_str(), "\"*.*\"", dest.c_str(), "", "", 1, 1, 1,
                         3, cb);
}

}  // namespace

TEST(ZipParallelExtract, ManyEntriesInManyFoldersAndAStopPartWay) {
  Box box;
  std::vector<Entry> entries;
  for (size_t i = 0; i < 20000; ++i) {
    const std::string folder = "d" + std::to_string(i % 2000) + "/";
    if (i < 2000) entries.push_back({folder, {}});
    entries.push_back({folder + "f" + std::to_string(i) + ".txt", Content(i)});
  }
  const fs::path archive = box.root / "many.zip";
  WriteArchive(archive, entries);
  Workers eight("8");

  EXPECT_EQ(ExtractAll(archive, box.root / "all", nullptr), 0);
  size_t files = 0;
  for (const auto& e : entries) {
    if (e.name.back() == '/') continue;
    ++files;
    ASSERT_TRUE(SameBytes(WholeFile(box.root / "all" / e.name), e.data)) << e.name;
  }
  size_t found = 0;
  for (const auto& e : fs::recursive_directory_iterator(box.root / "all")) found += e.is_regular_file();
  EXPECT_EQ(found, files);

  // Stopped at the 500th progress report: whole files only, and no gap in
  // archive order before the last one written.
  g_itemsLeft = 500;
  EXPECT_EQ(ExtractAll(archive, box.root / "stopped", &StopAfterItems), AR_APP_CANCELLED);
  size_t present = 0;
  bool gap = false;
  for (const auto& e : entries) {
    if (e.name.back() == '/') continue;
    const fs::path p = box.root / "stopped" / e.name;
    if (!fs::exists(p)) {
      gap = true;
      continue;
    }
    EXPECT_FALSE(gap) << e.name << " written after an earlier entry was left out";
    EXPECT_TRUE(SameBytes(WholeFile(p), e.data)) << e.name;
    ++present;
  }
  EXPECT_LT(present, files);
  size_t onDisk = 0;
  for (const auto& e : fs::recursive_directory_iterator(box.root / "stopped")) onDisk += e.is_regular_file();
  EXPECT_EQ(onDisk, present) << "a temporary file was left behind";
}

namespace {

// While alive, this thread and the threads it starts write only where the
// file modes allow, even as root.
class NoDacOverride {
 public:
  NoDacOverride() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, reduced);
  }
  ~NoDacOverride() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

}  // namespace

// A file that cannot be made is now made on a worker: the run gives the same
// result and files with one worker and with eight, and leaves no temporary file.
TEST(ZipParallelExtract, AFileThatCannotBeMadeFailsAlikeOnOneAndEightWorkers) {
  Box box;
  std::vector<Entry> entries;
  for (size_t i = 0; i < 300; ++i)
    entries.push_back({(i % 3 == 1 ? "locked/f" : "open/f") + std::to_string(i), Content(i)});
  const fs::path archive = box.root / "some.zip";
  WriteArchive(archive, entries);
  for (const char* count : {"1", "8"}) {
    SCOPED_TRACE(std::string("workers ") + count);
    Workers workers(count);
    const fs::path dest = box.root / (std::string("out") + count);
    fs::create_directories(dest / "locked");
    chmod((dest / "locked").c_str(), 0555);
    int rc = 0;
    {
      NoDacOverride asUser;
      rc = ExtractAll(archive, dest, nullptr);
    }
    chmod((dest / "locked").c_str(), 0755);
    EXPECT_EQ(rc, AR_PERMISSION_DENIED) << "the cause, not a read-only destination";
    EXPECT_TRUE(fs::is_empty(dest / "locked")) << "a file or a temporary file was left";
    size_t written = 0;
    for (const auto& e : entries) {
      if (e.name.rfind("open/", 0) != 0) continue;
      ++written;
      EXPECT_TRUE(SameBytes(WholeFile(dest / e.name), e.data)) << e.name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dest / "open"), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(written));
  }
}

// Entries landing at one path write one after the other, in archive order,
// however many workers: the last copy is the one left.
TEST(ZipParallelExtract, TheLastOfSeveralEntriesOfOnePathWins) {
  Box box;
  std::vector<Entry> entries;
  for (size_t i = 0; i < 300; ++i) {
    // Two in one batch, two in consecutive batches (of 64 entries).
    if (i == 10 || i == 11 || i == 58 || i == 62)
      entries.push_back({"dup/v" + std::to_string(i % 7) + ".txt", "copy " + std::to_string(i)});
    entries.push_back({"f/e" + std::to_string(i) + ".txt", Content(i)});
  }
  const fs::path archive = box.root / "dup.zip";
  WriteArchive(archive, entries);
  // libzip keeps names unique: the copies get one name in the raw bytes.
  std::string bytes = WholeFile(archive);
  for (const char* other : {"dup/v4.txt", "dup/v2.txt", "dup/v6.txt"})
    for (size_t at = bytes.find(other); at != std::string::npos; at = bytes.find(other, at))
      bytes.replace(at, 10, "dup/v3.txt");
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
  for (const char* count : {"1", "8"}) {
    SCOPED_TRACE(std::string("workers ") + count);
    Workers workers(count);
    const fs::path dest = box.root / (std::string("out") + count);
    EXPECT_EQ(ExtractAll(archive, dest, nullptr), 0);
    EXPECT_EQ(WholeFile(dest / "dup" / "v3.txt"), "copy 62");
    EXPECT_EQ(std::distance(fs::directory_iterator(dest / "dup"), fs::directory_iterator()), 1);
    EXPECT_EQ(WholeFile(dest / "f" / "e299.txt"), Content(299));
  }
}

namespace {

void WriteTree(const fs::path& tree) {
  for (size_t i = 0; i < 600; ++i) {
    const fs::path p = tree / ("d" + std::to_string(i % 30)) / ("f" + std::to_string(i) + ".txt");
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << Content(i);
  }
  // One file packed in pieces (or streamed, when encrypted) rather than whole,
  // and files that deflate cannot shrink, small and in pieces.
  std::string big;
  for (size_t i = 0; big.size() < (6u << 20) + 12345; ++i) big += Content(i % 500);
  std::ofstream(tree / "big.txt", std::ios::binary) << big;
  // Binary data that deflates well: packed at its own level.
  std::string table;
  for (uint32_t i = 0; table.size() < 200000; ++i) {
    const uint32_t record[] = {i, i * 7 % 1000, 0};
    table.append(reinterpret_cast<const char*>(record), sizeof record);
    table += Content(i % 50).substr(0, 20);
  }
  std::ofstream(tree / "table.bin", std::ios::binary) << table;
  for (const auto& [name, size] : {std::pair<const char*, size_t>{"noise.bin", 300000}, {"noise-big.bin", 3u << 20}}) {
    std::string noise(size, '\0');
    uint32_t x = 11;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 23);
    std::ofstream(tree / name, std::ios::binary) << noise;
  }
}

int AddTree(const fs::path& archive, const fs::path& tree, int encryption, const char* password,
            EngineHostCallback cb = nullptr) {
  return ZipAddFiles(nullptr, nullptr, archive.c_str(), {tree.string() + "/*.*"}, {}, "", password,
                     encryption, "", "", 4, 0, 5, 1, 0, cb);
}

// Every listed field but the ones a fresh salt or header changes.
std::vector<std::string> Listing(const fs::path& archive) {
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), 0);
  std::vector<std::string> rows;
  for (const auto& item : items)
    rows.push_back(item.name + " " + item.method + " " + item.crc + " " + std::to_string(item.originalSize) + " " +
                   item.encryption + " " + item.date + " " + item.attributes);
  return rows;
}

bool ToolFound(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(ZipParallelAdd, OneAndEightWorkersWriteTheSameEntries) {
  Box box;
  const fs::path tree = box.root / "tree";
  WriteTree(tree);
  for (const int encryption : {0, 1, 4}) {
    SCOPED_TRACE("encryption " + std::to_string(encryption));
    const char* password = encryption != 0 ? "s3cret" : "";
    const std::string tag = std::to_string(encryption);
    const fs::path one = box.root / ("one" + tag + ".zip"), eight = box.root / ("eight" + tag + ".zip");
    {
      Workers w("1");
      ASSERT_EQ(AddTree(one, tree, encryption, password), 0);
    }
    {
      Workers w("8");
      ASSERT_EQ(AddTree(eight, tree, encryption, password), 0);
    }
    const auto rows = Listing(eight);
    EXPECT_EQ(rows.size(), 604u + 31u);  // the files and their folders, the tree's own included
    for (const auto& row : rows) {
      if (row.find("/noise-big.bin ") != std::string::npos) {
        EXPECT_NE(row.find(" Store "), std::string::npos) << row;
      }
      for (const char* packed : {"/d6/f36.txt ", "/table.bin ", "/big.txt "})
        if (row.find(packed) != std::string::npos) {
          EXPECT_EQ(row.find(" Store "), std::string::npos) << row;
        }
    }
    EXPECT_EQ(rows, Listing(one));
    if (encryption == 0) {
      EXPECT_EQ(WholeFile(one), WholeFile(eight));
    }

    const fs::path out = box.root / ("out" + tag);
    ASSERT_EQ(ZipExtractFiles(nullptr, nullptr, eight.c_str(), "\"*.*\"", out.c_str(), "", password, 1, 1, 1, 3,
                              nullptr),
              0);
    for (const auto& e : fs::recursive_directory_iterator(tree)) {
      if (!e.is_regular_file()) continue;
      const fs::path rel = e.path().relative_path();  // stored with its full path
      ASSERT_TRUE(SameBytes(WholeFile(out / rel), WholeFile(e.path()))) << rel;
    }
    const std::string quoted = eight.string();
    if (ToolFound("unzip") && encryption <= 1) {
      EXPECT_EQ(std::system(("unzip -tqq -P '" + std::string(password) + "' " + quoted + " >/dev/null").c_str()), 0);
    }
    const char* seven = ToolFound("7z") ? "7z" : ToolFound("7zz") ? "7zz" : nullptr;
    if (seven != nullptr) {
      EXPECT_EQ(std::system((std::string(seven) + " t -p'" + password + "' " + quoted + " >/dev/null").c_str()), 0);
    } else {
      std::fprintf(stderr, "7z is not installed: the archives are not checked against it\n");
    }
  }
}

TEST(ZipParallelAdd, AStopPartWayLeavesTheArchiveAsItWas) {
  Box box;
  const fs::path tree = box.root / "tree";
  WriteTree(tree);
  const fs::path archive = box.root / "kept.zip";
  WriteArchive(archive, {{"old.txt", "the archive before"}});
  const std::string before = WholeFile(archive);
  Workers eight("8");
  for (const int encryption : {0, 4}) {
    for (const int stopAfter : {0, 50, 400}) {
      g_itemsLeft = stopAfter;
      EXPECT_EQ(AddTree(archive, tree, encryption, "pw", &StopAfterItems), AR_APP_CANCELLED) << stopAfter;
      EXPECT_TRUE(SameBytes(WholeFile(archive), before)) << stopAfter;
    }
  }
  size_t left = 0;
  for (const auto& e : fs::directory_iterator(box.root)) left += e.is_regular_file();
  EXPECT_EQ(left, 1u) << "a temporary file was left beside the archive";
}

// The archive is written while later files are still being packed: a file that
// cannot be read part-way fails the run alike on one and eight workers, and
// what was written before it goes with the temporary file.
// A file that cannot be read is left out and named; the others go in, and the
// run still ends with that file's failure, alike on one and eight workers.
TEST(ZipParallelAdd, AFileThatCannotBeReadIsLeftOutAlikeOnOneAndEightWorkers) {
  Box box;
  const fs::path tree = box.root / "tree";
  WriteTree(tree);
  const fs::path locked = tree / "d7" / "f307.txt";
  chmod(locked.c_str(), 0);
  std::vector<int> results;
  std::vector<std::vector<std::string>> entries;
  for (const char* count : {"1", "8"}) {
    const fs::path archive = box.root / (std::string("kept") + count + ".zip");
    WriteArchive(archive, {{"old.txt", "the archive before"}});
    Workers workers(count);
    NoDacOverride asUser;
    results.push_back(AddTree(archive, tree, 0, ""));
    std::vector<std::string> names;
    for (const std::string& row : Listing(archive)) names.push_back(row.substr(0, row.find(' ')));
    std::sort(names.begin(), names.end());
    entries.push_back(names);
  }
  chmod(locked.c_str(), 0644);
  EXPECT_EQ(results[0], AR_PERMISSION_DENIED) << "the cause, not missing administrative rights";
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(entries[1], entries[0]);
  EXPECT_TRUE(std::binary_search(entries[0].begin(), entries[0].end(), "old.txt"));
  EXPECT_TRUE(std::none_of(entries[0].begin(), entries[0].end(),
                           [](const std::string& name) { return name.ends_with("d7/f307.txt"); }));
  EXPECT_TRUE(std::any_of(entries[0].begin(), entries[0].end(),
                          [](const std::string& name) { return name.ends_with("d7/f277.txt"); }));
  size_t left = 0;
  for (const auto& e : fs::directory_iterator(box.root)) left += e.is_regular_file();
  EXPECT_EQ(left, 2u) << "a temporary file was left beside the archives";
}
