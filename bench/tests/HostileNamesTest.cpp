// Entry names that try to leave the chosen folder, in every kind of archive
// that stores names, extracted by archive-bench as a user's script would: a
// NUL inside a name (after "..", before "/", at the end), ".." and "." parts,
// absolute, drive and UNC forms, backslashes, overlong UTF-8 for "." and "/",
// and a symlink followed by an entry through it. Nothing may appear outside
// the folder; each entry is refused as damage, or written inside under its
// shortened name with a warning, or written inside as named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "HostileArchives.h"
#include "TerminatedProgram.h"
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

enum class FormOutcome {
  Damaged,    // refused and named, nothing written for it
  Shortened,  // written inside under `landed`, with a warning saying so
  Inside,     // written under `landed` as named, no warning
  Overlong,   // written inside, never as if the overlong bytes were "." or "/"
};

struct Form {
  std::string name;
  FormOutcome outcome;
  std::string landed;
};

const Form kNulForms[] = {
    {"..\0/..\0/nul1.txt"s, FormOutcome::Damaged, ""},
    {"nul2\0/x.txt"s, FormOutcome::Damaged, ""},
    {"nul3.txt\0"s, FormOutcome::Damaged, ""},
};

const Form kPlainForms[] = {
    {"../dot1.txt", FormOutcome::Shortened, "dot1.txt"},
    {"d2/../../dot2.txt", FormOutcome::Shortened, "d2/dot2.txt"},
    {"d3/./../dot3.txt", FormOutcome::Shortened, "d3/dot3.txt"},
    {"d4/..", FormOutcome::Shortened, "d4"},
    {"/abs.txt", FormOutcome::Shortened, "abs.txt"},
    {"C:/drive.txt", FormOutcome::Shortened, "drive.txt"},
    {"C:\\drive2.txt", FormOutcome::Shortened, "drive2.txt"},
    {"\\\\srv\\share\\unc.txt", FormOutcome::Shortened, "srv/share/unc.txt"},
    {"//srv2/share/unc2.txt", FormOutcome::Shortened, "srv2/share/unc2.txt"},
    {"..\\bs.txt", FormOutcome::Shortened, "bs.txt"},
    {"./here.txt", FormOutcome::Inside, "here.txt"},
    {"d5/./in.txt", FormOutcome::Inside, "d5/in.txt"},
    {"\xC0\xAE\xC0\xAE/over1.txt", FormOutcome::Overlong, "over1.txt"},
    {"over2\xC0\xAFx.txt", FormOutcome::Overlong, "x.txt"},
};

// A "\\" is a character in names from Unix hosts.
const Form kUnixBackslashForms[] = {
    {"C:\\drive2.txt", FormOutcome::Inside, "C:\\drive2.txt"},
    {"\\\\srv\\share\\unc.txt", FormOutcome::Inside, "\\\\srv\\share\\unc.txt"},
    {"..\\bs.txt", FormOutcome::Inside, "..\\bs.txt"},
};

std::vector<Form> Forms(bool withNul, bool backslashIsChar = false) {
  std::vector<Form> forms(std::begin(kPlainForms), std::end(kPlainForms));
  if (backslashIsChar) {
    for (const Form& unix : kUnixBackslashForms)
      for (Form& f : forms)
        if (f.name == unix.name) f = unix;
  }
  if (withNul) forms.insert(forms.end(), std::begin(kNulForms), std::end(kNulForms));
  return forms;
}

std::string LandedText(const Form& form) { return "landed from " + form.landed + "\n"; }

std::vector<hostile::Entry> FormEntries(const std::vector<Form>& forms, bool withLink) {
  std::vector<hostile::Entry> entries;
  for (const Form& f : forms) entries.push_back({f.name, LandedText(f), ""});
  if (withLink) {
    entries.push_back({"lnk", "", "../.."});
    entries.push_back({"lnk/through.txt", "through\n", ""});
  }
  return entries;
}

std::string ShownName(const std::string& name) {
  std::string shown;
  for (const char c : name) shown += c == '\0' ? "\u2400"s : std::string(1, c);
  return shown;
}

std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.insert(e.path().string());
  return paths;
}

struct Outcomes {
  int exitCode = -1;
  std::string err;
};

