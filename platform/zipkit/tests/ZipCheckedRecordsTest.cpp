// A whole-archive test right after the archive was counted (each by a kit of
// its own) takes the count's checked records: with the same results and
// progress, and never for a file changed since.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolderPattern.h"
#include "ZipKit.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFolders = fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures/folders.zip";

struct Outcome {
  int result = 0;
  std::vector<int> overall;  // the overall percentages, in order
};

int OnOverall(const char*, int percent, void* userData) {
  static_cast<Outcome*>(userData)->overall.push_back(percent);
  return 0;
}

int Count(const std::string& path) {
  UnzipKit kit;
  UnzipRequest request;
  request.zipFile = path;
  request.function = UNZIP_COUNT;
  return kit.Run(request, nullptr);
}

Outcome TestAll(const std::string& path) {
  Outcome run;
  UnzipKit kit;
  UnzipRequest request;
  request.zipFile = path;
  request.function = UNZIP_EXTRACT;
  request.testFlag = true;
  request.fileSpec = "*.*";
  request.majorStatus = OnOverall;
  request.userData = &run;
  request.workers = 1;
  run.result = kit.Run(request, nullptr);
  return run;
}

struct Copy {
  fs::path folder;
  std::string path;
  Copy() {
    std::string pattern = TempFolderPattern("zipchecked");
    folder = mkdtemp(pattern.data());
    path = (folder / "a.zip").string();
    fs::copy_file(kFolders, path);
  }
  ~Copy() { fs::remove_all(folder); }
};

}  // namespace

TEST(ZipCheckedRecords, ATestAfterTheCountGoesAsWithout) {
  Copy copy;
  const Outcome alone = TestAll(copy.path);
  ASSERT_EQ(Count(copy.path), ZK_OK);
  const Outcome counted = TestAll(copy.path);
  EXPECT_EQ(counted.result, ZK_OK);
  EXPECT_EQ(counted.result, alone.result);
  EXPECT_EQ(counted.overall, alone.overall);
  ASSERT_FALSE(counted.overall.empty());
  EXPECT_EQ(counted.overall.back(), 100);
}

TEST(ZipCheckedRecords, AFileChangedSinceTheCountIsCheckedAgain) {
  Copy copy;
  ASSERT_EQ(Count(copy.path), ZK_OK);
  // The last central record loses its signature; the size stays, the time is another.
  std::vector<char> bytes(fs::file_size(copy.path));
  std::fstream file(copy.path, std::ios::in | std::ios::out | std::ios::binary);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::string central("PK\x01\x02", 4);
  const size_t at = std::string(bytes.begin(), bytes.end()).rfind(central);
  ASSERT_NE(at, std::string::npos);
  file.seekp(static_cast<std::streamoff>(at));
  file.put('X');
  file.close();
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, copy.path.c_str(), times, 0), 0);

  const Outcome run = TestAll(copy.path);
  EXPECT_EQ(run.result, ZK_BAD_STRUCTURE);
  EXPECT_TRUE(run.overall.empty()) << "the damage is found before any entry";
}
