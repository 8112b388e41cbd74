/*
 * Exercises the writing side of the ZIP adapter: adding with each path mode, level and encryption,
 * freshening and updating by file time, comments, deletion, and rollback after a stop or a failed
 * write. It also covers the rules DynaZipCommand applies when filling a command, split sets, and
 * archives that sit behind a self-extractor program. Each test builds its files in a WriteSandbox,
 * writes through Add or ZipAddFiles, and checks the result by listing, testing and extracting it
 * again, and with zip, unzip or 7z when they are installed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DynaZipCommand.h"
#include "ResultCodes.h"
#include "SameBytes.h"
#include "WholeFile.h"
#include "ZipAdapter.h"
#include "ZipAdapterTestFiles.h"
#include "ZipCentralDirectory.h"
#include "ZipVolumeSet.h"

namespace fs = std::filesystem;

namespace {

// Temporary root for one test, removed with its contents at scope end; box / "x.zip" yields the
// full path as a string.
struct WriteSandbox {
  fs::path root;
  WriteSandbox() {
    char tmpl[] = "/tmp/zipwrite-XXXXXX";
    root = mkdtemp(tmpl);
  }
  ~WriteSandbox() { fs::remove_all(root); }
  std::string operator/(const char* name) const { return (root / name).string(); }
};

// A zero mtime keeps the time of writing; otherwise both the access and modification times are set
// to it.
void WriteFileDated(const fs::path& p, const std::string& text, time_t mtime = 0) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (mtime != 0) {
    const utimbuf times{mtime, mtime};
    utime(p.c_str(), &times);
  }
}

// A tree with text that compresses, a folder and a file below it.
void MakeTree(const fs::path& tree) {
  std::string big;
  // 20000 lines cycling through 977 numbers, text that compresses well.
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i % 977) + "\n";
  WriteFileDated(tree / "a.txt", "alpha\n");
  WriteFileDated(tree / "sub/b.txt", big);
  WriteFileDated(tree / "sub/deeper/c.bin", std::string("\0\1\2\3", 4));
}

// Defaults: path mode 1 (full paths), level 5, no encryption, action 4 (add), no callback and no
// volume size.
int Add(const std::string& archive, const std::vector<std::string>& files, int pathMode = 1,
        int level = 5, int encryption = 0, const char* password = "", int action = 4,
        EngineHostCallback cb = nullptr, const char* volume = "") {
  return ZipAddFiles(nullptr, nullptr, archive.c_str(), files, {}, "", password, encryption, "",
                     volume, action, pathMode, level, 1, 0, cb);
}

std::vector<std::string> SortedNames(const std::string& archive) {
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  // Fails the calling test if the listing fails, and sorts the names so the order inside the
  // archive does not matter.
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), 0);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  return names;
}

bool HasTool(const char* name) {
  // Asks the shell whether the tool is on PATH.
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs an outside tool on an archive; true when it reports success.
bool ToolAccepts(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(ZipAdapterWrite, RoundTripsLevelsAndEncryptions) {
  WriteSandbox box;
  MakeTree(box.root / "tree");
  const bool unzip = HasTool("unzip");
  const std::string sevenZip = HasTool("7z") ? "7z" : HasTool("7zz") ? "7zz" : "";
  // Level and encryption kind pairs; the password s3cret is used whenever encryption is nonzero,
  // and path mode 2 stores bare names.
  struct Case {
    int level, encryption;
  } cases[] = {{0, 0}, {1, 0}, {5, 0}, {9, 0}, {5, 1}, {5, 2}, {9, 3}, {1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " encryption " + std::to_string(c.encryption));
    const std::string archive = box / ("rt" + std::to_string(c.level) + std::to_string(c.encryption) + ".zip").c_str();
    const char* pw = c.encryption ? "s3cret" : "";
    ASSERT_EQ(Add(archive, {(box.root / "tree").string() + "/*.*"}, 2, c.level, c.encryption, pw), 0);
    EXPECT_EQ(ZipTestArchive(nullptr, nullptr, archive.c_str(), pw, nullptr), 0);
    EXPECT_EQ(ZipHasEncryptedEntries(nullptr, nullptr, archive.c_str()), c.encryption ? 1 : 0);
    const fs::path out = box.root / ("out" + std::to_string(c.level) + std::to_string(c.encryption));
    ASSERT_EQ(ZipExtractFiles(nullptr, nullptr, archive.c_str(), "*.*", out.c_str(), "", pw, 1, 1, 1, 3,
                              nullptr),
              0);
    // Names only, so b.txt and c.bin come out at the top of out.
    EXPECT_EQ(WholeFile(out / "b.txt"), WholeFile(box.root / "tree/sub/b.txt"));
    EXPECT_EQ(WholeFile(out / "c.bin"), std::string("\0\1\2\3", 4));
    // unzip checks only the cases with encryption 0 or 1; 7z, when found, checks every case.
    if (unzip && c.encryption <= 1) {
      EXPECT_TRUE(ToolAccepts("unzip -tq -P '" + std::string(pw) + "' " + archive));
    }
    if (!sevenZip.empty()) {
      EXPECT_TRUE(ToolAccepts(sevenZip + " t -p'" + pw + "' " + archive));
    }
  }
}

TEST(ZipAdapterWrite, EncryptionNeedsAChoiceAndAPassword) {
  WriteSandbox box;
  MakeTree(box.root / "tree");
  const std::string file = (box.root / "tree/a.txt").string();
  // Chosen without a password: refused, nothing written.
  EXPECT_EQ(Add(box / "x.zip", {file}, 1, 5, 2, ""), AR_NO_PASSWORD_TO_ENCRYPT);
  EXPECT_FALSE(fs::exists(box / "x.zip"));
  // A password without the choice (the session's, for reading) does not encrypt.
  ASSERT_EQ(Add(box / "y.zip", {file}, 1, 5, 0, "session"), 0);
  EXPECT_EQ(ZipHasEncryptedEntries(nullptr, nullptr, (box / "y.zip").c_str()), 0);
}

TEST(ZipAdapterWrite, PathModes) {
  WriteSandbox box;
  MakeTree(box.root / "tree");
  const std::string tree = (box.root / "tree").string();
  // Relative: the base folder's contents restricted to the relative list.
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, (box / "rel.zip").c_str(), {tree + "/*.*"},
                        {"a.txt", "sub\\deeper\\c.bin"}, "", "", 0, (tree + "/").c_str(), "", 4, 0,
                        5, 1, 0, nullptr),
            0);
  // Mode 0 with base folder tree/ stores only the listed relative files, and the backslashes of
  // the list come back as forward slashes.
  EXPECT_EQ(SortedNames(box / "rel.zip"), (std::vector<std::string>{"a.txt", "sub/deeper/c.bin"}));

  ASSERT_EQ(Add(box / "names.zip", {tree + "/*.*"}, 2), 0);
  EXPECT_EQ(SortedNames(box / "names.zip"), (std::vector<std::string>{"a.txt", "b.txt", "c.bin"}));

  ASSERT_EQ(Add(box / "full.zip", {tree + "/a.txt"}, 1), 0);
  // Full paths store the resolved absolute path without its leading slash, e.g.
  // tmp/zipwrite-XXXXXX/tree/a.txt with the X's filled in.
  const std::string full = fs::canonical(box.root).string().substr(1) + "/tree/a.txt";
  EXPECT_EQ(SortedNames(box / "full.zip"), (std::vector<std::string>{full}));

  // Plain names in the list turn recursion off: only the folder's own files.
  ASSERT_EQ(Add(box / "flat.zip", {tree}, 2), 0);
  EXPECT_EQ(SortedNames(box / "flat.zip"), (std::vector<std::string>{"a.txt"}));
}

TEST(ZipAdapterWrite, FreshenAndUpdateFollowFileTimes) {
  WriteSandbox box;
  const fs::path tree = box.root / "tree";
  // Times the DOS stamp cannot tell apart: before 1980, and one odd second on.
  const time_t y1975 = 157784767, y1977 = 220943167;  // 05:06:07 UTC on 1 January
  const time_t even = 1577855168;                      // 2020-01-01 05:06:08 UTC
  WriteFileDated(tree / "old.txt", "old", 1600000000);
  WriteFileDated(tree / "same.txt", "same", 1600000000);
  WriteFileDated(tree / "y1975.txt", "1975", y1975);
  WriteFileDated(tree / "second.txt", "even", even);
  const std::string archive = box / "t.zip";
  ASSERT_EQ(Add(archive, {tree.string() + "/*.*"}, 2), 0);
  const bool zip = HasTool("zip") && HasTool("unzip");
  const std::string reference = box / "ref.zip";
  if (zip) {
    ASSERT_EQ(std::system(("cd '" + tree.string() + "' && zip -q '" + reference + "' *.txt").c_str()), 0);
  }

  WriteFileDated(tree / "old.txt", "newer", 1700000000);
  WriteFileDated(tree / "same.txt", "changed, not newer", 1600000000);
  WriteFileDated(tree / "y1975.txt", "1977", y1977);
  WriteFileDated(tree / "second.txt", "odd", even + 1);
  WriteFileDated(tree / "added.txt", "new file", 1700000000);
  // Freshen (action 1) must replace the entries whose file is newer, even where the DOS stamps
  // match, keep same.txt, whose time did not change though its text did, and add nothing, so
  // added.txt stays out.
  ASSERT_EQ(Add(archive, {tree.string() + "/*.*"}, 2, 5, 0, "", 1), 0);  // freshen
  EXPECT_EQ(SortedNames(archive), (std::vector<std::string>{"old.txt", "same.txt", "second.txt", "y1975.txt"}));
  const fs::path out = box.root / "out";
  ASSERT_EQ(ZipExtractFiles(nullptr, nullptr, archive.c_str(), "*.*", out.c_str(), "", "", 1, 1, 1, 3, nullptr), 0);
  EXPECT_EQ(WholeFile(out / "old.txt"), "newer");
  EXPECT_EQ(WholeFile(out / "same.txt"), "same");
  EXPECT_EQ(WholeFile(out / "y1975.txt"), "1977");
  EXPECT_EQ(WholeFile(out / "second.txt"), "odd");
  // The reference archive, built and then freshened by zip -u, must give the same four texts.
  if (zip) {  // zip -u takes the same ones
    ASSERT_EQ(std::system(("cd '" + tree.string() + "' && zip -qu '" + reference + "' *.txt").c_str()), 0);
    const fs::path theirs = box.root / "theirs";
    ASSERT_EQ(std::system(("unzip -qo '" + reference + "' -d '" + theirs.string() + "'").c_str()), 0);
    for (const char* name : {"old.txt", "same.txt", "y1975.txt", "second.txt"})
      EXPECT_EQ(WholeFile(out / name), WholeFile(theirs / name)) << name;
  }

  // Update (action 3) also adds files not yet in the archive.
  ASSERT_EQ(Add(archive, {tree.string() + "/*.*"}, 2, 5, 0, "", 3), 0);  // update
  EXPECT_EQ(SortedNames(archive),
            (std::vector<std::string>{"added.txt", "old.txt", "same.txt", "second.txt", "y1975.txt"}));
  // Any other action adds.
  WriteFileDated(tree / "more.txt", "more", 1500000000);
  ASSERT_EQ(Add(archive, {(tree / "more.txt").string()}, 2, 5, 0, "", 5), 0);
  EXPECT_EQ(SortedNames(archive).size(), 6u);
}

TEST(ZipAdapterWrite, CommentsAndDeletion) {
  WriteSandbox box;
  MakeTree(box.root / "tree");
  const std::string archive = box / "c.zip";
  ASSERT_EQ(Add(archive, {(box.root / "tree").string() + "/*.*"}, 0 + 2), 0);
  ASSERT_EQ(ZipSetComment(nullptr, nullptr, archive.c_str(), "Hello, comment"), 0);
  ArchiveTotals totals;
  ASSERT_EQ(ZipGetArchiveInfo(nullptr, nullptr, archive.c_str(), &totals), 0);
  EXPECT_EQ(totals.comment, "Hello, comment");
  ASSERT_EQ(ZipSetComment(nullptr, nullptr, archive.c_str(), ""), 0);
  ASSERT_EQ(ZipGetArchiveInfo(nullptr, nullptr, archive.c_str(), &totals), 0);
  EXPECT_EQ(totals.comment, "");

  // Matching ignores case: B.TXT removes b.txt.
  EXPECT_EQ(ZipDeleteEntries(nullptr, nullptr, archive.c_str(), "\"B.TXT\"", 0, nullptr), 0);
  EXPECT_EQ(SortedNames(archive), (std::vector<std::string>{"a.txt", "c.bin"}));
  EXPECT_EQ(ZipDeleteEntries(nullptr, nullptr, archive.c_str(), "\"nothing\"", 0, nullptr), AR_NAME_NOT_MATCHED);
  // An empty spec deletes nothing and still succeeds.
  EXPECT_EQ(ZipDeleteEntries(nullptr, nullptr, archive.c_str(), "", 0, nullptr), 0);
  // Deleting the last entries leaves a valid empty archive, not no file.
  EXPECT_EQ(ZipDeleteEntries(nullptr, nullptr, archive.c_str(), "*.*", 0, nullptr), 0);
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_TRUE(SortedNames(archive).empty());
  // 22 bytes: an end-of-central-directory record alone.
  EXPECT_EQ(fs::file_size(archive), 22u);
}

int g_stopAt = 0;
// Counts g_stopAt down on each item notice and asks to stop once it reaches zero; with g_stopAt 2
// the second item stops the run.
int StoppingHost(int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
                 std::string*, int*) {
  return code == EHC_ITEM_STATUS && --g_stopAt <= 0 ? 1 : 0;
}

TEST(ZipAdapterWrite, CancelAndFailedWritesLeaveTheArchiveAsItWas) {
  WriteSandbox box;
  MakeTree(box.root / "tree");
  const std::string archive = box / "keep.zip";
  ASSERT_EQ(Add(archive, {(box.root / "tree/a.txt").string()}, 2), 0);
  const std::string before = WholeFile(archive);
  const auto leftovers = [&] {
    int n = 0;
    // Counts entries in root whose names begin with .keep; zero means no file with that prefix
    // stayed beside keep.zip.
    for (const auto& e : fs::directory_iterator(box.root)) n += e.path().filename().string().rfind(".keep", 0) == 0;
    return n;
  };

  g_stopAt = 2;
  EXPECT_EQ(Add(archive, {(box.root / "tree").string() + "/*.*"}, 2, 5, 0, "", 4, &StoppingHost),
            AR_APP_CANCELLED);
  EXPECT_TRUE(SameBytes(WholeFile(archive), before));
  EXPECT_EQ(leftovers(), 0);

  // A write that fails half way (here: a file-size limit) reports an error.
  std::string large(4 << 20, 'x');
  // 4 MiB with every seventh byte a letter, stored at level 0, so the write runs past the 64 KiB
  // file-size limit set in the child.
  for (size_t i = 0; i < large.size(); i += 7) large[i] = static_cast<char>('a' + (i * 31 % 26));
  WriteFileDated(box.root / "tree/large.bin", large);
  // The limit is set only in a forked child so the test process keeps writing normally; with
  // SIGXFSZ ignored, the oversized write fails with an error instead of killing the child.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit hands Add's result over as the exit status without running destructors, so the child
    // does not remove the shared sandbox.
    _exit(Add(archive, {(box.root / "tree/large.bin").string()}, 2, 0));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The child must exit normally, not by a signal, with a nonzero status, and the archive must
  // keep its earlier bytes.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameBytes(WholeFile(archive), before));
  EXPECT_EQ(leftovers(), 0);
}

TEST(ZipAdapterWrite, FillerRules) {
  // Sizes below 65536, text without digits, negatives and values too large all give 65536; commas,
  // leading spaces and a plus sign are skipped and trailing text is ignored.
  EXPECT_EQ(ZipVolumeSizeOf("1000"), 65536u);
  EXPECT_EQ(ZipVolumeSizeOf("no digits"), 65536u);
  EXPECT_EQ(ZipVolumeSizeOf("200000"), 200000u);
  EXPECT_EQ(ZipVolumeSizeOf("  +300000 bytes"), 300000u);
  EXPECT_EQ(ZipVolumeSizeOf("1,048,576"), 1048576u) << "the size list's own texts";
  EXPECT_EQ(ZipVolumeSizeOf("-2000000"), 65536u);
  EXPECT_EQ(ZipVolumeSizeOf("99999999999999999999"), 65536u);

  // With recurse 1, a wildcard pattern or an empty list recurses and a list of plain names does
  // not; with recurse 0 nothing recurses.
  struct Case {
    std::vector<std::string> items;
    int recurse;
    bool expected;
  } recursion[] = {
      {{"/data/*.*"}, 1, true}, {{"C:\\data\\*.*"}, 1, true}, {{"/data/a.txt", "/data/b"}, 1, false},
      {{}, 1, true}, {{"/data/*.*"}, 0, false},
  };
  for (const auto& c : recursion) {
    DynaZipCommand cmd(nullptr, false, true);
    ZipFillValues v;
    // The folder need not exist for the fill.
    v.archivePath = "/nonexistent/folder/x.zip";
    v.function = ZIP_FRESHEN;
    v.items = c.items;
    v.recurse = c.recurse;
    cmd.FillZipCommand(v);
    EXPECT_EQ(cmd.zipCommand().recurse, c.expected) << c.items.size();
  }

  DynaZipCommand cmd(nullptr, false, true);
  ZipFillValues v;
  v.archivePath = "/nonexistent/folder/x.zip";
  v.function = ZIP_UPDATE;
  v.items = {"/a b \"c\""};
  v.volumeSize = "200000";
  v.password = "pw";
  v.encryptionKind = 3;
  v.level = 7;
  v.boost = true;
  cmd.FillZipCommand(v);
  EXPECT_EQ(cmd.zipCommand().items, (std::vector<std::string>{"/a b \"c\""}));  // a list stays a list
  EXPECT_EQ(cmd.zipCommand().volumeSize, 0u);  // no split with update
  EXPECT_TRUE(cmd.zipCommand().encrypt);
  EXPECT_EQ(cmd.zipCommand().aesStrength, 2);
  // The tests expect level 7 with boost to fill as 17, and encryption kind 3 as aesStrength 2.
  EXPECT_EQ(cmd.zipCommand().level, 17);
  v.encryptionKind = 1;
  v.function = ZIP_ADD;
  // Refilled as an add, the same values keep the volume size, and kind 1 encrypts with aesStrength
  // 0.
  cmd.FillZipCommand(v);
  EXPECT_EQ(cmd.zipCommand().aesStrength, 0);
  EXPECT_TRUE(cmd.zipCommand().encrypt);
  EXPECT_EQ(cmd.zipCommand().volumeSize, 200000u);
  v.archivePath = nullptr;
  // A null archive path makes the fill return -1.
  EXPECT_EQ(cmd.FillZipCommand(v), -1);
}

}  // namespace

namespace {

TEST(ZipAdapterSplit, SetsMadeByZipAreRead) {
  WriteSandbox box;
  const std::string set = (kZipkitFixtures / "split.zip").string();
  // The set is tested and extracted through the path of split.zip, and the extracted random.bin
  // must equal split-content.bin.
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, set.c_str(), "", nullptr), 0);
  ASSERT_EQ(ZipExtractFiles(nullptr, nullptr, set.c_str(), "*.*", box.root.c_str(), "", "", 1, 1, 1, 3, nullptr), 0);
  EXPECT_EQ(WholeFile(box.root / "random.bin"), WholeFile(kZipkitFixtures / "split-content.bin"));
}

// A self-extractor keeps its program in front of the archive: rewriting it through
// libzip would drop that program, so changes are refused and the file stays as it was.
TEST(ZipAdapterWrite, AnArchiveBehindOtherDataIsReadButNeverRewritten) {
  WriteSandbox box;
  const std::string sfx = box / "sfx.zip";
  fs::copy_file(kZipkitFixtures / "faults/zip_sfx_prefix.zip", sfx);
  const std::string before = WholeFile(sfx);
  WriteFileDated(box.root / "new.txt", "new");
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, sfx.c_str(), "", nullptr), 0);
  // Refused with that reason, not as a file that could not be opened.
  EXPECT_EQ(Add(sfx, {(box.root / "new.txt").string()}), AR_SELF_EXTRACTOR_READ_ONLY);
  EXPECT_EQ(ZipDeleteEntries(nullptr, nullptr, sfx.c_str(), "*.*", 0, nullptr), AR_SELF_EXTRACTOR_READ_ONLY);
  EXPECT_EQ(ZipSetComment(nullptr, nullptr, sfx.c_str(), "note"), AR_SELF_EXTRACTOR_READ_ONLY);
  EXPECT_TRUE(SameBytes(WholeFile(sfx), before));
}

TEST(ZipAdapterSplit, SetsWeWriteKeepHeadersWholeAndReadBack) {
  WriteSandbox box;
  std::string noise(300000, '\0');
  uint32_t x = 12345;
  // The high byte of each generator step gives data that barely compresses, so its 300000 bytes
  // need several volumes.
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFileDated(box.root / "tree/noise.bin", noise);
  for (int i = 0; i < 40; ++i) WriteFileDated(box.root / ("tree/f" + std::to_string(i) + ".txt"), std::string(3000 + i, 'a' + i % 26));
  const std::string set = box / "set.zip";
  // The volume size "1000" is raised to the 65536-byte minimum.
  ASSERT_EQ(Add(set, {(box.root / "tree").string() + "/*.*"}, 2, 5, 0, "", 4, nullptr, "1000"), 0);

  int volumeCount = 0;
  for (const auto& e : fs::directory_iterator(box.root)) {
    // The stem matches set.zip and its numbered volumes set.z01 and on.
    if (e.path().stem() != "set") continue;
    ++volumeCount;
    EXPECT_LE(fs::file_size(e.path()), 65536u) << e.path();
  }
  // 300000 barely compressible bytes over 65536-byte volumes need at least five of them.
  EXPECT_GE(volumeCount, 5);
  // The first volume starts with the four-byte spanning marker that split archives begin with.
  EXPECT_EQ(WholeFile(box / "set.z01").substr(0, 4), std::string("PK\x07\x08", 4));
  // Every local header lies whole on the disk the directory names.
  ZipVolumeSet volumes;
  ZipDirectory dir;
  ASSERT_EQ(volumes.Open(set), ZK_OK);
  ASSERT_EQ(ReadZipDirectory(volumes, nullptr, &dir), ZK_OK);
  EXPECT_EQ(dir.lastDisk + 1, static_cast<uint32_t>(volumeCount));
  for (const auto& entry : dir.entries) {
    uint8_t header[30];
    ASSERT_TRUE(volumes.ReadOnDisk(entry.diskStart, entry.localOffset, header, sizeof header));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), std::string("PK\x03\x04", 4));
    // Bytes 26-27 and 28-29 of a local header are the little-endian name and extra-field lengths;
    // reading them whole after the fixed 30 bytes shows that no volume end cuts the header.
    const size_t rest = (header[26] | header[27] << 8) + (header[28] | header[29] << 8);
    std::vector<uint8_t> tail(rest);
    EXPECT_TRUE(volumes.ReadOnDisk(entry.diskStart, entry.localOffset + 30, tail.data(), rest));
  }
  EXPECT_EQ(ZipTestArchive(nullptr, nullptr, set.c_str(), "", nullptr), 0);
  const fs::path out = box.root / "out";
  ASSERT_EQ(ZipExtractFiles(nullptr, nullptr, set.c_str(), "*.*", out.c_str(), "", "", 1, 1, 1, 3, nullptr), 0);
  EXPECT_TRUE(SameBytes(WholeFile(out / "noise.bin"), noise));
  const std::string sevenZip = HasTool("7z") ? "7z" : HasTool("7zz") ? "7zz" : "";
  if (!sevenZip.empty()) {
    EXPECT_TRUE(ToolAccepts(sevenZip + " t " + set));
  }

  // A set is changed only by writing a new one, and the refusal says so.
  EXPECT_EQ(ZipDeleteEntries(nullptr, nullptr, set.c_str(), "\"f1.txt\"", 0, nullptr), AR_SPLIT_SET_READ_ONLY);
  // Update and freshen ignore the volume size.
  const std::string plain = box / "plain.zip";
  // Update (action 3) with the same volume size writes one plain file and no plain.z01.
  ASSERT_EQ(Add(plain, {(box.root / "tree/f1.txt").string()}, 2, 5, 0, "", 3, nullptr, "1000"), 0);
  EXPECT_FALSE(fs::exists(box / "plain.z01"));
}

}  // namespace
