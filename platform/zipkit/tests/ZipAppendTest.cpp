// Adding new names to an existing archive appends them in place: the old
// entries are not rewritten, other tools read the result, and a failure or a
// kill at any write leaves the old archive exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "ArchiveWriteLock.h"
#include "TempFolderPattern.h"
#include "WholeFile.h"
#include "ZipCentralDirectory.h"
#include "ZipKit.h"
#include "ZipReadBack.h"
#include "ZipTestFiles.h"
#include "ZipVolumeSet.h"

namespace fs = std::filesystem;

namespace {

std::string ShellOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Python's zipfile, another reader: the comment, then each name with its
// content's CRC-32 as read, or the error that stopped it.
std::string PythonListing(const std::string& archive, const char* only = nullptr) {
  const std::string script =
      "import sys, zipfile, zlib\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print(z.comment.decode())\n"
      "for i in z.infolist():\n"
      "  if len(sys.argv) > 2 and i.filename != sys.argv[2]: print(i.filename); continue\n"
      "  print(i.filename, zlib.crc32(z.read(i)))\n";
  return ShellOutput("python3 -c '" + script + "' '" + archive + "'" + (only ? std::string(" ") + only : "") +
                " 2>&1");
}

uint64_t DirectoryOffset(const std::string& archive) {
  ZipVolumeSet volumes;
  ZipDirectory dir;
  if (volumes.Open(archive) != ZK_OK || LocateZipRecords(volumes, &dir) != ZK_OK) return 0;
  return dir.directoryOffset;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

class ZipAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = TempFolderPattern("zip-append");
    folder_ = mkdtemp(pattern.data());
    archive_ = (folder_ / "old.zip").string();
    std::mt19937 random(7);
    std::string noise(3 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::ofstream(folder_ / "noise.bin", std::ios::binary) << noise;
    std::ofstream(folder_ / "new.txt") << std::string(5000, 'n');
    // The old archive as another tool writes it, with a comment.
    ASSERT_EQ(std::system(("python3 -c 'import os, sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                           "  z.comment = b\"old comment\"\n"
                           "  z.writestr(\"keep/one.txt\", \"one \" * 400, zipfile.ZIP_DEFLATED)\n"
                           "  z.writestr(\"two.bin\", bytes(range(256)))\n"
                           "  z.writestr(\"pad.bin\", os.urandom(1 << 20))\n' '" +
                           archive_ + "'")
                              .c_str()),
              0);
    original_ = WholeFile(archive_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  ZipRequest Add(const char* name, int function = ZIP_ADD) const {
    ZipRequest r;
    r.function = function;
    r.zipFile = archive_;
    r.items = {(folder_ / name).string()};
    r.relativePaths = true;
    r.workers = 2;
    return r;
  }

  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  std::string archive_;
  std::string original_;
};

TEST_F(ZipAppendTest, NewNamesAreAppendedInPlaceAndReplacedOnesCopied) {
  const std::string before = PythonListing(archive_);
  const uint64_t oldDirectory = DirectoryOffset(archive_);
  const ino_t inode = InodeOf(archive_);
  ASSERT_EQ(ZipKit().Run(Add("new.txt")), ZK_OK);
  const std::string after = WholeFile(archive_);
  EXPECT_EQ(InodeOf(archive_), inode) << "changed in place";
  EXPECT_EQ(after.compare(0, oldDirectory, original_, 0, oldDirectory), 0) << "the old entries untouched";
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(std::string(5000, 'n').data()), 5000);
  EXPECT_EQ(PythonListing(archive_), before + "new.txt " + std::to_string(crc) + "\n");
  EXPECT_EQ(std::system(("unzip -tq '" + archive_ + "' >/dev/null").c_str()), 0);
  for (const char* sevenZip : {"7z", "7zz"})
    if (std::system((std::string("command -v ") + sevenZip + " >/dev/null").c_str()) == 0) {
      EXPECT_EQ(std::system((sevenZip + std::string(" t '") + archive_ + "' >/dev/null").c_str()), 0);
    }

  // Update with a name the archive lacks appends too, here with a new comment.
  ZipRequest update = Add("noise.bin", ZIP_UPDATE);
  update.addComment = true;
  update.comment = "new comment";
  ASSERT_EQ(ZipKit().Run(update), ZK_OK);
  EXPECT_EQ(InodeOf(archive_), inode);
  const std::string appended = PythonListing(archive_);
  EXPECT_EQ(appended.substr(0, appended.find('\n')), "new comment");
  EXPECT_NE(appended.find("noise.bin "), std::string::npos) << appended;

  // A name the archive holds already is replaced: a new archive, as before.
  std::ofstream(folder_ / "new.txt") << "replaced";
  ASSERT_EQ(ZipKit().Run(Add("new.txt")), ZK_OK);
  EXPECT_NE(InodeOf(archive_), inode);
  const uLong replaced = crc32(0, reinterpret_cast<const Bytef*>("replaced"), 8);
  EXPECT_NE(PythonListing(archive_).find("new.txt " + std::to_string(replaced)), std::string::npos);
  EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"new.txt", "noise.bin", "old.zip"}));
}

