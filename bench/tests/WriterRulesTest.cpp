// Rules every writer keeps alike, held against what GNU tar, lhasa and unzip
// read from the same archives: an archive this user may not write is left
// alone, a missing source is named and the rest written, and a member that
// cannot be made is named with what was done.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sstream>
#include <string>
#include <vector>
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

struct UserRun {
  int exitCode = -1;
  std::string err;
};

// Runs archive-bench with `args`; as `user` when given (the test runs as root
// then), so the kernel's rights are those of a normal user.
UserRun RunAsUser(const std::vector<std::string>& args, std::optional<uid_t> user = {},
                  const fs::path& folder = {}) {
  char pattern[] = "/tmp/writer-rules-err-XXXXXX";
  const int errFd = mkstemp(pattern);
  UserRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errFd, 2);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(125);
    if (user && (setgroups(0, nullptr) != 0 || setresgid(*user, *user, *user) != 0 ||
                 setresuid(*user, *user, *user) != 0))
      _exit(126);
    std::vector<char*> argv{const_cast<char*>(kBench.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = WholeFile(pattern);
  close(errFd);
  unlink(pattern);
  return run;
}

std::string PipeOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class RulesScratch {
 public:
  RulesScratch() {
    char pattern[] = "/tmp/writer-rules-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~RulesScratch() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

// As a normal user, an archive of mode 0444 in the user's own folder is not
// rewritten by an add or a delete: "Permission denied", the file untouched, as
// zip ("Could not create output file") and bsdtar refuse it. Root may write
// any file, so the test drops to an unprivileged user when it runs as root.
TEST(WriterRules, AnArchiveThisUserMayNotWriteIsLeftAlone) {
  RulesScratch scratch;
  const std::optional<uid_t> user = geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt;
  std::ofstream(scratch / "a.txt") << "a";
  std::ofstream(scratch / "b.txt") << "b";
  const std::vector<std::string> archives = {"t.zip", "t.tar", "t.lzh"};
  for (const std::string& name : archives) {
    const UserRun made = RunAsUser({"add", (scratch / name).string(), (scratch / "a.txt").string()});
    ASSERT_EQ(made.exitCode, 0) << name << made.err;
    fs::permissions(scratch / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  if (user) {
    for (const auto& entry : fs::directory_iterator(scratch.path()))
      ASSERT_EQ(lchown(entry.path().c_str(), *user, *user), 0);
    ASSERT_EQ(chown(scratch.path().c_str(), *user, *user), 0);
  }
  for (const std::string& name : archives) {
    SCOPED_TRACE(name);
    const std::string archive = (scratch / name).string();
    const std::string before = WholeFile(archive);
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"add", archive, (scratch / "b.txt").string()},
          std::vector<std::string>{"delete", archive, "*"}}) {
      const UserRun run = RunAsUser(change, user);
      if (run.exitCode == 127 || run.exitCode == 126) GTEST_SKIP() << "cannot run as an unprivileged user here";
      EXPECT_EQ(run.exitCode, 1) << change[0] << ": " << run.err;
      EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
      EXPECT_TRUE(WholeFile(archive) == before) << change[0] << ": the archive was changed";
    }
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  // The folder holds nothing new: no copy was left beside the archives.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 5);
}

// One missing source among several: every writer writes the rest and names the
// missing one, as zip does ("name not matched"); GNU tar, lhasa and unzip read
// the file that was there.
TEST(WriterRules, AMissingSourceIsNamedAndTheRestWritten) {
  RulesScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string missing = (scratch / "missing.txt").string();
  const struct {
    std::string archive, lister;
  } cases[] = {
      {"m.zip", "unzip -Z1"}, {"m.tar", "tar tf"}, {"m.lzh", "lhasa l"}, {"m.tgz", "tar tzf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string archive = (scratch / c.archive).string();
    const UserRun run = RunAsUser({"add", archive, (scratch / "a.txt").string(), missing});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("'" + missing + ": No such file or directory'"), std::string::npos) << run.err;
    const std::string listed = PipeOutput(c.lister + " '" + archive + "' 2>&1");
    EXPECT_NE(listed.find("a.txt"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("missing"), std::string::npos) << listed;
  }
}

// A device member is not made (GNU tar makes one only as root; the suite never
// does) and is named with what was done and why; the other members are extracted and the run fails.
TEST(WriterRules, ATarDeviceMemberIsNamedAsLeftOut) {
  struct stat st {};
  if (::stat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/null device";
  RulesScratch scratch;
  fs::create_directories(scratch / "in");
  std::ofstream(scratch / "in" / "a.txt") << "a";
  const std::string archive = (scratch / "dev.tar").string();
  ASSERT_EQ(std::system(("tar cf '" + archive + "' -C '" + (scratch / "in").string() +
                         "' a.txt -C / dev/null")
                            .c_str()),
            0);
  const UserRun run = RunAsUser({"extract", archive, (scratch / "out").string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("dev/null"), std::string::npos) << run.err;
  // The suite's own choice, true for root too: not a want of rights.
  EXPECT_NE(run.err.find("A device entry is left out: the suite does not make devices"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("this user"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("code 49"), std::string::npos) << run.err;
  EXPECT_EQ(WholeFile(scratch / "out" / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "out" / "dev" / "null")));
}

// A "\" inside a Unix name is one of its characters: GNU tar and lhasa write
// `back\slash.txt` as one file, and so does the suite. A TAR name in another
// encoding than UTF-8 is read in the one the archive's names share (Latin-1,
// KOI8-R, Shift-JIS whose second byte may be 0x5C), never split at that byte.
TEST(WriterRules, TarAndLhaNamesKeepTheirBackslashes) {
  RulesScratch scratch;
  const fs::path in = scratch / "in";
  fs::create_directories(in);
  std::ofstream(in / "back\\slash.txt") << "bs";
  const std::string tar = (scratch / "bs.tar").string(), lzh = (scratch / "bs.lzh").string();
  ASSERT_EQ(std::system(("cd '" + in.string() + "' && tar cf '" + tar + "' 'back\\slash.txt' && " +
                         "lha aq '" + lzh + "' 'back\\slash.txt'")
                            .c_str()),
            0);
  for (const std::string& archive : {tar, lzh}) {
    SCOPED_TRACE(archive);
    const fs::path out = scratch / (fs::path(archive).extension().string() + "-out");
    const UserRun run = RunAsUser({"extract", archive, out.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(WholeFile(out / "back\\slash.txt"), "bs");
    EXPECT_FALSE(fs::exists(out / "back"));
  }
  // lhasa makes the same file of it.
  fs::create_directories(scratch / "lhasa");
  ASSERT_EQ(std::system(("cd '" + (scratch / "lhasa").string() + "' && lhasa xq '" + lzh + "'").c_str()), 0);
  EXPECT_EQ(WholeFile(scratch / "lhasa" / "back\\slash.txt"), "bs");

  const struct {
    std::string archive;
    std::vector<std::string> raw, shown;
  } legacy[] = {
      {"latin1.tar", {"caf\xE9.txt", "na\xEFve.txt"}, {"café.txt", "naïve.txt"}},
      {"koi8.tar", {"\xF0\xD2\xC9\xD7\xC5\xD4.txt"}, {"Привет.txt"}},
      {"sjis.tar", {"\x95\x5C.txt", "\x83\x5C\x83\x74\x83\x67.txt"}, {"表.txt", "ソフト.txt"}},
  };
  for (const auto& c : legacy) {
    SCOPED_TRACE(c.archive);
    const fs::path from = scratch / (c.archive + "-in");
    fs::create_directories(from);
    std::string names;
    for (const std::string& raw : c.raw) {
      std::ofstream(from / raw) << raw;
      names += " '" + raw + "'";
    }
    const std::string archive = (scratch / c.archive).string();
    ASSERT_EQ(std::system(("cd '" + from.string() + "' && tar cf '" + archive + "'" + names).c_str()), 0);
    const std::string listing = PipeOutput("'" + kBench + "' list '" + archive + "'");
    const fs::path out = scratch / (c.archive + "-out");
    const UserRun run = RunAsUser({"extract", archive, out.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    size_t made = 0;
    for (const auto& entry : fs::directory_iterator(out)) made += entry.is_regular_file();
    EXPECT_EQ(made, c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_NE(listing.find(c.shown[i] + "\t"), std::string::npos) << listing;
      EXPECT_EQ(WholeFile(out / c.shown[i]), c.raw[i]) << c.shown[i];
    }
  }
}

// The names one archive holds, as the outside tool lists them (folders end in "/").
std::vector<std::string> OutsideNames(const std::string& archive) {
  const std::string ext = fs::path(archive).extension().string();
  const std::string lister = ext == ".zip" ? "unzip -Z1" : ext == ".tgz" ? "tar tzf" : ext == ".tar" ? "tar tf" : "lhasa l";
  std::istringstream lines(PipeOutput(lister + " '" + archive + "' 2>/dev/null"));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    if (ext == ".lzh") {
      // lhasa: the name is the last column of a member's row.
      if (line.empty() || (line[0] != '-' && line[0] != 'd') || line.rfind("----", 0) == 0) continue;
      line = line.substr(line.find_last_of(' ') + 1);
    }
    if (!line.empty()) names.push_back(line);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One path rule for every writer: the same command stores the same names in
// ZIP, TAR, TGZ and LHA, as unzip, GNU tar and lhasa list them. A path that
// climbs is stored from the folder it lies in, with a word, as GNU tar drops a
// leading "../"; full paths drop the leading "/" (the chosen folder's own entry
// too); names only keep no folders.
TEST(WriterRules, EveryWriterStoresTheSamePathsForOneCommand) {
  RulesScratch scratch;
  const fs::path work = scratch / "w";
  fs::create_directories(work / "fold" / "sub");
  fs::create_directories(scratch / "ro" / "d");
  std::ofstream(work / "fold" / "a.txt") << "a";
  std::ofstream(work / "fold" / "sub" / "b.txt") << "b";
  std::ofstream(scratch / "ro" / "d" / "f") << "f";
  const std::string full = (work / "fold").string().substr(1);
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> names;
    std::string word;
  } cases[] = {
      {{"fold"}, {"fold/", "fold/a.txt", "fold/sub/", "fold/sub/b.txt"}, ""},
      {{"--path-mode", "relative", (work / "fold").string()},
       {"fold/", "fold/a.txt", "fold/sub/", "fold/sub/b.txt"}, ""},
      {{"../ro/d"}, {"ro/d/", "ro/d/f"}, "Removing leading '../'"},
      {{"--path-mode", "full", "fold"},
       {full + "/", full + "/a.txt", full + "/sub/", full + "/sub/b.txt"}, ""},
      {{"--path-mode", "name", "fold"}, {"a.txt", "b.txt"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    for (const std::string kind : {".zip", ".tar", ".tgz", ".lzh"}) {
      SCOPED_TRACE(kind);
      const std::string archive = (scratch / ("p" + kind)).string();
      fs::remove(archive);
      std::vector<std::string> args = {"add", archive};
      args.insert(args.end(), c.args.begin(), c.args.end());
      // archive-bench runs in the work folder, as a user types the command there.
      const UserRun run = RunAsUser(args, std::nullopt, work);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      if (!c.word.empty()) {
        EXPECT_NE(run.err.find(c.word), std::string::npos) << run.err;
      }
      EXPECT_EQ(OutsideNames(archive), c.names);
    }
  }
}

// The files in `folder` other than those named.
std::vector<std::string> Others(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

// A change killed at any point (a real SIGKILL, at timed points of an add)
// leaves the archive whole, as it was or with the change, and nothing beside
// it once the next change in the folder has run: the new copy of a TAR or LHA
// has no name while it is written, and what a killed ZIP append leaves has
// the suite's pattern with the writer's process, which the next change sweeps.
TEST(WriterRules, AKilledChangeLeavesNothingBesideTheArchive) {
  RulesScratch scratch;
  std::ofstream(scratch / "s.txt") << "s";
  {
    std::ofstream big(scratch / "big.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 24; ++i) {
      for (size_t j = 0; j < block.size(); j += 4096) block[j] = static_cast<char>(i * 31 + j);
      big << block;
    }
  }
  const std::vector<std::string> sources = {"s.txt", "big.bin"};
  for (const std::string archiveName : {"k.tar", "k.lzh", "k.zip", "k.tgz"}) {
    SCOPED_TRACE(archiveName);
    const std::string archive = (scratch / archiveName).string();
    // A TGZ is written as one when it is made (later adds see GZIP data).
    const bool made = archiveName == "k.tgz";
    if (!made) {
      ASSERT_EQ(RunAsUser({"add", archive, (scratch / "s.txt").string()}).exitCode, 0);
    }
    for (const int delayMs : {0, 2, 5, 10, 20, 40, 80, 160}) {
      if (made) fs::remove(archive);
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(kBench.c_str(), kBench.c_str(), "add", archive.c_str(), (scratch / "big.bin").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
      usleep(static_cast<useconds_t>(delayMs) * 1000);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      // Whole, with or without the change (a TGZ being made is there whole or not at all).
      if (made && !fs::exists(archive)) continue;
      const UserRun test = RunAsUser({"test", archive});
      EXPECT_EQ(test.exitCode, 0) << delayMs << " ms: " << test.err;
    }
    // The next change in the folder leaves nothing beside the archives.
    if (made) fs::remove(archive);
    EXPECT_EQ(RunAsUser({"add", archive, (scratch / "s.txt").string()}).exitCode, 0);
    std::vector<std::string> known = sources;
    for (const std::string kept : {"k.tar", "k.lzh", "k.zip", "k.tgz"}) known.push_back(kept);
    EXPECT_EQ(Others(scratch.path(), known), std::vector<std::string>{});
  }

  // Where a copy must have a name, only the suite's marked copies whose writer
  // is gone are swept: files that merely carry the pattern, whatever process
  // they name, and other files stay.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string tag;
  for (const char* c = host; *c != '\0'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) tag += *c;
  const std::string dead = ".k.zip.brontal-" + tag + "-" + std::to_string(gone) + "-Ab12Cd";
  const std::string live = ".k.zip.brontal-" + tag + "-" + std::to_string(getpid()) + "-Ef34Gh";
  const std::string other = ".k.zip.notes";
  for (const std::string& name : {dead, dead + ".tgz", live, other}) std::ofstream(scratch / name) << "x";
  EXPECT_EQ(RunAsUser({"delete", (scratch / "k.tar").string(), "s.txt"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(scratch / dead));
  EXPECT_TRUE(fs::exists(scratch / (dead + ".tgz")));
  EXPECT_TRUE(fs::exists(scratch / live));
  EXPECT_TRUE(fs::exists(scratch / other));
}

// An add through a link to the archive changes the archive it names and keeps
// the link, as zip, GNU tar and lha do: each writer, with the archive made
// first and with a link to a name not made yet; unzip, tar and lhasa read the
// target.
TEST(WriterRules, AnAddThroughALinkChangesItsTargetAndKeepsTheLink) {
  RulesScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  std::ofstream(scratch / "f.txt") << "f";
  fs::create_directories(scratch / "store");
  const struct {
    std::string name, lister;
  } kinds[] = {{"z.zip", "unzip -Z1"}, {"t.tar", "tar tf"}, {"l.lzh", "lhasa l"}};
  for (const auto& kind : kinds) {
    for (const bool targetMade : {true, false}) {
      SCOPED_TRACE(kind.name + (targetMade ? " made" : " not made yet"));
      const fs::path target = scratch / "store" / ((targetMade ? "made-" : "new-") + kind.name);
      const fs::path link = scratch / ((targetMade ? "link-" : "dangling-") + kind.name);
      if (targetMade)
        ASSERT_EQ(RunAsUser({"add", target.string(), (scratch / "a.txt").string()}).exitCode, 0);
      fs::create_symlink(fs::path("store") / target.filename(), link);
      const UserRun run = RunAsUser({"add", link.string(), (scratch / "f.txt").string()});
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::read_symlink(link), fs::path("store") / target.filename());
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
      const std::string listed = PipeOutput(kind.lister + " '" + target.string() + "' 2>&1");
      EXPECT_NE(listed.find("f.txt"), std::string::npos) << listed;
      EXPECT_EQ(listed.find("a.txt") != std::string::npos, targetMade) << listed;
    }
  }
  // Nothing was left beside the targets: one file each.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "store"), fs::directory_iterator()), 6);
}