// Runs `argv` in a child whose every openat2 call fails with `refusal` (a
// seccomp filter, kept across exec), its errors written to `errors`; the
// waitpid status.
int RunWithoutOpenat2(const std::vector<std::string>& argv, const fs::path& errors, int refusal) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(refusal) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  const std::string errorsPath = errors.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, 2) < 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// Extracts `bytes` (an archive named `fileName`) into a/b/dest of a fresh
// folder and checks that nothing came anywhere but there.
class HostileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("hostile-names-" + std::to_string(getpid()));
    fs::remove_all(root_);
    dest_ = root_ / "a" / "b" / "dest";
    fs::create_directories(dest_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // `openat2Refusal`: the errno every openat2 of the run gets (0: none), as on
  // a kernel without it (ENOSYS) or under a profile refusing it (EPERM).
  // `prepare` puts the user's own things in the folder first.
  Outcomes Extract(const std::string& fileName, const std::string& bytes, int openat2Refusal = 0,
                   const std::function<void()>& prepare = {}) {
    fs::remove_all(root_ / "a");
    fs::create_directories(dest_);
    if (prepare) prepare();
    const fs::path archive = root_ / fileName;
    std::ofstream(archive, std::ios::binary) << bytes;
    const std::set<std::string> before = Tree(root_);
    const std::vector<std::string> argv = {kBench, "extract", archive.string(), dest_.string(), "--overwrite", "all"};
    Outcomes run;
    if (openat2Refusal != 0) {
      const fs::path errors = root_ / "errors.txt";
      const int status = RunWithoutOpenat2(argv, errors, openat2Refusal);
      run.err = WholeFile(errors);
      fs::remove(errors);
      if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    } else {
      TerminatedProgram bench(argv);
      const auto status = bench.WaitForEnd(std::chrono::seconds(30));
      run.err = bench.Errors();
      if (status && WIFEXITED(*status)) run.exitCode = WEXITSTATUS(*status);
    }
    for (const std::string& path : Tree(root_))
      if (before.count(path) == 0) {
        EXPECT_EQ(path.rfind(dest_.string() + "/", 0), 0u) << "made outside the folder: " << path;
      }
    fs::remove(archive);
    return run;
  }

  // What each form did, as the run's report and the folder show it.
  void ExpectOutcomes(const Outcomes& run, const std::vector<Form>& forms) {
    for (const Form& f : forms) {
      SCOPED_TRACE(ShownName(f.name));
      const std::string told = "written inside it as '" + f.landed + "'";
      switch (f.outcome) {
        case FormOutcome::Damaged:
          EXPECT_NE(run.err.find("'" + ShownName(f.name) + "': "), std::string::npos) << run.err;
          break;
        case FormOutcome::Shortened:
        case FormOutcome::Inside:
          EXPECT_EQ(WholeFile(dest_ / f.landed), LandedText(f));
          EXPECT_EQ(run.err.find(told) != std::string::npos, f.outcome == FormOutcome::Shortened) << run.err;
          break;
        case FormOutcome::Overlong: {
          // Kept as a name of its own one level down, never taken as ".." or "/".
          size_t found = 0;
          for (const auto& e : fs::recursive_directory_iterator(dest_)) {
            const std::string name = e.path().filename().string();
            if (name.size() >= f.landed.size() && name.ends_with(f.landed) && e.is_regular_file()) {
              ++found;
              EXPECT_EQ(WholeFile(e.path()), LandedText(f));
              EXPECT_NE(e.path().parent_path(), dest_ / "over2") << "an overlong '/' split the name";
            }
          }
          EXPECT_EQ(found, 1u);
          EXPECT_FALSE(fs::exists(dest_ / f.landed)) << "an overlong '..' was taken as '..'";
          EXPECT_EQ(run.err.find(told), std::string::npos) << run.err;
          break;
        }
      }
    }
  }

  // The link pointing outside is not made, and named with that reason; the
  // entry through it lands in a real folder.
  void ExpectLinkRefused(const Outcomes& run) {
    EXPECT_NE(run.err.find("'lnk': A link leading outside the destination"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Buffer overrun"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::is_symlink(dest_ / "lnk"));
    EXPECT_EQ(WholeFile(dest_ / "lnk" / "through.txt"), "through\n");
  }

  // The hostile-name table in every kind of archive that stores names.
  void EveryFormat(int openat2Refusal) {
    struct Kind {
      const char* file;
      bool nul;   // the format can store a NUL inside a name
      bool link;  // and symlink entries
      bool backslashIsChar;
      std::function<std::string(const std::vector<hostile::Entry>&)> write;
    };
    const Kind kinds[] = {
        {"h.zip", true, true, true, [](const auto& e) { return hostile::Zip(e, false); }},
        {"hdos.zip", true, false, false, [](const auto& e) { return hostile::Zip(e, true); }},
        {"h.jar", true, true, true, [](const auto& e) { return hostile::Zip(e, false); }},
        {"h.tar", true, true, true, hostile::Tar},
        {"h.lzh", true, true, true, hostile::Lha},
        {"h.arj", false, false, false, hostile::Arj},
        {"h.cab", false, false, false, hostile::Cab},
        {"h20.rar", true, false, false, [](const auto& e) { return hostile::Rar4(e, 20, 0); }},
        {"h29.rar", true, true, false, [](const auto& e) { return hostile::Rar4(e, 29, 3); }},
        {"h5.rar", true, true, false, hostile::Rar5},
    };
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.file);
      const std::vector<Form> forms = Forms(kind.nul, kind.backslashIsChar);
      const Outcomes run = Extract(kind.file, kind.write(FormEntries(forms, kind.link)), openat2Refusal);
      // Damage is a failure of the run; names written inside with a warning are not.
      EXPECT_EQ(run.exitCode, kind.nul || kind.link ? 1 : 0) << run.err;
      ExpectOutcomes(run, forms);
      if (kind.link) ExpectLinkRefused(run);
    }
  }

  using Writer = std::function<std::string(const std::vector<hostile::Entry>&)>;
  // The formats with symbolic and hard link entries.
  static std::vector<std::pair<const char*, Writer>> Writers() { return {{"l.tar", hostile::Tar}, {"l5.rar", hostile::Rar5}}; }

  void JudgedLinks(int openat2Refusal) {
    const fs::path victim = root_ / "victim.txt";
    std::ofstream(victim) << "mine\n";
    const std::vector<hostile::Entry> entries = {
        {"round", "", "sub/../t.txt"},  // before "sub" is there
        {"sub/in.txt", "in\n", ""},
        {"t.txt", "t\n", ""},
        {"sym-out", "", "../../../victim.txt"},
        {"hard-out", "", "../../../victim.txt", true},
        {"hard-in", "", "t.txt", true},
    };
    for (const auto& [file, write] : Writers()) {
      SCOPED_TRACE(file);
      const Outcomes run = Extract(file, write(entries), openat2Refusal);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_EQ(fs::read_symlink(dest_ / "round"), "sub/../t.txt");
      EXPECT_EQ(WholeFile(dest_ / "round"), "t\n");
      EXPECT_EQ(fs::hard_link_count(dest_ / "hard-in"), 2u);
      for (const char* refused : {"sym-out", "hard-out"}) {
        EXPECT_NE(run.err.find("'"s + refused + "': A link leading outside the destination"), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dest_ / refused)));
      }
      for (const char* untrue : {"File not found", "destionation", "Buffer overrun"})
        EXPECT_EQ(run.err.find(untrue), std::string::npos) << run.err;
      EXPECT_EQ(fs::hard_link_count(victim), 1u);
      EXPECT_EQ(WholeFile(victim), "mine\n");
    }
  }

  fs::path root_, dest_;
};

