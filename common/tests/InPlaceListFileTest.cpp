/*
 * Checks the in-place list: a kind and absolute paths stored as little-endian 32-bit kind, count
 * and per-path length, each length followed by the path bytes. Decode refuses each damage listed
 * below, and Write puts every list in a new private file inside the folder ListFolder returns.
 * ReadAndDelete returns a genuine list and removes its file, removes a damaged one, and leaves
 * anything that is not a list untouched.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "InPlaceListFile.h"

namespace fs = std::filesystem;
using inplace_list::ReadResult;

namespace {

// Each value goes out low byte first, so 4096 becomes 00 10 00 00 and -1 becomes FF FF FF FF; the
// tail follows as raw bytes.
std::vector<uint8_t> Bytes(std::initializer_list<int32_t> ints, const std::string& tail = {}) {
  std::vector<uint8_t> out;
  for (int32_t v : ints)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::string WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  // The open mode is masked by the umask, so chmod sets the exact bits, such as the group-write
  // bit of 0620.
  chmod(path.c_str(), mode);
  return path;
}

}  // namespace

TEST(InPlaceListFile, RoundTripKeepsKindOrderAndBytes) {
  // The last path is 4,095 bytes, the longest length accepted; bytes above 0x7F pass through
  // unchanged.
  const InPlaceList list{1, {"/p/job/a.txt", "/p/job/Sub Folder", "/p/\xe9t\xe9.txt", "/" + std::string(4094, 'x')}};
  const auto decoded = inplace_list::Decode(inplace_list::Encode(list));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->kind, 1);
  EXPECT_EQ(decoded->paths, list.paths);
}

TEST(InPlaceListFile, DamageIsRefused) {
  const std::string a = "/a";
  // "length 4,096" is one over the longest accepted, "short read" claims five bytes where two
  // follow, "count beyond the records" claims two records with one present, and "relative path"
  // has a valid length but no leading slash.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"kind only", Bytes({1})},
      {"count 0", Bytes({1, 0})},
      {"negative count", Bytes({1, -1, 2}, a)},
      {"negative length", Bytes({0, 1, -2}, a)},
      {"length 0", Bytes({0, 1, 0})},
      {"length 4,096", Bytes({0, 1, 4096}, "/" + std::string(4095, 'x'))},
      {"short read", Bytes({0, 1, 5}, a)},
      {"count beyond the records", Bytes({0, 2, 2}, a)},
      {"bytes after the records", Bytes({0, 1, 2}, a + "zz")},
      {"relative path", Bytes({0, 1, 5}, "a.txt")},
      {"embedded NUL", Bytes({0, 1, 4}, std::string("/a\0b", 4))},
  };
  for (const auto& c : cases) EXPECT_FALSE(inplace_list::Decode(c.bytes)) << c.what;
}

class InPlaceListFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = inplace_list::ListFolder(true);
    ASSERT_FALSE(folder_.empty());
  }
  std::string folder_;
};

TEST_F(InPlaceListFolder, FolderAndFilesArePrivate) {
  struct stat st {};
  ASSERT_EQ(lstat(folder_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string path = inplace_list::Write({0, {"/x"}});
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder_));
  EXPECT_TRUE(inplace_list::IsListFile(path));
  fs::remove(path);
}

TEST_F(InPlaceListFolder, ReaderTakesOnlyItsOwnListAndDeletesIt) {
  const std::string mine = inplace_list::Write({1, {"/p/a.txt", "/p/sub"}});
  const std::string other = inplace_list::Write({0, {"/q/b.txt"}});
  ASSERT_FALSE(mine.empty());
  // Two writes give two distinct files, so reading one must not touch the other.
  ASSERT_NE(mine, other);
  InPlaceList list;
  EXPECT_EQ(inplace_list::ReadAndDelete(mine, &list), ReadResult::kRead);
  EXPECT_EQ(list.kind, 1);
  EXPECT_EQ(list.paths, (std::vector<std::string>{"/p/a.txt", "/p/sub"}));
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(other)) << "a parallel run's list stays";
  fs::remove(other);
}

TEST_F(InPlaceListFolder, DamagedListIsDeletedAndReported) {
  const std::string path =
      WriteRaw(folder_ + "/_brontal_inplace_list-dAmAg3.ctx", Bytes({1, 3, 2}, "/a"), 0600);
  InPlaceList list;
  EXPECT_EQ(inplace_list::ReadAndDelete(path, &list), ReadResult::kDamaged);
  EXPECT_TRUE(list.paths.empty());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(InPlaceListFolder, LookAlikesAreNotLists) {
  const std::vector<uint8_t> good = inplace_list::Encode({1, {"/p/a.txt"}});
  const fs::path elsewhere = fs::temp_directory_path() / ("inplace-elsewhere-" + std::to_string(getpid()));
  fs::create_directories(elsewhere);
  const std::string target = WriteRaw(folder_ + "/_brontal_inplace_list-tArGet.ctx", good, 0600);
  const std::string link = folder_ + "/_brontal_inplace_list-sYmLnK.ctx";
  // create_symlink fails if the name already exists, so a leftover from an earlier run is removed
  // first.
  fs::remove(link);
  fs::create_symlink(target, link);
  // Refused in turn: the right name outside the list folder, a group-writable file, a symlink to a
  // valid list, a name with no suffix, a three-character suffix, and a path through ".." to a
  // missing file.
  const std::string cases[] = {
      WriteRaw((elsewhere / "_brontal_inplace_list-aBc123.ctx").string(), good, 0600),
      WriteRaw(folder_ + "/_brontal_inplace_list-gRoUpW.ctx", good, 0620),
      link,
      WriteRaw(folder_ + "/_brontal_inplace_list.ctx", good, 0600),
      WriteRaw(folder_ + "/_brontal_inplace_list-abc.ctx", good, 0600),
      folder_ + "/../" + fs::path(folder_).filename().string() + "/missing-list.ctx",
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(inplace_list::IsListFile(path)) << path;
    InPlaceList list;
    EXPECT_EQ(inplace_list::ReadAndDelete(path, &list), ReadResult::kNotAList) << path;
  }
  EXPECT_TRUE(fs::exists(cases[0])) << "a list-named file elsewhere is left alone";
  // The link's target survives, so the reader did not follow the link.
  EXPECT_TRUE(fs::exists(target));
  for (const std::string& path : cases) fs::remove(path);
  fs::remove(target);
  fs::remove_all(elsewhere);
}
