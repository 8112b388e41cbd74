// Archives made by over twenty LHA programs list and test as lhasa lists and
// tests them (its answers stored in fixtures/lhasa-expected.tsv), and hostile
// archives never write outside the destination.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "LhaTestSupport.h"
#include "ResultCodes.h"
#include "TestPaths.h"

using namespace lha_test;

namespace {

const fs::path kOutside = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "lha-lhasa";

// lhasa stops at a folder stored as an empty lh0 file and hides the members
// after it; we read on, so lhasa's listing is the start of ours.
const std::set<std::string> kLhasaStopsEarly = {"lha_amiga_122/lh0_dirs_bug.lzh"};

// This lhasa reads only the low 32 bits of sizes kept in extended header 0x42;
// we read the full size.
const std::map<std::string, std::string> kFullSize = {
    {"morphos_lha_2717/h2_huge.lzh", "4718592000"}};

struct Expected {
  std::vector<std::vector<std::string>> entries;  // name, size, packed, method, crc
  bool testOk = false;
};

std::map<std::string, Expected> LoadExpected() {
  std::map<std::string, Expected> out;
  std::ifstream in(fs::path(BRONTAL_SOURCE_ROOT) / "engine/lha/tests/fixtures/lhasa-expected.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
    if (f.size() == 3 && f[1] == "test") out[f[0]].testOk = f[2] == "ok";
    if (f.size() == 7 && f[1] == "entry") out[f[0]].entries.push_back({f[2], f[3], f[4], f[5], f[6]});
  }
  return out;
}

TEST(LhaOuterFixtures, ListAndTestLikeLhasa) {
  ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  const auto expected = LoadExpected();
  ASSERT_GT(expected.size(), 100u);
  for (const auto& [archive, want] : expected) {
    SCOPED_TRACE(archive);
    auto handler = MakeHandler();
    unsigned count = 0;
    if (want.entries.empty()) {
      // lhasa finds no member; we read past headers it refuses, and report them.
      if (handler->Identify((kOutside / archive).string(), &count)) {
        std::vector<ArchiveItem> items;
        EXPECT_EQ(handler->List((kOutside / archive).string(), items, nullptr), AR_BAD_STRUCTURE);
      }
      continue;
    }
    ASSERT_TRUE(handler->Identify((kOutside / archive).string(), &count));
    std::vector<ArchiveItem> items;
    ASSERT_EQ(handler->List((kOutside / archive).string(), items, nullptr), AR_OK);
    if (kLhasaStopsEarly.count(archive) != 0) {
      ASSERT_GT(items.size(), want.entries.size());
    } else {
      ASSERT_EQ(items.size(), want.entries.size());
    }
    EXPECT_EQ(count, items.size());
    for (size_t i = 0; i < want.entries.size(); ++i) {
      const auto& e = want.entries[i];
      // A leading separator is not shown; the stripped flag remembers it.
      const bool leading = e[0].size() > 1 && e[0][0] == '/';
      EXPECT_EQ(items[i].name, leading ? e[0].substr(1) : e[0]);
      EXPECT_EQ(items[i].strippedFlag, leading ? 1 : 0);
      const auto full = kFullSize.find(archive);
      EXPECT_EQ(std::to_string(items[i].originalSize), full != kFullSize.end() ? full->second : e[1]);
      if (items[i].method != "-lhd-") {
        EXPECT_EQ(std::to_string(items[i].packedSize), e[2]);
        EXPECT_EQ(std::stoul(items[i].crc, nullptr, 16), std::stoul(e[4], nullptr, 16));
        // The ratio as lhasa prints it: rounded to a tenth of a percent.
        const double size = std::stod(e[1]), packed = std::stod(e[2]);
        if (size > 0 && packed <= size) {
          char ratio[16];
          std::snprintf(ratio, sizeof ratio, "%.1f%%", packed * 100.0 / size);
          EXPECT_EQ(items[i].ratio, ratio);
        }
      }
      EXPECT_EQ(items[i].method, e[3]);
    }
    const int tested = handler->Test((kOutside / archive).string(), nullptr);
    if (want.testOk) {
      EXPECT_EQ(tested, AR_OK);
    } else {
      EXPECT_NE(tested, AR_OK);
      EXPECT_NE(tested, AR_SKIPPED);
    }
  }
}

TEST(LhaOuterFixtures, HostileArchivesStayInsideTheDestination) {
  ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  const fs::path outsideTarget = "/tmp/absolute_path.txt";
  const bool outsideExisted = fs::exists(outsideTarget);
  for (const auto& file : fs::directory_iterator(kOutside / "regression")) {
    if (file.path().extension() != ".lzh") continue;
    SCOPED_TRACE(file.path().filename().string());
    TempDir sandbox;
    const fs::path dest = sandbox.path() / "dest";
    auto handler = MakeHandler();
    std::vector<ArchiveItem> items;
    handler->List(file.path().string(), items, nullptr);
    ExtractRequest request;
    request.archivePath = file.path().string();
    request.destination = dest.string();
    request.overwriteMode = 3;
    const int rc = handler->Extract(request);
    if (file.path().filename() == "truncated.lzh") {
      EXPECT_NE(rc, AR_OK);
    }
    // Nothing lands beside the destination, and no link inside leads out of it.
    for (const auto& entry : fs::directory_iterator(sandbox.path()))
      EXPECT_EQ(entry.path(), dest);
    if (fs::exists(dest)) {
      for (const auto& entry : fs::recursive_directory_iterator(dest)) {
        if (!entry.is_symlink()) continue;
        const fs::path resolved = fs::weakly_canonical(entry.path());
        const std::string inside = fs::canonical(dest).string() + "/";
        EXPECT_EQ(resolved.string().rfind(inside, 0), 0u) << entry.path();
      }
    }
    EXPECT_FALSE(fs::exists(dest / "bar.txt"));
  }
  if (!outsideExisted) {
    EXPECT_FALSE(fs::exists(outsideTarget));
  }
}

}  // namespace

// Names in Shift-JIS from a DOS host list and extract as written (libarchive's
// fixture; the second byte 0x5C of 表 is part of its character).
TEST(LhaOuterFixtures, ShiftJisNamesReadAsWritten) {
  const fs::path archive =
      fs::path(BRONTAL_OUTSIDE_FIXTURES) / "names-libarchive/test_read_format_lha_filename_cp932.lzh";
  auto handler = MakeHandler();
  std::vector<ArchiveItem> items;
  ASSERT_EQ(handler->List(archive.string(), items, nullptr), AR_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "漢字.txt");
  EXPECT_EQ(items[1].name, "表.txt");
  const fs::path dest = fs::temp_directory_path() / ("lha-names-" + std::to_string(getpid()));
  ExtractRequest request;
  request.archivePath = archive.string();
  request.destination = dest.string();
  request.overwriteMode = 3;
  EXPECT_EQ(handler->Extract(request), AR_OK);
  std::vector<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(dest)) made.push_back(fs::relative(e.path(), dest).string());
  std::sort(made.begin(), made.end());
  fs::remove_all(dest);
  EXPECT_EQ(made, (std::vector<std::string>{"漢字.txt", "表.txt"}));
}
