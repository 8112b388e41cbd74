// What the zip adapter tells its host while it works: "Total Progress" moves by
// bytes, also inside one big entry, and each failed entry is named with its
// code, so a box can say which entry failed rather than where progress was.
// Run by ctest on one worker and on eight (the Zip* filter).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#include "ItemFailures.h"
#include "ProgressModel.h"
#include "ResultCodes.h"
#include "WholeFile.h"
#include "ZipAdapter.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

struct Heard {
  std::vector<int> totals;
  // Item and total percents in the order heard (the item's last percent with each total).
  std::vector<std::pair<int, int>> itemAndTotal;
  int item = 0;
  ItemFailures failures;
};
Heard* g_heard = nullptr;

int Recorder(int code, const char* text, int percent, void*, OverwriteQueryInfo*, int, int, std::string*,
             std::string*, int*) {
  if (code == EHC_ITEM_STATUS) g_heard->item = percent;
  if (code == EHC_TOTAL_STATUS) {
    g_heard->totals.push_back(percent);
    g_heard->itemAndTotal.emplace_back(g_heard->item, percent);
  }
  g_heard->failures.Note(code, text, percent);
  return 0;
}

void WriteNoise(const fs::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  uint64_t x = 88172645463325252ull;
  std::vector<uint64_t> block(1 << 13);
  const size_t blockBytes = block.size() * sizeof(uint64_t);
  for (size_t done = 0; done < bytes; done += blockBytes) {
    for (uint64_t& word : block) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      word = x;
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(std::min(blockBytes, bytes - done)));
  }
}

struct ScratchFolder {
  fs::path root;
  ScratchFolder() {
    char tmpl[] = "/tmp/zipprogress-XXXXXX";
    root = mkdtemp(tmpl);
  }
  ~ScratchFolder() { fs::remove_all(root); }
};

}  // namespace

TEST(ZipProgress, TotalMovesThroughOneBigEntryAndEndsAtTheTop) {
  ScratchFolder scratch;
  const fs::path file = scratch.root / "big.bin";
  {
    // Text that deflates, 48 MiB: one entry, many reads.
    std::ofstream out(file, std::ios::binary);
    std::string line;
    for (int i = 0; i < (48 << 20) / 64; ++i) {
      line = "row " + std::to_string(i);
      line.resize(63, '.');
      out << line << '\n';
    }
  }
  const std::string archive = (scratch.root / "big.zip").string();
  Heard heard;
  g_heard = &heard;
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {file.string()}, {}, "", "", 0, "", "", 4, 2, 5, 0, 0,
                        &Recorder),
            0);
  const auto moving = [](const std::vector<int>& totals) {
    return std::count_if(totals.begin(), totals.end(), [](int p) { return p > 0 && p < 95; });
  };
  EXPECT_GE(moving(heard.totals), 5) << "adding one file: the total moved while it was read";
  for (const bool testing : {false, true}) {
    SCOPED_TRACE(testing ? "test" : "extract");
    heard = Heard();
    const std::string out = (scratch.root / "out").string();
    const int rc = testing ? ZipTestArchive(nullptr, nullptr, archive.c_str(), "", &Recorder)
                           : ZipExtractFiles(nullptr, nullptr, archive.c_str(), "\"*.*\"", out.c_str(), "", "", 1, 1,
                                             1, 3, &Recorder);
    ASSERT_EQ(rc, 0);
    EXPECT_GE(moving(heard.totals), 5) << "the total moved inside the one entry";
    ASSERT_FALSE(heard.totals.empty());
    EXPECT_EQ(heard.totals.back(), 100);
    EXPECT_TRUE(std::is_sorted(heard.totals.begin(), heard.totals.end()));
  }
  g_heard = nullptr;
}

