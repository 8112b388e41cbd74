// Extraction on eight workers: many entries in many folders land byte-identical,
// and a stop part-way leaves whole files only, the first ones in archive order.
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ResultCodes.h"
#include "ZipAdapter.h"

namespace fs = std::filesystem;

namespace {

// Sets BRONTAL_ZIP_WORKERS for its own lifetime. On destruction it restores the earlier value, or
// unsets the variable if there was none.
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
    // mkdtemp fills in the X's of the local buffer, and root takes a copy of the resulting path.
    root = mkdtemp(tmpl);
  }
  // Removes the folder and everything extracted into it.
  ~Box() { fs::remove_all(root); }
};

std::string Content(size_t i) {
  std::string text = "entry " + std::to_string(i) + "\n";
  // The line count follows i % 37, so entries run from 1 to 37 lines and differ in size across the
  // archive.
  for (size_t k = 0; k < i % 37; ++k) text += "line " + std::to_string(i * k) + " of some text\n";
  return text;
}

struct Entry {
  std::string name, data;
};

void WriteArchive(const fs::path& path, const std::vector<Entry>& entries) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& e : entries) {
    // Names ending in a slash are folder entries with no data.
    if (e.name.back() == '/') {
      ASSERT_GE(zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    // The last argument 0 tells libzip not to free the buffer, and the data is read at zip_close,
    // so entries must outlive that call.
    zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    ASSERT_GE(zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::atomic<int> g_itemsLeft{0};
int StopAfterItems(int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
                   std::string*, int*) {
  // Item-status reports from all workers decrement one atomic counter. The callback returns 1 once
  // more than the set number have been seen, and 0 for every other code.
  return code == EHC_ITEM_STATUS && --g_itemsLeft < 0 ? 1 : 0;
}

int Extract(const fs::path& archive, const fs::path& dest, EngineHostCallback cb) {
  return ZipExtractFiles(nullptr, nullptr, archive.c_str(), "\"*.*\"", dest.c_str(), "", "", 1, 1, 1,
                         3, cb);
}

}  // namespace

TEST(ZipParallelExtract, ManyEntriesInManyFoldersAndAStopPartWay) {
  Box box;
  std::vector<Entry> entries;
  for (size_t i = 0; i < 20000; ++i) {
    const std::string folder = "d" + std::to_string(i % 2000) + "/";
    // The first 2000 iterations also add each folder entry before any file in it. The archive
    // holds 2000 folders and 20000 files, ten per folder.
    if (i < 2000) entries.push_back({folder, {}});
    entries.push_back({folder + "f" + std::to_string(i) + ".txt", Content(i)});
  }
  const fs::path archive = box.root / "many.zip";
  WriteArchive(archive, entries);
  Workers eight("8");

  EXPECT_EQ(Extract(archive, box.root / "all", nullptr), 0);
  size_t files = 0;
  for (const auto& e : entries) {
    if (e.name.back() == '/') continue;
    ++files;
    ASSERT_EQ(ReadFile(box.root / "all" / e.name), e.data) << e.name;
  }
  size_t found = 0;
  // Counting regular files on disk catches extra or leftover files that the per-entry reads would
  // miss.
  for (const auto& e : fs::recursive_directory_iterator(box.root / "all")) found += e.is_regular_file();
  EXPECT_EQ(found, files);

  // Stopped at the 500th progress report: whole files only, and no gap in
  // archive order before the last one written.
  g_itemsLeft = 500;
  EXPECT_EQ(Extract(archive, box.root / "stopped", &StopAfterItems), AR_APP_CANCELLED);
  size_t present = 0;
  bool gap = false;
  for (const auto& e : entries) {
    if (e.name.back() == '/') continue;
    const fs::path p = box.root / "stopped" / e.name;
    if (!fs::exists(p)) {
      gap = true;
      continue;
    }
    // Once one entry is missing, any later entry that is present fails the test.
    EXPECT_FALSE(gap) << e.name << " written after an earlier entry was left out";
    EXPECT_EQ(ReadFile(p), e.data) << e.name;
    ++present;
  }
  EXPECT_LT(present, files);
  size_t onDisk = 0;
  for (const auto& e : fs::recursive_directory_iterator(box.root / "stopped")) onDisk += e.is_regular_file();
  // A count above present would mean a partial or temporary file remained from the stopped run.
  EXPECT_EQ(onDisk, present) << "a temporary file was left behind";
}
