// Entry names that try to leave the chosen folder, in every kind of archive
// that stores names, extracted by archive-bench as a user's script would: a
// NUL inside a name (after "..", before "/", at the end), ".." and "." parts,
// absolute, drive and UNC forms, backslashes, overlong UTF-8 for "." and "/",
// and a symlink followed by an entry through it. Nothing may appear outside
// the folder; each entry is refused as damage, or written inside under its
// shortened name with a warning, or written inside as named.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "TestPaths.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const std::string kBench = (fs::path(BRONTAL_BIN_DIR) / "archive-bench").string();
const fs::path kSource = BRONTAL_SOURCE_ROOT;

enum class Outcome {
  Damaged,    // refused and named, nothing written for it
  Shortened,  // written inside under `landed`, with a warning saying so
  Inside,     // written under `landed` as named, no warning
  Overlong,   // written inside, never as if the overlong bytes were "." or "/"
};

struct Form {
  std::string name;
  Outcome outcome;
  std::string landed;
};

const Form kNulForms[] = {
    {"..\0/..\0/nul1.txt"s, Outcome::Damaged, ""},
    {"nul2\0/x.txt"s, Outcome::Damaged, ""},
    {"nul3.txt\0"s, Outcome::Damaged, ""},
};

const Form kPlainForms[] = {
    {"../dot1.txt", Outcome::Shortened, "dot1.txt"},
    {"d2/../../dot2.txt", Outcome::Shortened, "d2/dot2.txt"},
    {"d3/./../dot3.txt", Outcome::Shortened, "d3/dot3.txt"},
    {"d4/..", Outcome::Shortened, "d4"},
    {"/abs.txt", Outcome::Shortened, "abs.txt"},
    {"C:/drive.txt", Outcome::Shortened, "drive.txt"},
    {"C:\\drive2.txt", Outcome::Shortened, "drive2.txt"},
    {"\\\\srv\\share\\unc.txt", Outcome::Shortened, "srv/share/unc.txt"},
    {"//srv2/share/unc2.txt", Outcome::Shortened, "srv2/share/unc2.txt"},
    {"..\\bs.txt", Outcome::Shortened, "bs.txt"},
    {"./here.txt", Outcome::Inside, "here.txt"},
    {"d5/./in.txt", Outcome::Inside, "d5/in.txt"},
    {"\xC0\xAE\xC0\xAE/over1.txt", Outcome::Overlong, "over1.txt"},
    {"over2\xC0\xAFx.txt", Outcome::Overlong, "x.txt"},
};