// CRC-32 of `size` zero bytes, without reading them.
uLong CrcOfZeros(uint64_t size) {
  const std::vector<uint8_t> mib(1 << 20, 0);
  uLong crc = crc32(0, mib.data(), static_cast<uInt>(size % mib.size()));
  uLong piece = crc32(0, mib.data(), static_cast<uInt>(mib.size()));
  uint64_t pieceSize = mib.size();
  for (uint64_t pieces = size / mib.size(); pieces > 0; pieces >>= 1) {
    if (pieces & 1) crc = crc32_combine(crc, piece, static_cast<z_off_t>(pieceSize));
    piece = crc32_combine(piece, piece, static_cast<z_off_t>(pieceSize));
    pieceSize *= 2;
  }
  return crc;
}

// `path`: an archive of one stored entry, "zeros.bin", of `size` zeros (a hole:
// the file is sparse), its sizes in ZIP64 fields. Returns where its directory
// starts: 59 bytes of local header past `size`.
uint64_t WriteSparseArchive(const std::string& path, uint64_t size) {
  const uLong crc = CrcOfZeros(size);
  std::vector<uint8_t> out;
  const auto put = [&out](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const std::string name = "zeros.bin";
  // Local header with ZIP64 sizes.
  put(0x04034b50, 4), put(45, 2), put(0, 2), put(0, 2), put(0, 2), put(0x21, 2), put(crc, 4);
  put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(name.size(), 2), put(20, 2);
  out.insert(out.end(), name.begin(), name.end());
  put(1, 2), put(16, 2), put(size, 8), put(size, 8);
  const uint64_t dataAt = out.size();
  std::vector<uint8_t> head = out;
  out.clear();
  const uint64_t directory = dataAt + size;
  put(0x02014b50, 4), put(0x032D, 2), put(45, 2), put(0, 2), put(0, 2), put(0, 2), put(0x21, 2), put(crc, 4);
  put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(name.size(), 2), put(20, 2), put(0, 2), put(0, 2), put(0, 2);
  put(0100644u << 16, 4), put(0, 4);
  out.insert(out.end(), name.begin(), name.end());
  put(1, 2), put(16, 2), put(size, 8), put(size, 8);
  const uint64_t directorySize = out.size();
  put(0x06064b50, 4), put(44, 8), put(0x032D, 2), put(45, 2), put(0, 4), put(0, 4), put(1, 8), put(1, 8);
  put(directorySize, 8), put(directory, 8);
  put(0x07064b50, 4), put(0, 4), put(directory + directorySize, 8), put(1, 4);
  put(0x06054b50, 4), put(0, 2), put(0, 2), put(1, 2), put(1, 2), put(directorySize, 4), put(0xFFFFFFFF, 4), put(0, 2);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  fs::resize_file(path, directory);
  {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  }
  return directory;
}

// An archive whose directory lies past 4 GiB (a sparse stored entry of zeros):
// the new entry's offset no longer fits its record's 32 bits.
TEST_F(ZipAppendTest, AnOffsetPastFourGigabytesMovesIntoTheZip64Field) {
  const std::string big = (folder_ / "big.zip").string();
  const uint64_t directory = WriteSparseArchive(big, (uint64_t{1} << 32) + (1 << 20));
  ZipRequest r = Add("new.txt");
  r.zipFile = big;
  ASSERT_EQ(ZipKit().Run(r), ZK_OK);
  EXPECT_LT(fs::file_size(big), directory + 20000) << "appended, not copied";
  const uLong crcNew = crc32(0, reinterpret_cast<const Bytef*>(std::string(5000, 'n').data()), 5000);
  EXPECT_EQ(PythonListing(big, "new.txt"), "\nzeros.bin\nnew.txt " + std::to_string(crcNew) + "\n");
  EXPECT_NE(ShellOutput("unzip -l '" + big + "'").find("new.txt"), std::string::npos);
}

// New entries whose local header offset sits at the 32-bit limit, stored and
// deflated: a record that needs a ZIP64 field holds there every value at its
// marker, in the format's order, so Python's zipfile, unzip and 7-Zip read the
// names, sizes and offsets the suite's reader reads. The old archive is a
// sparse file; the outside tools test the new entries. (New entries of 4 GiB,
// stored and deflated, below and past 4 GiB, are bench/zip64-boundary.sh's:
// each writes or packs 4 GiB.)
TEST_F(ZipAppendTest, OffsetsAtTheZip64BoundaryAreLaidOutAsEveryReaderReadsThem) {
  constexpr uint64_t kLimit = 0xFFFFFFFF;
  std::ofstream(folder_ / "after.txt") << "after\n";
  const std::string archive = (folder_ / "boundary.zip").string();
  for (const uint64_t offset : {kLimit - 1, kLimit, kLimit + 1}) {
    for (const int level : {0, 6}) {
      SCOPED_TRACE("first new entry at " + std::to_string(offset) + ", level " + std::to_string(level));
      // The old directory, where the first new entry goes, at that offset.
      ASSERT_EQ(WriteSparseArchive(archive, offset - 59), offset);
      std::vector<ZipEntryPlace> old;
      ASSERT_EQ(ReadZipEntryPlaces(archive, &old), ZK_OK);
      ZipRequest r = Add("new.txt");
      r.zipFile = archive;
      r.level = level;
      r.items.push_back((folder_ / "after.txt").string());
      ASSERT_EQ(ZipKit().Run(r), ZK_OK);

      std::vector<ZipEntryPlace> places;
      ASSERT_EQ(ReadZipEntryPlaces(archive, &places), ZK_OK);
      ASSERT_EQ(places.size(), old.size() + 2);
      EXPECT_TRUE(std::equal(old.begin(), old.end(), places.begin())) << "the old entries as they were";
      EXPECT_EQ(std::min(places[1].offset, places[2].offset), offset);

      // Python's zipfile reads every name, size and offset as ours does.
      std::string expected;
      for (const ZipEntryPlace& p : places)
        expected += p.name + " " + std::to_string(p.unpacked) + " " + std::to_string(p.packed) + " " +
                    std::to_string(p.offset) + "\n";
      EXPECT_EQ(ShellOutput("python3 -c 'import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "for i in z.infolist(): print(i.filename, i.file_size, i.compress_size, i.header_offset)\n"
                       "assert z.read(\"after.txt\") == b\"after\\n\"\n"
                       "assert z.read(\"new.txt\") == b\"n\" * 5000\n' '" +
                       archive + "' 2>&1"),
                expected);
      EXPECT_EQ(ShellOutput("unzip -tq '" + archive + "' new.txt after.txt 2>&1"),
                "No errors detected in " + archive + " for the 2 files tested.\n");
      EXPECT_EQ(std::system(("7zz t '" + archive + "' new.txt after.txt >/dev/null 2>&1").c_str()), 0);
    }
  }
}

// The add runs in a child that stops itself before its n-th write into the
// archive and is killed there: the archive is the old one, byte for byte, as
// soon as the lock is free again, and nothing is left beside it.
TEST_F(ZipAppendTest, AKillAtAnyWriteLeavesTheOldArchiveWhole) {
  int killed = 0;
  for (int stopAt = 1;; ++stopAt) {
    SCOPED_TRACE("stopped before write " + std::to_string(stopAt));
    const pid_t child = fork();
    if (child == 0) {
      setenv("BRONTAL_TEST_APPEND_STOP_AT", std::to_string(stopAt).c_str(), 1);
      _exit(ZipKit().Run(Add("noise.bin")));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    if (WIFEXITED(status)) {
      // Past the last write: the add is complete.
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_NE(PythonListing(archive_).find("noise.bin "), std::string::npos);
      break;
    }
    ASSERT_TRUE(WIFSTOPPED(status));
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ++killed;
    ArchiveWriteLock lock;
    ASSERT_EQ(lock.Acquire(archive_, nullptr), ZK_OK);
    EXPECT_EQ(WholeFile(archive_) == original_, true);
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"new.txt", "noise.bin", "old.zip"}));
    ASSERT_LT(stopAt, 50);
  }
  // The new entry's bytes (three blocks), the old records, the new ones, the
  // end records, and the moment before the change is declared complete.
  EXPECT_GE(killed, 7);
}

// A write the file system refuses half way (here: the file-size limit) puts
// the old archive back at once.
TEST_F(ZipAppendTest, AFailedWriteRestoresTheOldArchive) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    // Room for the new entry's own archive beside the old one, not for the
    // old archive with the entry appended.
    const rlim_t limit = (3 << 20) + (1 << 19);
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_FSIZE, &bound);
    ZipRequest r = Add("noise.bin");
    r.level = 1;
    _exit(ZipKit().Run(r));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(WholeFile(archive_) == original_, true);
  EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"new.txt", "noise.bin", "old.zip"}));
}

}  // namespace