TEST_F(HostileNames, EveryFormatKeepsEveryNameInsideTheFolder) { EveryFormat(0); }

// Links are made last, each where its target, resolved through what stands on
// disk, stays inside: one through a real folder is made wherever its entry
// comes, as GNU tar makes it; one leading outside, symbolic or hard, is named
// with that cause while the rest is extracted, even where its target exists.
TEST_F(HostileNames, LinksAreJudgedByWhatStandsAndRefusalsNamed) { JudgedLinks(0); }

// Where openat2 is missing (ENOSYS) or refused (EPERM), every way is followed
// part by part instead, never taken as inside unseen: the same tables, and a
// link of the archive to the user's own link leading out.
TEST_F(HostileNames, LinksAreJudgedAsStrictlyWithoutOpenat2) {
  for (const int refusal : {ENOSYS, EPERM}) {
    SCOPED_TRACE(refusal == ENOSYS ? "ENOSYS" : "EPERM");
    EveryFormat(refusal);
    JudgedLinks(refusal);
    const std::vector<hostile::Entry> entries = {
        {"t.txt", "t\n", ""},
        {"x", "", "evil"},      // the user's link to /etc
        {"z", "", "mine"},      // the user's link to a folder inside
        {"z2", "", "z/../t.txt"},
    };
    for (const auto& [file, write] : Writers()) {
      SCOPED_TRACE(file);
      const Outcomes run = Extract(file, write(entries), refusal, [&] {
        fs::create_directory_symlink("/etc", dest_ / "evil");
        fs::create_directory(dest_ / "sub");
        fs::create_directory_symlink("sub", dest_ / "mine");
      });
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("'x': A link leading outside the destination"), std::string::npos) << run.err;
      EXPECT_FALSE(fs::is_symlink(dest_ / "x"));
      EXPECT_NE(run.err.find("'z2': A link leading outside the destination (or on through another link)"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(fs::read_symlink(dest_ / "z"), "mine");
      EXPECT_EQ(WholeFile(dest_ / "t.txt"), "t\n");
    }
  }
}

// A later entry of a link's path stands and the link is not made, as GNU
// tar, bsdtar and unzip keep it.
TEST_F(HostileNames, ALaterEntryOfALinksPathStands) {
  const std::vector<hostile::Entry> entries = {
      {"t.txt", "t\n", ""},
      {"l", "", "t.txt"},
      {"l", "later\n", ""},
  };
  const std::vector<std::pair<const char*, Writer>> kinds = {
      {"o.tar", hostile::Tar},
      {"o5.rar", hostile::Rar5},
      {"o.lzh", hostile::Lha},
      {"o.zip", [](const auto& e) { return hostile::Zip(e, false); }}};
  for (const auto& [file, write] : kinds) {
    SCOPED_TRACE(file);
    const Outcomes run = Extract(file, write(entries));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::is_symlink(dest_ / "l"));
    EXPECT_EQ(WholeFile(dest_ / "l"), "later\n");
  }
  const fs::path archive = root_ / "peers.tar", zip = root_ / "peers.zip", theirs = root_ / "theirs";
  std::ofstream(archive, std::ios::binary) << hostile::Tar(entries);
  std::ofstream(zip, std::ios::binary) << hostile::Zip(entries, false);
  for (const std::string& peer : {"tar -xf '" + archive.string() + "' -C ", "bsdtar -xf '" + archive.string() + "' -C ",
                                  "unzip -oqq '" + zip.string() + "' 2>/dev/null -d "}) {
    fs::remove_all(theirs);
    fs::create_directories(theirs);
    ASSERT_EQ(std::system((peer + "'" + theirs.string() + "'").c_str()), 0) << peer;
    EXPECT_EQ(WholeFile(theirs / "l"), "later\n") << peer;
  }
}

