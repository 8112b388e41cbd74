// Damaged, sparse and oversized archives give their expected results through
// archive-bench, run as a user runs it: a child process, its exit status and texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ResultCodes.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBenchProgram = fs::path(BRONTAL_BIN_DIR) / "archive-bench";

// AddressSanitizer reserves terabytes of address space for its shadow: a
// sanitized build cannot run under an address-space limit, so it runs without.
#if defined(__SANITIZE_ADDRESS__)
constexpr rlim_t k256MiB = 0;
#else
constexpr rlim_t k256MiB = rlim_t{256} << 20;
#endif
const fs::path kGzipTar = fs::path(BRONTAL_SOURCE_ROOT) / "engine/gziptar/tests/fixtures";
const fs::path kLha = fs::path(BRONTAL_SOURCE_ROOT) / "engine/lha/tests/fixtures";
const fs::path kRar = fs::path(BRONTAL_SOURCE_ROOT) / "platform/rarlibrary/tests/fixtures";
const fs::path kRarOutside = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "rar-rarfile";

class FixtureScratch {
 public:
  FixtureScratch() {
    char pattern[] = "/tmp/bench-fixtures-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~FixtureScratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct ForkedRun {
  int exitStatus = -1;
  int code = 0;  // the result code archive-bench names, 0 on success
  std::string out, err;
};

// Runs archive-bench with `args`; a non-zero `addressSpace` limits the child's memory.
ForkedRun RunForked(const std::vector<std::string>& args, rlim_t addressSpace = 0) {
  FixtureScratch scratch;
  const fs::path out = scratch.path() / "out", err = scratch.path() / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    if (addressSpace != 0) {
      const struct rlimit limit = {addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv;
    const std::string bench = kBenchProgram.string();
    argv.push_back(const_cast<char*>(bench.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ForkedRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = WholeFile(out);
  run.err = WholeFile(err);
  std::smatch m;
  if (std::regex_search(run.err, m, std::regex(R"(\(code (-?\d+)\))"))) run.code = std::stoi(m[1]);
  return run;
}

std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, line.find('\t')));
  return names;
}

std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> names;
  if (!fs::exists(root)) return names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) names.push_back(e.path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Case {
  fs::path fixture;
  int listCode;                    // list, and the names it shows
  std::vector<std::string> names;
  int testCode;
  int extractCode;                 // extract, and the files it leaves
  std::vector<std::string> files;
};

}  // namespace

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kNumberFieldNames = {
    "mtime_12_digits.txt", "mtime_base256.txt",    "mtime_negative.txt", "size_12_digits.txt",
    "size_base256.txt",    "uid_base256.txt",      "size_after_nul.txt"};

TEST(ArchiveBenchFixtures, DamageIsReportedAndSoundEntriesSurvive) {
  ASSERT_TRUE(fs::exists(kBenchProgram)) << kBenchProgram;
  const std::vector<Case> cases = {
      // A header with a bad checksum is passed over, as tar does, and reported.
      {kGzipTar / "tar_bad_checksum.tar", 3, {"a.txt", "c.txt"}, 3, 3, {"a.txt", "c.txt"}},
      // A size field of -1 ends the reading there.
      {kGzipTar / "tar_negative_size.tar", 3, {"a.txt"}, 3, 3, {"a.txt"}},
      // A size that is no number is not read as 0.
      {kGzipTar / "tar_size_not_number.tar", 3, {"a.txt", "c.txt"}, 3, 3, {"a.txt", "c.txt"}},
      // Junk before the first header never makes an empty archive.
      {kGzipTar / "tar_first_block_not_header.tar", 3, {"a.txt", "c.txt"}, 3, 3,
       {"a.txt", "c.txt"}},
      // A sparse map that cannot be read: the member is not made, nothing fills the disk.
      {kGzipTar / "tar_sparse_bad_map.tar", 3, {"note.txt"}, 3, 3, {"note.txt"}},
      // Not a gzip header after the magic: nothing to list, a damaged GZIP file.
      {kGzipTar / "gzip_garbage_after_magic.gz", 3, {}, 3, 3, {}},
      // A sound header over garbage: listed without the trailer's size, and reported.
      {kGzipTar / "gzip_garbage_after_header.gz", 3, {"gzip_garbage_after_header"}, 3, 3, {}},
      // Numbers as GNU tar reads them: no terminator, base-256, times past 2038 or
      // before 1970, a size field ended by a NUL at its start (tar -tv in the .tv file).
      {kGzipTar / "tar_number_fields.tar", 0, kNumberFieldNames, 0, 0, Sorted(kNumberFieldNames)},
      // A name of over a megabyte (pax record, GNU long-name block): that entry is
      // damage, the ones around it are kept.
      {kGzipTar / "tar_huge_name_pax.tar", 3, {"a.txt", "b.txt"}, 3, 3, {"a.txt", "b.txt"}},
      {kGzipTar / "tar_huge_name_gnu.tar", 3, {"a.txt", "b.txt"}, 3, 3, {"a.txt", "b.txt"}},
      // Only a pax global header, or only a volume label: a sound archive without entries.
      {kGzipTar / "tar_pax_global_only.tar", 0, {}, 0, 0, {}},
      {kGzipTar / "tar_gnu_label_only.tar", 0, {}, 0, 0, {}},
      // A sparse member whose size says more than its map: the member after it is kept.
      {kGzipTar / "tar_sparse_size_beyond_map.tar", 0, {"a.img", "b.txt"}, 0, 0, {"a.img", "b.txt"}},
      // A symlink header without its target: listed, reported, and the member after it kept.
      {kLha / "lha_symlink_no_target.lzh", 3, {"before.txt", "link", "kept/after.txt"}, 3, 3,
       {"before.txt", "kept/after.txt"}},
      // Level-0 names with 0xFF as separator, as MacLHA writes them.
      {kLha / "lha_maclha_level0.lha", 0, {"folder/", "folder/hello.txt"}, 0, 0,
       {"folder/hello.txt"}},
      // A RAR 5 hash record of the wrong size (7z: "Headers Error"): the other files are kept.
      {kRar / "rar5_bad_hash_record.rar", 3, {"a.txt", "c.txt"}, 3, 3, {"a.txt", "c.txt"}},
      // Recovery records over a megabyte, old sub-blocks and blocks of unknown types are skipped.
      {kRar / "rar4_big_recovery_record.rar", 0, {"a.txt", "b.txt"}, 0, 0, {"a.txt", "b.txt"}},
      {kRar / "rar4_old_subblocks.rar", 0, {"a.txt", "b.txt", "c.txt"}, 0, 0,
       {"a.txt", "b.txt", "c.txt"}},
      // Names in the Windows writer's code page (CP932): the second byte 0x5C of 表 is no separator.
      {kRar / "rar4_cp932_names.rar", 0, {"表だよ/一覧表.txt", "表だよ/漢字.txt"}, 0, 0,
       {"表だよ/一覧表.txt", "表だよ/漢字.txt"}},
      // No files beside such a recovery record: an empty archive, as bsdtar lists it.
      {kRar / "rar4_empty_big_recovery_record.rar", 0, {}, 0, 0, {}},
      {kRar / "rar5_empty_big_recovery_record.rar", 0, {}, 0, 0, {}},
      // RAR 4 main and end headers whose CRC does not hold are damage, as bsdtar and 7z say.
      {kRar / "rar4_main_bad_crc.rar", 3, {}, 3, 3, {}},
      {kRar / "rar4_endarc_bad_crc_huge.rar", 3, {}, 3, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture.filename().string());
    ASSERT_TRUE(fs::exists(c.fixture));
    const ForkedRun list = RunForked({"list", c.fixture.string()});
    EXPECT_EQ(list.code, c.listCode) << list.err;
    EXPECT_EQ(list.exitStatus != 0, c.listCode != 0);
    EXPECT_EQ(ListedNames(list.out), c.names);
    const ForkedRun test = RunForked({"test", c.fixture.string()});
    EXPECT_EQ(test.code, c.testCode) << test.err;
    FixtureScratch dest;
    const ForkedRun extract = RunForked({"extract", c.fixture.string(), (dest.path() / "out").string()});
    EXPECT_EQ(extract.code, c.extractCode) << extract.err;
    EXPECT_EQ(FilesBelow(dest.path() / "out"), c.files);
  }
}

// Files under the RAR 1.5 and 2.0 ciphers extract with the password (their CRCs
// checked) and fail as such without the right one, leaving nothing behind.
// Each entry below `root` as `find -printf '%p %m %T@'` shows it: path, bits, time.
std::vector<std::string> Stamps(const fs::path& root) {
  std::vector<std::string> rows;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    char row[64];
    std::snprintf(row, sizeof row, " %o %lld.%09ld", static_cast<unsigned>(st.st_mode & 07777),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
    rows.push_back(e.path().lexically_relative(root).string() + row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// What a folder that another tool or ours filled needs before it can be removed.
void OpenUp(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
}

TEST(ArchiveBenchFixtures, TimesAndModesComeBackAsTarAndUnzipGiveThem) {
  const fs::path fixtures = fs::path(BRONTAL_SOURCE_ROOT) / "bench/tests/fixtures";
  struct Tool {
    const char* archive;
    const char* command;  // run in the folder to fill, the archive as $0
  };
  for (const Tool& tool : {Tool{"fidelity.tar", "tar -xf \"$0\""},
                           Tool{"fidelity.zip", "unzip -q \"$0\""}}) {
    SCOPED_TRACE(tool.archive);
    const fs::path archive = fixtures / tool.archive;
    FixtureScratch theirs, ours;
    const std::string command = "cd '" + theirs.path().string() + "' && sh -c '" + tool.command +
                                "' '" + archive.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const ForkedRun run = RunForked({"extract", archive.string(), (ours.path() / "out").string()});
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<std::string> expected = Stamps(theirs.path());
    if (std::string(tool.archive) == "fidelity.zip") {
      // unzip leaves a link with the time it made it: ours has the stored one.
      for (auto& row : expected)
        if (row.rfind("tree/link ", 0) == 0) row = "tree/link 777 1577934245.000000000";
    }
    EXPECT_EQ(Stamps(ours.path() / "out"), expected);
    OpenUp(theirs.path());
    OpenUp(ours.path());
  }
}

// Links that climb through real folders, some before those folders come in
// the archive, are all made, as unzip makes them.
TEST(ArchiveBenchFixtures, LinksThroughRealFoldersAreMadeAsUnzipMakesThem) {
  const fs::path archive =
      fs::path(BRONTAL_OUTSIDE_FIXTURES) / "zip-commons-compress" / "COMPRESS-214_unix_symlinks.zip";
  FixtureScratch theirs, ours;
  ASSERT_EQ(std::system(("unzip -qd '" + theirs.path().string() + "' '" + archive.string() + "'").c_str()), 0);
  const ForkedRun run = RunForked({"extract", archive.string(), ours.path().string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // Every link with its text, and what it leads to.
  const auto links = [](const fs::path& root) {
    std::vector<std::string> rows;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_symlink())
        rows.push_back(fs::relative(e.path(), root).string() + " -> " + fs::read_symlink(e.path()).string() +
                       " = " + (fs::is_regular_file(e.path()) ? WholeFile(e.path()) : "folder"));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const std::vector<std::string> expected = links(theirs.path());
  EXPECT_EQ(expected.size(), 9u);
  EXPECT_EQ(links(ours.path()), expected);
}

TEST(ArchiveBenchFixtures, OldRarCiphersNeedTheRightPassword) {
  for (const fs::path& archive : {kRar / "rar15_encrypted.rar", kRar / "rar20_encrypted.rar",
                                  kRarOutside / "rar202-comment-psw.rar"}) {
    SCOPED_TRACE(archive.filename().string());
    const ForkedRun test = RunForked({"test", archive.string(), "--password", "password"});
    EXPECT_EQ(test.code, 0) << test.err;
    FixtureScratch good, bad;
    const std::string to = good.path().string(), toBad = (bad.path() / "out").string();
    EXPECT_EQ(RunForked({"extract", archive.string(), to, "--password", "password"}).code, 0);
    EXPECT_EQ(FilesBelow(good.path()).size(), 2u);
    EXPECT_EQ(RunForked({"test", archive.string(), "--password", "wrong"}).code, 44);
    EXPECT_EQ(RunForked({"extract", archive.string(), toBad, "--password", "wrong"}).code, 44);
    EXPECT_EQ(FilesBelow(bad.path() / "out"), std::vector<std::string>{});
  }
}

// A later volume is read as the whole set from its first; alone, it is refused
// as a missing file before anything is written, never with a bad CRC.
TEST(ArchiveBenchFixtures, LaterRarVolumesReadTheSetFromItsFirst) {
  for (const char* set : {"rar3-vols", "rar5-vols"}) {
    SCOPED_TRACE(set);
    const fs::path first = kRarOutside / (std::string(set) + ".part1.rar");
    const fs::path later = kRarOutside / (std::string(set) + ".part2.rar");
    const ForkedRun whole = RunForked({"list", first.string()});
    const ForkedRun fromLater = RunForked({"list", later.string()});
    EXPECT_EQ(fromLater.code, 0) << fromLater.err;
    EXPECT_EQ(fromLater.out, whole.out);
    EXPECT_EQ(RunForked({"test", later.string()}).code, 0);

    FixtureScratch alone;
    for (const char* part : {".part2.rar", ".part3.rar"})
      fs::copy_file(kRarOutside / (std::string(set) + part), alone.path() / (std::string(set) + part));
    const fs::path lone = alone.path() / later.filename();
    // Alone, every command says which volume to put beside it.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list", lone.string()}, {"test", lone.string()},
          {"extract", lone.string(), (alone.path() / "out").string()}}) {
      const ForkedRun run = RunForked(command);
      EXPECT_EQ(run.code, AR_FIRST_VOLUME_MISSING) << run.err;
      EXPECT_NE(run.err.find("'" + first.filename().string() + "': "), std::string::npos) << run.err;
      // The named volume is the missing first one, never called a later one.
      EXPECT_NE(run.err.find("'" + first.filename().string() + "': The set's first volume is missing"),
                std::string::npos)
          << run.err;
    }
    EXPECT_FALSE(fs::exists(alone.path() / "out") && !fs::is_empty(alone.path() / "out"));
  }
}

TEST(ArchiveBenchFixtures, OldStyleRarVolumesReadTheSetFromTheirRar) {
  const ForkedRun whole = RunForked({"list", (kRarOutside / "rar3-old.rar").string()});
  ASSERT_EQ(whole.code, 0) << whole.err;
  ASSERT_FALSE(whole.out.empty());
  for (const char* later : {"rar3-old.r00", "rar3-old.r01"}) {
    const ForkedRun list = RunForked({"list", (kRarOutside / later).string()});
    EXPECT_EQ(list.exitStatus, 0) << later << ": " << list.err;
    EXPECT_EQ(list.out, whole.out) << later;
    EXPECT_EQ(RunForked({"test", (kRarOutside / later).string()}).exitStatus, 0) << later;
  }
}

TEST(ArchiveBenchFixtures, AMissingArchiveIsNamedWithTheFileSystemsReason) {
  FixtureScratch scratch;
  const std::string missing = (scratch.path() / "missing.lzh").string();
  const std::vector<std::vector<std::string>> commands = {
      {"test", missing}, {"list", missing}, {"extract", missing, (scratch.path() / "out").string()},
      {"delete", missing, "a.txt"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const ForkedRun run = RunForked(args);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(missing + ": No such file or directory"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "out"));
}

TEST(ArchiveBenchFixtures, AFileNamedAsAKindButNotOneSaysItIsNoSoundArchiveOfThatKind) {
  FixtureScratch scratch;
  const std::string garbage(4096, 'g');
  for (const auto& [extension, kind] : std::vector<std::pair<std::string, std::string>>{
           {"rar", "RAR"}, {"tar", "TAR"}, {"lzh", "LZH"}, {"arj", "ARJ"}, {"cab", "CAB"}}) {
    const std::string path = (scratch.path() / ("garbage." + extension)).string();
    std::ofstream(path, std::ios::binary) << garbage;
    for (const char* command : {"list", "test"}) {
      SCOPED_TRACE(path + " " + command);
      const ForkedRun run = RunForked({command, path});
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.code, AR_BAD_STRUCTURE);
      EXPECT_NE(run.err.find(kind + " archive structure invalid"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("not supported"), std::string::npos) << run.err;
    }
  }
}

TEST(ArchiveBenchFixtures, EveryFormatExtractsPastABadEntryAndNamesEachOne) {
  // The second of three entries is damaged (or has a name no file system takes);
  // the rest is extracted, each failure named, and the run fails with its code.
  // A folder made only for entries that failed is not left behind.
  const fs::path damaged = fs::path(BRONTAL_SOURCE_ROOT) / "explorer/tests/fixtures/damaged";
  const struct {
    fs::path archive;
    int code;
    std::vector<std::string> failed;
    std::vector<std::string> files;
  } cases[] = {
      {damaged / "damaged_crc.zip", AR_BAD_CRC, {"docs/quote\"bad.txt"}, {"a.txt", "docs/zz.txt"}},
      {damaged / "damaged_crc.arj", AR_BAD_CRC, {"docs/bad.txt"}, {"a.txt", "docs/zz.txt"}},
      {damaged / "damaged_crc.lzh", AR_BAD_CRC, {"docs/bad.txt"}, {"a.txt", "docs/zz.txt"}},
      {damaged / "damaged_crc.rar", AR_BAD_CRC, {"bad.txt"}, {"a.txt", "zz.txt"}},
      // The last file shares the damaged data block.
      {damaged / "damaged_crc.cab", AR_BAD_CRC, {"docs/bad.txt", "docs/zz.txt"}, {"a.txt"}},
      {kGzipTar / "tar_long_name_middle.tar", AR_NAME_TOO_LONG, {std::string(5000, 'x')},
       {"a.txt", "b.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive.filename().string());
    FixtureScratch scratch;
    const fs::path out = scratch.path() / "out";
    const ForkedRun run = RunForked({"extract", c.archive.string(), out.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.code, c.code) << run.err;
    for (const std::string& name : c.failed)
      EXPECT_NE(run.err.find("'" + name + "': "), std::string::npos) << run.err;
    EXPECT_EQ(FilesBelow(out), c.files);
    if (c.files.size() == 1) {
      EXPECT_FALSE(fs::exists(out / "docs"));
    }
  }
}

TEST(ArchiveBenchFixtures, ListingEscapesControlCharactersSoNoNameFakesARow) {
  const ForkedRun list = RunForked({"list", (kGzipTar / "tar_control_chars.tar").string()});
  ASSERT_EQ(list.exitStatus, 0) << list.err;
  EXPECT_EQ(ListedNames(list.out), (std::vector<std::string>{
                                       R"(evil\nfake.txt\t999\t999\tStored)",
                                       R"(back\\slash\x01\x7f.txt)"}));
}

// Long names are scanned eight bytes at a time: a special character anywhere
// in a word, or in the tail after the last whole word, is still escaped, and
// UTF-8 bytes are left alone. A backslash is shown as it is (as extraction
// writes it) unless the name has escapes, which then read one way.
TEST(ArchiveBenchFixtures, ListingEscapesAtEveryPositionOfALongName) {
  FixtureScratch scratch;
  const std::vector<std::pair<std::string, std::string>> names = {
      {"0123456\x1f" "89abcdef", R"(0123456\x1f89abcdef)"},
      {"01234567\\9abcdefgh", R"(01234567\9abcdefgh)"},
      {"01234567\\9abcdef\x1f", R"(01234567\\9abcdef\x1f)"},
      {"0123456789abcdefg\x7f", R"(0123456789abcdefg\x7f)"},
      {"caf\xc3\xa9-na\xc3\xafve-\xe2\x82\xac-long-name", "caf\xc3\xa9-na\xc3\xafve-\xe2\x82\xac-long-name"},
  };
  std::vector<std::string> add = {"add", (scratch.path() / "names.zip").string()};
  for (const auto& [name, shown] : names) {
    std::ofstream(scratch.path() / name) << "x";
    add.push_back((scratch.path() / name).string());
  }
  ASSERT_EQ(RunForked(add).exitStatus, 0);
  const ForkedRun list = RunForked({"list", (scratch.path() / "names.zip").string()});
  ASSERT_EQ(list.exitStatus, 0) << list.err;
  std::vector<std::string> want;
  for (const auto& [name, shown] : names) want.push_back(shown);
  std::vector<std::string> got = ListedNames(list.out);
  for (auto& g : got) g = g.substr(g.rfind('/') + 1);  // the folders the add kept
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST(ArchiveBenchFixtures, GzipSizeComesFromTheTrailerOnlyForSoundData) {
  const ForkedRun garbage = RunForked({"list", (kGzipTar / "gzip_garbage_after_header.gz").string()});
  EXPECT_NE(garbage.out.find("\t0\t4018\t"), std::string::npos) << garbage.out;
  const ForkedRun sound = RunForked({"list", (kGzipTar / "gzip_named.gz").string()});
  EXPECT_NE(sound.out.find("\t1800\t"), std::string::npos) << sound.out;
}

TEST(ArchiveBenchFixtures, SparseMembersAreExtractedAsSparseFiles) {
  struct Sparse {
    const char* fixture;
    const char* name;
    uint64_t size;
  };
  const uint64_t k10GiB = uint64_t{10} << 30, k64MiB = uint64_t{64} << 20;
  for (const Sparse& s : {Sparse{"tar_sparse_gnu_1_0.tar", "big.img", k10GiB},
                          Sparse{"tar_sparse_pax_0_1.tar", "small.img", k64MiB},
                          Sparse{"tar_sparse_pax_0_0.tar", "small.img", k64MiB},
                          Sparse{"tar_sparse_oldgnu.tar", "small.img", k64MiB}}) {
    SCOPED_TRACE(s.fixture);
    FixtureScratch dest;
    ASSERT_EQ(RunForked({"extract", (kGzipTar / s.fixture).string(), dest.path().string()}).code, 0);
    const fs::path file = dest.path() / s.name;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), s.size);
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{1} << 20);
    // The data blocks sit where the member's map put them; the rest reads as zeros.
    std::ifstream in(file, std::ios::binary);
    const std::pair<uint64_t, std::string> blocks[] = {
        {0, "first block\n"}, {s.size / 2, "middle block\n"}, {s.size - (1 << 20), "late block\n"},
        {s.size / 4, std::string(16, '\0')}, {s.size - 16, std::string(16, '\0')}};
    for (const auto& [offset, text] : blocks) {
      std::string got(text.size(), 'x');
      in.seekg(static_cast<std::streamoff>(offset));
      in.read(got.data(), static_cast<std::streamsize>(got.size()));
      EXPECT_EQ(got, text) << "at " << offset;
    }
  }
}

// Either sparse member alone, in the old GNU form, in pax 1.0, and after a member
// whose size libarchive would count wrong: the one asked for, with its data.
TEST(ArchiveBenchFixtures, SparseMembersAreTakenAloneInAnyOrder) {
  struct Pick {
    const char* fixture;
    const char* name;
    uint64_t offset;  // of a data block in the member
    std::string text;
  };
  for (const Pick& p : {Pick{"tar_sparse_two_gnu.tar", "one.img", 0, "one start\n"},
                        Pick{"tar_sparse_two_gnu.tar", "two.img", 4000000, "two end\n"},
                        Pick{"tar_sparse_two_pax.tar", "one.img", 4000000, "one end\n"},
                        Pick{"tar_sparse_two_pax.tar", "two.img", 0, "two start\n"},
                        Pick{"tar_sparse_size_beyond_map.tar", "a.img", 10737418240, "end"},
                        Pick{"tar_sparse_size_beyond_map.tar", "b.txt", 0, "bravo\n"}}) {
    SCOPED_TRACE(std::string(p.fixture) + " " + p.name);
    FixtureScratch dest;
    const ForkedRun run =
        RunForked({"extract", (kGzipTar / p.fixture).string(), dest.path().string(), p.name});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(FilesBelow(dest.path()), std::vector<std::string>{p.name});
    std::ifstream in(dest.path() / p.name, std::ios::binary);
    std::string got(p.text.size(), 'x');
    in.seekg(static_cast<std::streamoff>(p.offset));
    in.read(got.data(), static_cast<std::streamsize>(got.size()));
    EXPECT_EQ(got, p.text);
  }
}

// A pax header past libarchive's limit for names (1 MiB): records that only
// describe the entry are passed over, as GNU tar passes over what it does not
// know; one that would name or size the entry that large is damage.
TEST(ArchiveBenchFixtures, OversizedPaxHeadersArePassedOverUnlessTheyPlaceTheEntry) {
  const auto header = [](const std::string& name, size_t size, char type) {
    std::string h(512, '\0');
    const auto put = [&h](size_t at, const std::string& text) { h.replace(at, text.size(), text); };
    char field[16];
    std::snprintf(field, sizeof field, "%011zo", size);
    put(0, name);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    put(124, field);
    put(136, "14524543400");
    h[156] = type;
    put(257, std::string("ustar\0" "00", 8));
    put(148, "        ");
    unsigned sum = 0;
    for (const char c : h) sum += static_cast<unsigned char>(c);
    std::snprintf(field, sizeof field, "%06o", sum);
    put(148, std::string(field) + '\0');
    return h;
  };
  const auto padded = [](std::string data) { return data.append(-data.size() % 512, '\0'); };
  const auto record = [](const std::string& key, const std::string& value) {
    const std::string body = " " + key + "=" + value + "\n";
    size_t length = body.size() + 1;
    while (length != body.size() + std::to_string(length).size())
      length = body.size() + std::to_string(length).size();
    return std::to_string(length) + body;
  };
  const std::string big(1536 * 1024, 'c');
  const std::string end(1024, '\0');
  FixtureScratch scratch;
  const fs::path described = scratch.path() / "described.tar", placed = scratch.path() / "placed.tar";
  const std::string records = record("comment", big) + record("unknown", "x");
  std::ofstream(described, std::ios::binary)
      << header("PaxHeaders/a.txt", records.size(), 'x') << padded(records)
      << header("a.txt", 6, '0') << padded("alpha\n") << header("b.txt", 6, '0') << padded("bravo\n")
      << end;
  const std::string path = record("path", "d/" + big);
  std::ofstream(placed, std::ios::binary)
      << header("b.txt", 6, '0') << padded("bravo\n") << header("PaxHeaders/a.txt", path.size(), 'x')
      << padded(path) << header("a.txt", 6, '0') << padded("alpha\n") << end;

  const ForkedRun list = RunForked({"list", described.string()});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(ListedNames(list.out), (std::vector<std::string>{"a.txt", "b.txt"}));
  FixtureScratch dest;
  EXPECT_EQ(RunForked({"extract", described.string(), dest.path().string()}).code, 0);
  EXPECT_EQ(FilesBelow(dest.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(WholeFile(dest.path() / "a.txt"), "alpha\n");

  const ForkedRun refused = RunForked({"list", placed.string()});
  EXPECT_NE(refused.code, 0);
  EXPECT_EQ(ListedNames(refused.out), std::vector<std::string>{"b.txt"});
}

TEST(ArchiveBenchFixtures, LhaMembersAreStreamedWithBoundedMemory) {
  // 1 GiB of zeros in a few hundred bytes: holding the member would need 1 GiB.
  const fs::path bomb = kLha / "lha_bomb_1gib_zeros.lzh";
  ASSERT_LT(fs::file_size(bomb), 4096u);
  const ForkedRun list = RunForked({"list", bomb.string()});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("zeros.bin\t1073741824\t"), std::string::npos) << list.out;
  const ForkedRun test = RunForked({"test", bomb.string()}, k256MiB);
  EXPECT_EQ(test.exitStatus, 0) << test.err;

  // Adding streams too: a 300 MiB file under the same limit, then read back.
  // Where no limit can be set (the address sanitizer reserves more), the size
  // proves nothing and a smaller file takes the same road.
  const int mebibytes = k256MiB == 0 ? 8 : 300;
  FixtureScratch work;
  const fs::path big = work.path() / "big.bin";
  {
    std::ofstream out(big, std::ios::binary);
    std::string block(1 << 20, 'a');
    for (int i = 0; i < mebibytes; ++i) {
      block[static_cast<size_t>(i)] = static_cast<char>(i);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const fs::path archive = work.path() / "big.lzh";
  const ForkedRun add = RunForked({"add", archive.string(), big.string()}, k256MiB);
  ASSERT_EQ(add.exitStatus, 0) << add.err;
  EXPECT_EQ(RunForked({"test", archive.string()}, k256MiB).exitStatus, 0);
}

TEST(ArchiveBenchFixtures, LhaMembersOf4GiBAndMoreKeepTheirSizes) {
  // Sizes in extended header 0x42; the walk goes on to the member after it.
  const fs::path wide = kLha / "lha_4gib_zeros_wide.lzh";
  const ForkedRun list = RunForked({"list", wide.string()});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(ListedNames(list.out), (std::vector<std::string>{"zeros.bin", "after.txt"}));
  EXPECT_NE(list.out.find("zeros.bin\t4294967297\t"), std::string::npos) << list.out;
  EXPECT_EQ(RunForked({"test", wide.string()}, k256MiB).exitStatus, 0);
}