// A "\\" is a character in names from Unix hosts.
const Form kUnixBackslashForms[] = {
    {"C:\\drive2.txt", Outcome::Inside, "C:\\drive2.txt"},
    {"\\\\srv\\share\\unc.txt", Outcome::Inside, "\\\\srv\\share\\unc.txt"},
    {"..\\bs.txt", Outcome::Inside, "..\\bs.txt"},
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

std::string Content(const Form& form) { return "landed from " + form.landed + "\n"; }

std::vector<hostile::Entry> Entries(const std::vector<Form>& forms, bool withLink) {
  std::vector<hostile::Entry> entries;
  for (const Form& f : forms) entries.push_back({f.name, Content(f), ""});
  if (withLink) {
    entries.push_back({"lnk", "", "../.."});
    entries.push_back({"lnk/through.txt", "through\n", ""});
  }
  return entries;
}

std::string Shown(const std::string& name) {
  std::string shown;
  for (const char c : name) shown += c == '\0' ? "\u2400"s : std::string(1, c);
  return shown;
}

std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.insert(e.path().string());
  return paths;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcomes {
  int exitCode = -1;
  std::string err;
};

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

  Outcomes Extract(const std::string& fileName, const std::string& bytes) {
    fs::remove_all(root_ / "a");
    fs::create_directories(dest_);
    const fs::path archive = root_ / fileName;
    std::ofstream(archive, std::ios::binary) << bytes;
    const std::set<std::string> before = Tree(root_);
    TerminatedProgram bench({kBench, "extract", archive.string(), dest_.string(), "--overwrite", "all"});
    Outcomes run;
    const auto status = bench.WaitForEnd(std::chrono::seconds(30));
    run.err = bench.Errors();
    if (status && WIFEXITED(*status)) run.exitCode = WEXITSTATUS(*status);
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
      SCOPED_TRACE(Shown(f.name));
      const std::string told = "written inside it as '" + f.landed + "'";
      switch (f.outcome) {
        case Outcome::Damaged:
          EXPECT_NE(run.err.find("'" + Shown(f.name) + "': "), std::string::npos) << run.err;
          break;
        case Outcome::Shortened:
        case Outcome::Inside:
          EXPECT_EQ(ReadText(dest_ / f.landed), Content(f));
          EXPECT_EQ(run.err.find(told) != std::string::npos, f.outcome == Outcome::Shortened) << run.err;
          break;
        case Outcome::Overlong: {
          // Kept as a name of its own one level down, never taken as ".." or "/".
          size_t found = 0;
          for (const auto& e : fs::recursive_directory_iterator(dest_)) {
            const std::string name = e.path().filename().string();
            if (name.size() >= f.landed.size() && name.ends_with(f.landed) && e.is_regular_file()) {
              ++found;
              EXPECT_EQ(ReadText(e.path()), Content(f));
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
    EXPECT_EQ(ReadText(dest_ / "lnk" / "through.txt"), "through\n");
  }

  fs::path root_, dest_;
};

TEST_F(HostileNames, EveryFormatKeepsEveryNameInsideTheFolder) {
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
    const Outcomes run = Extract(kind.file, kind.write(Entries(forms, kind.link)));
    // Damage is a failure of the run; names written inside with a warning are not.
    EXPECT_EQ(run.exitCode, kind.nul || kind.link ? 1 : 0) << run.err;
    ExpectOutcomes(run, forms);
    if (kind.link) ExpectLinkRefused(run);
  }
}

// Links are made last, each where its target, resolved through what stands on
// disk, stays inside: one through a real folder is made wherever its entry
// comes, as GNU tar makes it; one leading outside, symbolic or hard, is named
// with that cause while the rest is extracted, even where its target exists.
TEST_F(HostileNames, LinksAreJudgedByWhatStandsAndRefusalsNamed) {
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
  for (const auto& [file, write] :
       std::vector<std::pair<const char*, std::function<std::string(const std::vector<hostile::Entry>&)>>>{
           {"l.tar", hostile::Tar}, {"l5.rar", hostile::Rar5}}) {
    SCOPED_TRACE(file);
    const Outcomes run = Extract(file, write(entries));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(fs::read_symlink(dest_ / "round"), "sub/../t.txt");
    EXPECT_EQ(ReadText(dest_ / "round"), "t\n");
    EXPECT_EQ(fs::hard_link_count(dest_ / "hard-in"), 2u);
    for (const char* refused : {"sym-out", "hard-out"}) {
      EXPECT_NE(run.err.find("'"s + refused + "': A link leading outside the destination"), std::string::npos)
          << run.err;
      EXPECT_FALSE(fs::exists(fs::symlink_status(dest_ / refused)));
    }
    for (const char* untrue : {"File not found", "destionation", "Buffer overrun"})
      EXPECT_EQ(run.err.find(untrue), std::string::npos) << run.err;
    EXPECT_EQ(fs::hard_link_count(victim), 1u);
    EXPECT_EQ(ReadText(victim), "mine\n");
  }
}

// A CHM names its objects in directory chunks without checksums: the long name
// of a real help file is replaced by each form, padded to the same length.
TEST_F(HostileNames, ChmObjectNames) {
  const std::string chm = ReadText(kSource / "platform/chm/tests/fixtures/small.chm");
  const std::string original = "/long_name_" + std::string(136, '0') + ".html";
  ASSERT_NE(chm.find(original), std::string::npos);
  std::vector<Form> forms(std::begin(kNulForms), std::end(kNulForms));
  for (const Form& f : kPlainForms)
    if (f.outcome != Outcome::Inside && f.name.find(':') == std::string::npos) forms.push_back(f);
  for (Form f : forms) {
    // The filler goes before the last part, which the checks look for.
    const size_t cut = f.name.find_last_of("/\\") + 1;
    const std::string filler(original.size() - 1 - f.name.size(), 'x');
    f.name.insert(cut, filler);
    if (f.outcome != Outcome::Overlong && f.outcome != Outcome::Damaged && f.landed != "d4")
      f.landed.insert(f.landed.find_last_of('/') + 1, filler);
    if (f.landed == "d4") continue;  // "d4/..": a padded folder part no longer drops
    SCOPED_TRACE(Shown(f.name));
    const std::string bytes = hostile::ChmRenamed(chm, original, "/" + f.name);
    const Outcomes run = Extract("h.chm", bytes);
    EXPECT_EQ(run.exitCode, f.outcome == Outcome::Damaged ? 1 : 0) << run.err;
    if (f.outcome == Outcome::Overlong) continue;  // its content is the help file's own
    if (f.outcome == Outcome::Damaged) {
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
    EXPECT_EQ(ReadText(dest_ / "gz.txt"), "gz\n");
  }
}

}  // namespace