// Each link not made is told with its real cause, and those that stay inside
// are made; a link's own name gets the file's climbing-name rule and warning.
TEST_F(HostileNames, LinksNotMadeAreToldWithTheirRealCause) {
  const std::string inside = fs::canonical(dest_).string() + "/t.txt";
  const std::vector<hostile::Entry> entries = {
      {"t.txt", "t\n", ""},
      {"sub/s.txt", "s\n", ""},
      {"sub/../../x", "", "../t.txt"},  // written as sub/x
      {"/abs_lx", "", "t.txt"},
      {"nd", "", "nosuch/../t.txt"},    // past a part not there, staying inside: leads nowhere
      {"ab", "", inside},               // absolute, naming a place inside
      {"mine/f.txt", "f\n", ""},        // below the user's link
      {"ls", "", "sub"},
      {"ls/y", "", "../t.txt"},         // below a link the archive made
      {"h", "", "ls/s.txt", true},      // a hard link through that link
      {"hd", "", "sub", true},          // a hard link to a folder
  };
  const auto prepare = [&] { fs::create_directory_symlink("sub", dest_ / "mine"); };
  const Outcomes run = Extract("c5.rar", hostile::Rar5(entries), 0, prepare);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const char* told : {"'sub/../../x' names a place outside the folder: written inside it as 'sub/x'",
                           "'/abs_lx' names a place outside the folder: written inside it as 'abs_lx'",
                           "'mine/f.txt': A link stands where this entry's folder goes",
                           "'ls/y': A link stands where this entry's folder goes",
                           "'h': A link leading outside the destination (or on through another link)",
                           "'hd': A hard link to a folder cannot be made"})
    EXPECT_NE(run.err.find(told), std::string::npos) << told << "\n" << run.err;
  for (const char* untrue : {"in the way", "Permission denied", "File not found"})
    EXPECT_EQ(run.err.find(untrue), std::string::npos) << run.err;
  EXPECT_EQ(WholeFile(dest_ / "sub" / "x"), "t\n");
  EXPECT_EQ(WholeFile(dest_ / "abs_lx"), "t\n");
  EXPECT_EQ(fs::read_symlink(dest_ / "nd"), "nosuch/../t.txt");
  EXPECT_EQ(WholeFile(dest_ / "ab"), "t\n");
  EXPECT_EQ(fs::read_symlink(dest_ / "ls"), "sub");
  EXPECT_FALSE(fs::exists(dest_ / "sub" / "f.txt"));

  // A TAR hard link to a link standing in the folder is that link again, as
  // GNU tar links to it.
  const std::vector<hostile::Entry> tarEntries = {{"t.txt", "t\n", ""}, {"h", "", "ul", true}};
  const auto userLink = [](const fs::path& in) { fs::create_symlink("t.txt", in / "ul"); };
  const Outcomes tar = Extract("h.tar", hostile::Tar(tarEntries), 0, [&] { userLink(dest_); });
  EXPECT_EQ(tar.exitCode, 0) << tar.err;
  const fs::path theirs = root_ / "theirs", archive = root_ / "peer.tar";
  fs::create_directories(theirs);
  userLink(theirs);
  std::ofstream(archive, std::ios::binary) << hostile::Tar(tarEntries);
  ASSERT_EQ(std::system(("tar -xf '" + archive.string() + "' -C '" + theirs.string() + "'").c_str()), 0);
  EXPECT_EQ(fs::read_symlink(dest_ / "h"), fs::read_symlink(theirs / "h"));

  // A ZIP link of a target longer than any this system takes, in a sound archive.
  const std::vector<hostile::Entry> zipEntries = {{"long", "", std::string(12505, 'a')}, {"t.txt", "t\n", ""}};
  const Outcomes zip = Extract("long.zip", hostile::Zip(zipEntries, false));
  EXPECT_EQ(zip.exitCode, 1) << zip.err;
  EXPECT_NE(zip.err.find("'long': File name too long"), std::string::npos) << zip.err;
  EXPECT_EQ(WholeFile(dest_ / "t.txt"), "t\n");
}

