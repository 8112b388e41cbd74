// A tree with odd-second, sub-second, pre-1980 and post-2038 times, an empty folder of its
// own mode, a symlink and a non-ASCII name goes through ZIP both ways: written
// by the suite and extracted by zip's unzip, 7-Zip and bsdtar, and written by
// each of them and extracted by the suite. Names, modes and times are compared
// as `find -printf '%p %m %T@'` shows them, for what each tool keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kOurBench = fs::path(BRONTAL_BIN_DIR) / "archive-bench";

class RoundTripScratch {
 public:
  RoundTripScratch() {
    std::string pattern = (fs::path(testing::TempDir()) / "zip-round-trip-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~RoundTripScratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string QuotedArg(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command line (of fixed texts and our own scratch paths) quietly.
bool ShellSucceeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

struct Seen {
  std::string mode;
  std::string time;
  bool isFolder = false;
};

// What `find -printf '%p %m %T@'` shows below `root`, by relative path.
std::map<std::string, Seen> Find(const fs::path& root) {
  std::map<std::string, Seen> seen;
  std::istringstream lines(ShellOutput("cd " + QuotedArg(root) + " && find . -mindepth 1 -printf '%y\\t%p\\t%m\\t%T@\\n'"));
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find('\t', 2), b = line.rfind('\t');
    seen[line.substr(4, a - 4)] = {line.substr(a + 1, b - a - 1), line.substr(b + 1), line[0] == 'd'};
  }
  return seen;
}

void SetTime(const fs::path& path, time_t seconds, long nanoseconds = 0) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The tree, below `root/tree`. Folder times are set last, after their contents.
void MakeTree(const fs::path& root) {
  const fs::path t = root / "tree";
  fs::create_directories(t / "empty");
  fs::create_directories(t / "sub");
  const auto file = [](const fs::path& p, const char* text, mode_t mode) {
    std::ofstream(p) << text;
    ::chmod(p.c_str(), mode);
  };
  file(t / "odd-second.txt", "odd\n", 0644);
  file(t / "sub-second.txt", "sub\n", 0644);
  file(t / "before-1980.txt", "old\n", 0600);
  file(t / "after-2038.txt", "future\n", 0640);
  file(t / "sub" / "\xC3\x9C" "bersicht.txt", "non-ASCII name\n", 0644);
  ASSERT_EQ(::symlink("odd-second.txt", (t / "link").c_str()), 0);
  ::chmod((t / "empty").c_str(), 0700);
  ::chmod((t / "sub").c_str(), 0750);
  SetTime(t / "odd-second.txt", 1588741567);     // 2020-05-06 05:06:07 UTC
  SetTime(t / "sub-second.txt", 1588741567, 123456700);  // in the 100 ns steps of NTFS times
  SetTime(t / "before-1980.txt", 163159200);     // 1975-03-04 10:00:00 UTC
  SetTime(t / "after-2038.txt", 2208988801);     // 2040-01-01 00:00:01 UTC
  SetTime(t / "sub" / "\xC3\x9C" "bersicht.txt", 1262304001);
  SetTime(t / "link", 1500000001);
  SetTime(t / "empty", 1400000001);
  SetTime(t / "sub", 1300000001);
  SetTime(t, 1200000001);
}

// What a tool keeps of a tree.
struct Keeps {
  bool fileTimes = true;
  bool folderTimes = true;
  bool modes = true;
  bool subSeconds = true;  // else the second alone
};

void ExpectSameTree(const std::map<std::string, Seen>& want, const std::map<std::string, Seen>& got,
                    const Keeps& keeps, const std::string& how) {
  for (const auto& [path, w] : want) {
    const auto found = got.find(path);
    if (found == got.end()) {
      ADD_FAILURE() << how << ": " << path << " is missing";
      continue;
    }
    const Seen& g = found->second;
    const bool link = w.mode == "777";
    const bool folder = g.isFolder;
    if (keeps.modes && !link) {
      EXPECT_EQ(g.mode, w.mode) << how << ": mode of " << path;
    }
    if (link) continue;  // a link's own time is nobody's to keep
    if (folder ? keeps.folderTimes : keeps.fileTimes) {
      const auto kept = [&](const std::string& time) {
        return keeps.subSeconds ? time : time.substr(0, time.find('.'));
      };
      EXPECT_EQ(kept(g.time), kept(w.time)) << how << ": time of " << path;
    }
  }
  for (const auto& [path, g] : got)
    if (want.count(path) == 0) ADD_FAILURE() << how << ": " << path << " was not in the tree";
}

struct Tool {
  std::string name;          // the program that must be installed
  std::string write;         // writes ARCHIVE from the folder it runs in, the tree "tree"
  std::string extract;       // extracts ARCHIVE into the folder it runs in
  Keeps keepsFromOurs;       // what it restores of an archive the suite wrote
  Keeps oursKeepFromIts;     // what the suite restores of an archive it wrote
};

std::string Filled(std::string command, const fs::path& archive) {
  const size_t at = command.find("ARCHIVE");
  return command.replace(at, 7, QuotedArg(archive));
}

}  // namespace

TEST(OutsideZipRoundTrip, TimesModesFoldersLinksAndNamesSurviveBothWays) {
  ASSERT_TRUE(fs::exists(kOurBench)) << kOurBench;
  RoundTripScratch scratch;
  MakeTree(scratch.path());
  const std::map<std::string, Seen> want = Find(scratch.path());
  ASSERT_EQ(want.size(), 9u);

  const std::vector<Tool> tools = {
      // Sub-second times travel in NTFS times, which only 7-Zip writes and reads.
      {"zip", "zip -r -y -q ARCHIVE tree", "unzip -q ARCHIVE", {true, true, true, false},
       {true, true, true, false}},
      {"bsdtar", "bsdtar --format zip -cf ARCHIVE tree", "bsdtar -xpf ARCHIVE", {true, true, true, false},
       {true, true, true, false}},
      // 7-Zip keeps no Unix modes either way, nor sets the times of folders.
      {"7zz", "7zz a -tzip -snl ARCHIVE tree", "7zz x -snld ARCHIVE", {true, false, false}, {true, false, false}},
  };

  // The suite writes once; every tool extracts.
  const fs::path ours = scratch.path() / "ours.zip";
  ASSERT_TRUE(ShellSucceeds("cd " + QuotedArg(scratch.path()) + " && " + QuotedArg(kOurBench) + " add " + QuotedArg(ours) +
                  " --path-mode relative tree"));
  for (const Tool& tool : tools) {
    if (!HasTool(tool.name == "zip" ? "unzip" : tool.name)) {
      ADD_FAILURE() << tool.name << " is not installed (scripts/bootstrap installs it)";
      continue;
    }
    const fs::path out = scratch.path() / ("by-" + tool.name);
    fs::create_directories(out);
    ASSERT_TRUE(ShellSucceeds("cd " + QuotedArg(out) + " && " + Filled(tool.extract, ours))) << tool.extract;
    ExpectSameTree(want, Find(out), tool.keepsFromOurs, "ours, extracted by " + tool.name);
  }

  // Each tool writes; the suite extracts.
  for (const Tool& tool : tools) {
    if (!HasTool(tool.name)) continue;
    const fs::path theirs = scratch.path() / (tool.name + ".zip");
    ASSERT_TRUE(ShellSucceeds("cd " + QuotedArg(scratch.path()) + " && " + Filled(tool.write, theirs))) << tool.write;
    const fs::path out = scratch.path() / ("from-" + tool.name);
    ASSERT_TRUE(ShellSucceeds(QuotedArg(kOurBench) + " extract " + QuotedArg(theirs) + " " + QuotedArg(out)));
    ExpectSameTree(want, Find(out), tool.oursKeepFromIts, tool.name + "'s, extracted by ours");
  }
}

// A name that is no UTF-8 on disk, and a "\" inside a Unix name: ours come back
// from unzip as the same bytes; zip's come back from ours as their maker meant
// them, the Latin-1 name in UTF-8, as every legacy name is read.
TEST(OutsideZipRoundTrip, RawAndBackslashNamesKeepTheirBytes) {
  ASSERT_TRUE(fs::exists(kOurBench)) << kOurBench;
  if (!HasTool("zip") || !HasTool("unzip")) GTEST_SKIP() << "zip and unzip are not installed";
  RoundTripScratch scratch;
  const fs::path names = scratch.path() / "names";
  fs::create_directories(names);
  std::ofstream(names / "caf\xE9-latin1.txt") << "latin-1 name\n";
  std::ofstream(names / "back\\slash.txt") << "backslash\n";
  const std::map<std::string, Seen> want = Find(scratch.path());

  const fs::path ours = scratch.path() / "ours.zip";
  ASSERT_TRUE(ShellSucceeds("cd " + QuotedArg(scratch.path()) + " && " + QuotedArg(kOurBench) + " add " + QuotedArg(ours) +
                    " --path-mode relative names"));
  const fs::path byUnzip = scratch.path() / "by-unzip";
  fs::create_directories(byUnzip);
  ASSERT_TRUE(ShellSucceeds("cd " + QuotedArg(byUnzip) + " && unzip -q " + QuotedArg(ours)));
  ExpectSameTree(want, Find(byUnzip), {false, false, false}, "ours, extracted by unzip");

  const fs::path theirs = scratch.path() / "zip.zip";
  ASSERT_TRUE(ShellSucceeds("cd " + QuotedArg(scratch.path()) + " && zip -r -q " + QuotedArg(theirs) + " names"));
  const fs::path byOurs = scratch.path() / "by-ours";
  ASSERT_TRUE(ShellSucceeds(QuotedArg(kOurBench) + " extract " + QuotedArg(theirs) + " " + QuotedArg(byOurs)));
  std::map<std::string, Seen> decoded = want;
  decoded["names/caf\xC3\xA9-latin1.txt"] = decoded["names/caf\xE9-latin1.txt"];
  decoded.erase("names/caf\xE9-latin1.txt");
  ExpectSameTree(decoded, Find(byOurs), {false, false, false}, "zip's, extracted by ours");
}

// A folder named by its absolute path is stored relative to the folder it is
// in, its own entry with it: unzip makes that folder in the destination, and no
// folder chain of the path above it.
TEST(OutsideZipRoundTrip, ARelativeAddOfAFolderLeavesThePathAboveItOut) {
  ASSERT_TRUE(fs::exists(kOurBench)) << kOurBench;
  if (!HasTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  RoundTripScratch scratch;
  const fs::path fold = scratch.path() / "fold";
  fs::create_directories(fold / "sub");
  std::ofstream(fold / "a.txt") << "a\n";
  std::ofstream(fold / "sub" / "b.txt") << "b\n";
  const fs::path ours = scratch.path() / "ours.zip";
  ASSERT_TRUE(ShellSucceeds(QuotedArg(kOurBench) + " add " + QuotedArg(ours) + " --path-mode relative " + QuotedArg(fold)));
  const fs::path out = scratch.path() / "by-unzip";
  fs::create_directories(out);
  ASSERT_TRUE(ShellSucceeds("cd " + QuotedArg(out) + " && unzip -q " + QuotedArg(ours)));
  std::vector<std::string> made;
  for (const auto& [path, seen] : Find(out)) made.push_back(path);
  EXPECT_EQ(made, (std::vector<std::string>{"fold", "fold/a.txt", "fold/sub", "fold/sub/b.txt"}));
}
