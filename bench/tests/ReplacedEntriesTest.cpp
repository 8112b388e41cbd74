// An entry replaced by a plain add or an update takes the add's own options,
// whatever the old entry was: an encrypted entry replaced without a password
// is dropped and the new one written unencrypted, as zip and 7z do, and the
// entries left alone keep their encryption. The archives are zip's and 7z's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "WholeFile.h"

namespace fs = std::filesystem;
using namespace bench_run;

namespace {

const fs::path kZipKitFixtures = fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures";

bool ShownEncrypted(const std::string& line) { return !line.empty() && line.find("E ") != std::string::npos; }

}  // namespace

TEST(ReplacedEntries, AnEncryptedEntryReplacedWithoutPasswordIsWrittenAsTheAddSays) {
  struct Case {
    const char* archive;  // a fixture, or the suite's own made with the encryption named
    const char* ownEncryption;
  };
  const Case cases[] = {
      {"traditional.zip", nullptr},   // zip -P
      {"zipcrypto-7z.zip", nullptr},  // 7z, traditional
      {"aes256.zip", nullptr},        // 7z, AES-256
      {"own-zip", "zip"},
      {"own-aes", "aes256"},
  };
  for (const Case& c : cases) {
    for (const char* action : {"add", "update"}) {
      SCOPED_TRACE(std::string(c.archive) + ", " + action);
      Scratch scratch("replaced-entries");
      fs::create_directories(scratch / "docs/sub");
      std::ofstream(scratch / "docs/a.txt") << "hello\n";
      std::ofstream(scratch / "docs/sub/b.txt") << "kept\n";
      const std::string archive = scratch / "x.zip";
      if (c.ownEncryption == nullptr) {
        fs::copy_file(kZipKitFixtures / c.archive, archive);
      } else {
        const Outcome made = Bench(scratch.path(), {"add", "x.zip", "--password", "secret", "--encryption",
                                                  c.ownEncryption, "docs/a.txt", "docs/sub/b.txt"});
        ASSERT_EQ(made.exitCode, 0) << made.text;
      }
      const std::string before = WholeFile(archive);
      // Newer than the entry, so an update takes it too.
      std::ofstream(scratch / "docs/a.txt") << "replaced text\n";
      fs::last_write_time(scratch / "docs/a.txt", fs::file_time_type::clock::now() + std::chrono::hours(24));

      const Outcome replaced = Bench(scratch.path(), {"add", "x.zip", "--action", action, "docs/a.txt"});
      EXPECT_EQ(replaced.exitCode, 0) << replaced.text;
      EXPECT_NE(WholeFile(archive), before);
      const Outcome listing = Bench(scratch.path(), {"list", "x.zip"});
      EXPECT_FALSE(ShownEncrypted(ListedLine(listing.text, "docs/a.txt"))) << listing.text;
      EXPECT_TRUE(ShownEncrypted(ListedLine(listing.text, "docs/sub/b.txt"))) << listing.text;
      // The new entry opens without a password; the old one still with its own.
      const Outcome plain = Bench(scratch.path(), {"extract", "x.zip", "out", "docs/a.txt"});
      EXPECT_EQ(plain.exitCode, 0) << plain.text;
      EXPECT_EQ(WholeFile(scratch / "out/docs/a.txt"), "replaced text\n");
      const Outcome tested = Bench(scratch.path(), {"test", "x.zip", "--password", "secret"});
      EXPECT_EQ(tested.exitCode, 0) << tested.text;
    }
  }
}

// zip's archive whose central extended-timestamp fields hold 0 bytes: tested
// sound, so every change reads it too.
TEST(ReplacedEntries, AnEmptyTimestampFieldTakesEveryChange) {
  const std::vector<std::vector<std::string>> changes = {
      {"add", "x.zip", "docs/a.txt"},
      {"add", "x.zip", "--action", "update", "docs/a.txt"},
      {"add", "x.zip", "new.txt"},
      {"delete", "x.zip", "docs/sub/b.txt"},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change[0] + " " + change.back());
    Scratch scratch("replaced-entries");
    fs::create_directories(scratch / "docs");
    std::ofstream(scratch / "docs/a.txt") << "newer\n";
    std::ofstream(scratch / "new.txt") << "new\n";
    fs::copy_file(kZipKitFixtures / "empty-time-field.zip", scratch / "x.zip");
    ASSERT_EQ(Bench(scratch.path(), {"test", "x.zip"}).exitCode, 0);
    const Outcome changed = Bench(scratch.path(), change);
    EXPECT_EQ(changed.exitCode, 0) << changed.text;
    const Outcome tested = Bench(scratch.path(), {"test", "x.zip"});
    EXPECT_EQ(tested.exitCode, 0) << tested.text;
  }
}