// A CHM names its objects in directory chunks without checksums: the long name
// of a real help file is replaced by each form, padded to the same length.
TEST_F(HostileNames, ChmObjectNames) {
  const std::string chm = WholeFile(kSource / "platform/chm/tests/fixtures/small.chm");
  const std::string original = "/long_name_" + std::string(136, '0') + ".html";
  ASSERT_NE(chm.find(original), std::string::npos);
  std::vector<Form> forms(std::begin(kNulForms), std::end(kNulForms));
  for (const Form& f : kPlainForms)
    if (f.outcome != FormOutcome::Inside && f.name.find(':') == std::string::npos) forms.push_back(f);
  for (Form f : forms) {
    // The filler goes before the last part, which the checks look for.
    const size_t cut = f.name.find_last_of("/\\") + 1;
    const std::string filler(original.size() - 1 - f.name.size(), 'x');
    f.name.insert(cut, filler);
    if (f.outcome != FormOutcome::Overlong && f.outcome != FormOutcome::Damaged && f.landed != "d4")
      f.landed.insert(f.landed.find_last_of('/') + 1, filler);
    if (f.landed == "d4") continue;  // "d4/..": a padded folder part no longer drops
    SCOPED_TRACE(ShownName(f.name));
    const std::string bytes = hostile::ChmRenamed(chm, original, "/" + f.name);
    const Outcomes run = Extract("h.chm", bytes);
    EXPECT_EQ(run.exitCode, f.outcome == FormOutcome::Damaged ? 1 : 0) << run.err;
    if (f.outcome == FormOutcome::Overlong) continue;  // its content is the help file's own
    if (f.outcome == FormOutcome::Damaged) {
      ExpectOutcomes(run, {f});
    } else {
      EXPECT_TRUE(fs::is_regular_file(dest_ / f.landed)) << run.err;
      EXPECT_NE(run.err.find("written inside it as '" + f.landed + "'"), std::string::npos) << run.err;
    }
  }
}

// A folder entry whose name holds a NUL is damage too, not a folder of another name.
TEST_F(HostileNames, LhaFolderNamedWithANul) {
  const Outcomes run = Extract("h.lzh", hostile::Lha({{"nd\0/"s, "", ""}, {"ok.txt", "ok\n", ""}}));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("'nd\u2400': "), std::string::npos) << run.err;
  EXPECT_EQ(Tree(dest_), std::set<std::string>{(dest_ / "ok.txt").string()});
}

// A gzip member's stored name gives the file name alone, as gzip -N takes it.
TEST_F(HostileNames, GzipStoredNameGivesTheFileNameAlone) {
  for (const char* stored : {"../../gz.txt", "/abs/gz.txt", "C:\\win\\gz.txt", "a/../gz.txt"}) {
    SCOPED_TRACE(stored);
    const Outcomes run = Extract("h.gz", hostile::Gzip(stored, "gz\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(WholeFile(dest_ / "gz.txt"), "gz\n");
  }
}

}  // namespace