// A file deflate cannot shrink is read twice (packed, then stored as it is):
// the total covers both passes and reaches 100 once, at the end.
TEST(ZipProgress, TotalCoversEveryPassOfAnAddAndReachesTheTopOnceAtTheEnd) {
  ScratchFolder scratch;
  const fs::path file = scratch.root / "noise.bin";
  WriteNoise(file, 24 << 20);
  const std::string archive = (scratch.root / "noise.zip").string();
  Heard heard;
  g_heard = &heard;
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {file.string()}, {}, "", "", 0, "", "", 4, 2, 5, 0, 0,
                        &Recorder),
            0);
  g_heard = nullptr;
  ASSERT_FALSE(heard.totals.empty());
  EXPECT_TRUE(std::is_sorted(heard.totals.begin(), heard.totals.end()));
  EXPECT_EQ(heard.totals.back(), 100);
  EXPECT_EQ(std::count(heard.totals.begin(), heard.totals.end(), 100), 1) << "100 once, at the end";
  // Where the item bar starts its second pass, the total stands near half way.
  bool secondPass = false;
  for (size_t i = 1; i < heard.itemAndTotal.size() && !secondPass; ++i) {
    const auto [before, ignored] = heard.itemAndTotal[i - 1];
    const auto [item, total] = heard.itemAndTotal[i];
    if (before >= 90 && item < 50) {
      secondPass = true;
      EXPECT_LE(total, 60) << "the total left no room for the second pass";
      EXPECT_GE(total, 40);
    }
  }
  EXPECT_TRUE(secondPass) << "a stored file is read a second time";
}

// Replacing an entry copies the other old entries into a new archive: the host
// hears from the copy as it goes (its window paints and its Stop is seen), and
// a Stop there leaves the archive as it was.
TEST(ZipProgress, TheCopyOfOldEntriesReportsAndStops) {
  ScratchFolder scratch;
  const fs::path big = scratch.root / "old.bin";
  WriteNoise(big, 16 << 20);
  const fs::path small = scratch.root / "small.txt";
  std::ofstream(small) << "old";
  const std::string archive = (scratch.root / "old.zip").string();
  g_heard = nullptr;
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {big.string(), small.string()}, {}, "", "", 0, "", "",
                        4, 2, 0, 0, 0,
                        [](int, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*, std::string*,
                           int*) { return 0; }),
            0);
  std::ofstream(small) << std::string(40000, 's');
  Heard heard;
  g_heard = &heard;
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {small.string()}, {}, "", "", 0, "", "", 4, 2, 5, 0, 0,
                        &Recorder),
            0);
  std::vector<int> distinct = heard.totals;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_GE(distinct.size(), 50u) << "the total moved through the copy of the old entry";

  const std::string before = WholeFile(archive);
  std::ofstream(small) << "second";
  const int rc = ZipAddFiles(nullptr, nullptr, archive.c_str(), {small.string()}, {}, "", "", 0, "", "", 4, 2, 5,
                             0, 0, [](int code, const char*, int percent, void*, OverwriteQueryInfo*, int, int,
                                      std::string*, std::string*, int*) {
                               // Stop half way through the copy, the first half of the total.
                               return code == EHC_TOTAL_STATUS && percent >= 25 ? 1 : 0;
                             });
  EXPECT_EQ(rc, AR_APP_CANCELLED);
  EXPECT_EQ(WholeFile(archive), before);
  g_heard = nullptr;
}

TEST(ZipProgress, AFailedEntryIsNamedWithItsCode) {
  const std::string archive =
      std::string(BRONTAL_SOURCE_ROOT) + "/explorer/tests/fixtures/damaged/damaged_crc.zip";
  ScratchFolder scratch;
  for (const bool testing : {false, true}) {
    SCOPED_TRACE(testing ? "test" : "extract");
    Heard heard;
    g_heard = &heard;
    const std::string out = (scratch.root / "out").string();
    const int rc = testing ? ZipTestArchive(nullptr, nullptr, archive.c_str(), "", &Recorder)
                           : ZipExtractFiles(nullptr, nullptr, archive.c_str(), "\"*.*\"", out.c_str(), "", "", 1, 1,
                                             1, 3, &Recorder);
    g_heard = nullptr;
    EXPECT_EQ(rc, AR_BAD_CRC);
    ASSERT_EQ(heard.failures.count(), 1u);
    EXPECT_EQ(heard.failures.kept()[0].name, "docs/quote\"bad.txt");
    EXPECT_EQ(heard.failures.kept()[0].code, AR_BAD_CRC);
    EXPECT_EQ(heard.failures.Describe(), "'docs/quote\"bad.txt': Bad CRC");
  }
}

