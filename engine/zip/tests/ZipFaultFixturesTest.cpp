// The archives named after reading faults, through the zip adapter the explorer
// and archive-bench use: each NAME.zip beside NAME.expected (results of listing,
// testing and extracting, and the files extraction must leave).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "WholeFile.h"
#include "ZipAdapter.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFaults = fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures/faults";

// One fixture's expectations; a number whose line is missing from the .expected file stays -1 and
// is still compared as the expected result.
struct Expected {
  std::string password;
  int listed = -1, count = -1, tested = -1, extracted = -1;
  std::map<std::string, std::string> files;  // path -> "size crc"
};

// Reads a key word per line and the values after it; unknown keys are ignored, and on a file line
// everything after the size and crc, spaces included, is the path.
Expected ReadExpected(const fs::path& path) {
  Expected e;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "password") words >> e.password;
    if (key == "list") words >> e.listed >> e.count;
    if (key == "test") words >> e.tested;
    if (key == "extract") words >> e.extracted;
    if (key == "file") {
      std::string size, crc, name;
      words >> size >> crc;
      std::getline(words >> std::ws, name);
      e.files[name] = size + " " + crc;
    }
  }
  return e;
}

// Maps each regular file under root, by its path relative to root, to its size and zlib CRC-32 as
// eight lowercase hex digits, the same form as the file lines; a missing root gives an empty map,
// which matches a fixture expecting no files.
std::map<std::string, std::string> FilesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& f : fs::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    const std::string bytes = WholeFile(f.path());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx",
                  crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    files[fs::relative(f.path(), root).string()] = std::to_string(bytes.size()) + " " + crc;
  }
  return files;
}

TEST(ZipFaultFixtures, ListTestAndExtractAsExpected) {
  std::vector<fs::path> archives;
  for (const auto& f : fs::directory_iterator(kFaults))
    if (f.path().extension() == ".zip") archives.push_back(f.path());
  // Fewer than 15 archives means the fixture folder was not found, so the loop below cannot pass
  // by running over nothing.
  ASSERT_GE(archives.size(), 15u) << "fixtures missing under " << kFaults;

  char tmpl[] = "/tmp/zipfaults-XXXXXX";
  const fs::path scratch = mkdtemp(tmpl);
  for (const fs::path& archive : archives) {
    SCOPED_TRACE(archive.filename().string());
    const fs::path expectedPath = fs::path(archive).replace_extension(".expected");
    ASSERT_TRUE(fs::exists(expectedPath));
    const Expected e = ReadExpected(expectedPath);
    const std::string path = archive.string();

    std::vector<ArchiveItem> items;
    unsigned count = 0;
    EXPECT_EQ(ZipListEntries(nullptr, nullptr, path.c_str(), &items, &count, nullptr), e.listed);
    EXPECT_EQ(static_cast<int>(items.size()), e.count);

    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, path.c_str(), e.password.c_str(), nullptr), e.tested);

    // Each archive extracts into its own folder named by its stem, so files one fixture leaves are
    // never compared with another fixture's expectations.
    const fs::path dest = scratch / archive.stem();
    EXPECT_EQ(ZipExtractFiles(nullptr, nullptr, path.c_str(), "\"*.*\"", dest.c_str(), "",
                              e.password.c_str(), 1, 1, 1, 3, nullptr),
              e.extracted);
    EXPECT_EQ(FilesUnder(dest), e.files);
  }
  fs::remove_all(scratch);
}

// A wrong password and a changed byte still fail where the AES entry is stored.
TEST(ZipFaultFixtures, StoredAesEntriesStillCheckPasswordAndData) {
  const fs::path archive = kFaults / "zip_aes256_stored_7z.zip";
  std::string bytes = WholeFile(archive);
  // The fixture must be over 600 bytes so that byte 500, changed below, lies inside the stored
  // entry.
  ASSERT_GT(bytes.size(), 600u);
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, archive.c_str(), "wrong", nullptr), 44);

  char tmpl[] = "/tmp/zipfaults-XXXXXX";
  const fs::path scratch = mkdtemp(tmpl);
  const fs::path changed = scratch / "changed.zip";
  // One flipped bit leaves the right password accepted while the data no longer matches, so a
  // different code from the wrong-password case is expected.
  bytes[500] ^= 0x01;  // inside the entry's data
  std::ofstream(changed, std::ios::binary) << bytes;
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, changed.c_str(), "secret", nullptr), 39);
  fs::remove_all(scratch);
}

}  // namespace
