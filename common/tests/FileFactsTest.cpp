/*
 * Tests file_facts inside a temporary folder that the fixture makes for each test and that temps_
 * owns. The checks cover appending one open file to the end of another, free space compared with
 * statvfs, drive kinds read from a mount-table text, and finding the first subfolder or matching
 * file in a folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FileFacts.h"
#include "TemporaryFolders.h"

namespace {

class FileFacts : public ::testing::Test {
 protected:
  // root_ ends with a separator, so paths are joined by plain concatenation.
  void SetUp() override { root_ = folder_tree::CreateTempFolder(temps_); ASSERT_FALSE(root_.empty()); }
  static void WriteFile(const std::string& path, const std::string& data = "x") {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT here ends only this helper, not the test.
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
  }
  CTempFileList temps_;
  std::string root_;
};

TEST_F(FileFacts, AppendFileContentsCopiesEveryByteAcrossChunks) {
  // Sizes run from empty up to more than twice 16384, so both an empty copy and multi-step copies
  // are covered.
  for (const size_t size : {size_t{0}, size_t{100}, size_t{16384}, size_t{40000}}) {
    SCOPED_TRACE(size);
    std::string data(size, '\0');
    // The pattern changes every 256 bytes as well as from byte to byte, so a block written twice
    // or out of place shows up in the comparison.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 256);
    WriteFile(root_ + "target", "head");
    WriteFile(root_ + "source", data);
    std::FILE* target = std::fopen((root_ + "target").c_str(), "r+b");
    std::FILE* source = std::fopen((root_ + "source").c_str(), "rb");
    // The bytes land after the existing 4-byte "head", so the file grows to 4 + size.
    ASSERT_TRUE(file_facts::AppendFileContents(target, source, true));
    EXPECT_EQ(file_facts::GetFileSize(root_ + "target"), static_cast<int64_t>(4 + size));
    std::FILE* back = std::fopen((root_ + "target").c_str(), "rb");
    std::string read(4 + size, '\0');
    EXPECT_EQ(std::fread(read.data(), 1, read.size(), back), read.size());
    std::fclose(back);
    EXPECT_EQ(read, "head" + data);
  }
  EXPECT_FALSE(file_facts::AppendFileContents(nullptr, nullptr, false));
  // A target opened for reading only cannot take the bytes.
  WriteFile(root_ + "source", std::string(100, 'a'));
  std::FILE* readOnly = std::fopen((root_ + "target").c_str(), "rb");
  std::FILE* source = std::fopen((root_ + "source").c_str(), "rb");
  // Writing to a read-only stream fails, and the call reports the failure.
  EXPECT_FALSE(file_facts::AppendFileContents(readOnly, source, true));
}

TEST_F(FileFacts, FreeSpaceIsTheFileSystemsOwn) {
  uint64_t freeBytes = 0;
  std::string blocks, blockSize, perCluster;
  ASSERT_TRUE(file_facts::GetDiskFreeSpaceInfo(root_, freeBytes, &blocks, &blockSize, &perCluster));
  struct statvfs fs {};
  ASSERT_EQ(statvfs(root_.c_str(), &fs), 0);
  EXPECT_EQ(blockSize, std::to_string(fs.f_frsize));
  // Each cluster is one block, so the block size is the fragment size and free bytes are blocks
  // times that size.
  EXPECT_EQ(perCluster, "1");
  EXPECT_EQ(freeBytes, std::stoull(blocks) * fs.f_frsize);
  // A path that does not exist fails, and null output pointers are allowed.
  EXPECT_FALSE(file_facts::GetDiskFreeSpaceInfo(root_ + "missing/", freeBytes, nullptr, nullptr, nullptr));
}

TEST_F(FileFacts, DrivesOfAKindComeFromTheMountTable) {
  const char* const mounts =
      "proc /proc proc rw 0 0\n"
      "overlay / overlay rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "/dev/nvme0n1p2 /home ext4 rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "//nas/share /mnt/smb cifs rw 0 0\n"
      "/dev/sr0 /media/u/DISC iso9660 ro 0 0\n"
      "/dev/sdb1 /run/media/u/MY\\040STICK vfat rw 0 0\n";
  // The first mount of a kind in table order wins, so /mnt/nfs is found before the cifs share.
  // Roots come back with a trailing slash, and the \040 escape is read as a space.
  struct Case { int type; const char* root; } cases[] = {
      {DRIVE_FIXED, "/"},  // the root file system counts, whatever its device
      {DRIVE_RAMDISK, "/run/"},
      {DRIVE_REMOTE, "/mnt/nfs/"},
      {DRIVE_CDROM, "/media/u/DISC/"},
      {DRIVE_REMOVABLE, "/run/media/u/MY STICK/"},
  };
  for (const auto& c : cases) {
    std::string root = "old";
    EXPECT_TRUE(file_facts::FindFirstDriveOfType(c.type, root, mounts)) << c.type;
    EXPECT_EQ(root, c.root);
  }
  std::string root = "old";
  // With no match the result is false and the root is emptied.
  EXPECT_FALSE(file_facts::FindFirstDriveOfType(DRIVE_CDROM, root, "proc /proc proc rw 0 0\n"));
  EXPECT_EQ(root, "");
  EXPECT_EQ(file_facts::DriveTypeOfMount("/dev/sda1", "/data", "xfs"), DRIVE_FIXED);
  // Kernel file systems such as sysfs are of unknown kind.
  EXPECT_EQ(file_facts::DriveTypeOfMount("sysfs", "/sys", "sysfs"), DRIVE_UNKNOWN);
  // This machine has a root file system.
  EXPECT_TRUE(file_facts::FindFirstDriveOfType(DRIVE_FIXED, root));
}

TEST_F(FileFacts, FirstSubfolderAndFirstFileWithAttributes) {
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "plain"));
  WriteFile(root_ + "plain/b.txt");
  WriteFile(root_ + "plain/.hidden.txt");
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "nested/inner/deeper"));
  // Only subfolders count, and plain holds just files.
  EXPECT_FALSE(file_facts::FindFirstSubfolder(root_ + "plain"));
  EXPECT_TRUE(file_facts::FindFirstSubfolder(root_ + "nested"));
  EXPECT_TRUE(file_facts::FindFirstSubfolder(root_, "nested/inner"));
  EXPECT_FALSE(file_facts::FindFirstSubfolder(root_, "nested/inner/deeper"));
  // A wildcard path and a missing folder both give false.
  EXPECT_FALSE(file_facts::FindFirstSubfolder(root_ + "*.*"));
  EXPECT_FALSE(file_facts::FindFirstSubfolder(root_ + "missing"));

  WriteFile(root_ + "plain/a.TXT");
  WriteFile(root_ + "plain/c.txt");
  chmod((root_ + "plain/c.txt").c_str(), 0444);
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "plain/dir.txt"));
  const bool root = geteuid() == 0;  // root may write any file
  // a.TXT sorts before b.txt yet is not found by *.txt, so matching is case-sensitive. A mask asks
  // for that attribute: the directory mask gives dir.txt, and the read-only mask gives c.txt
  // unless the test runs as root.
  struct Case { const char* pattern; uint32_t mask; std::string found; } cases[] = {
      {"*.txt", 0, root_ + "plain/b.txt"},  // name order; never a dot name; case kept
      {"*.TXT", 0, root_ + "plain/a.TXT"},
      {"*.txt", FILE_ATTRIBUTE_DIRECTORY, root_ + "plain/dir.txt"},
      {"c*", FILE_ATTRIBUTE_READONLY, root ? "" : root_ + "plain/c.txt"},
      {"*.doc", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_facts::FindFirstFileWithAttributes(c.pattern, root_ + "plain", c.mask), c.found)
        << c.pattern << " " << c.mask;
  }
  chmod((root_ + "plain/c.txt").c_str(), 0644);
}

}  // namespace