TEST(ZipProgress, OfFailuresAsBadTheEarliestEntrysCodeIsTheResult) {
  // A big stored entry whose CRC is wrong comes first, a tiny entry whose data
  // is no deflate stream after it: the second is found to fail first, on
  // another worker, but the result is the first entry's, as in order.
  ScratchFolder scratch;
  const std::string archive = (scratch.root / "two.zip").string();
  const std::string big(4 << 20, 'b');
  const std::string tiny(1000, 't');
  {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zip_file_add(z, "big", zip_source_buffer(z, big.data(), big.size(), 0), 0), 0);
    ASSERT_EQ(zip_set_file_compression(z, 0, ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_file_add(z, "tiny", zip_source_buffer(z, tiny.data(), tiny.size(), 0), 0), 1);
    ASSERT_EQ(zip_close(z), 0);
  }
  std::string bytes = WholeFile(archive);
  const auto get = [&bytes](size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  // The big entry's CRC, in its local header and its central record.
  bytes[14] = static_cast<char>(bytes[14] ^ 0x5a);
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 0x5a);
  // The tiny entry's first byte of data: a last block of the reserved type.
  const size_t second = 30 + get(26, 2) + get(28, 2) + get(18, 4);
  ASSERT_EQ(get(second, 4), 0x04034b50u);
  bytes[second + 30 + get(second + 26, 2) + get(second + 28, 2)] = 0x07;
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

  for (int run = 0; run < 3; ++run) {
    Heard heard;
    g_heard = &heard;
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, archive.c_str(), "", &Recorder), AR_BAD_CRC);
    g_heard = nullptr;
    EXPECT_EQ(heard.failures.count(), 2u);
  }
}

TEST(ZipProgress, FailuresKeptStayBoundedButAreAllCounted) {
  ItemFailures failures;
  for (int i = 0; i < 100000; ++i) failures.Note(EHC_ITEM_FAILED, ("e" + std::to_string(i)).c_str(), AR_BAD_CRC);
  failures.Note(EHC_ITEM_STATUS, "not a failure", 100);
  EXPECT_EQ(failures.count(), 100000u);
  EXPECT_LE(failures.kept().size(), 1000u);
  EXPECT_EQ(failures.Describe(), "100000 entries failed; the first: 'e0': Bad CRC");
  failures.Clear();
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(failures.Describe(), "");
}

// The progress window's line under the total bar: bytes done of the known size
// and the time left, estimated from the pace so far.
TEST(ZipProgress, FactsLineShowsBytesDoneAndTimeLeft) {
  struct Case { uint64_t bytes; int percent; double elapsed; const char* text; } cases[] = {
      {0, 0, 0, ""},                                               // nothing to say yet
      {2'000'000, 0, 5, "0 of 2,000,000 bytes"},                   // no pace yet
      {2'000'000, 25, 0.5, "500,000 of 2,000,000 bytes"},          // too soon to judge
      {2'000'000, 25, 10, "500,000 of 2,000,000 bytes, about 30 s left"},
      {0, 50, 90, "about 2 min left"},                             // size unknown
      {10'000, 100, 20, "10,000 of 10,000 bytes"},
      {1, 1, 100, "0 of 1 bytes, about 2 h 45 min left"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressFactsText(c.bytes, c.percent, c.elapsed), c.text) << c.bytes << " " << c.percent;
}
