// Each entry keeps one name from the listing to every command that takes it,
// and links name their targets as those are extracted: checked against GNU tar
// and unzip on archives they made or read (bench/tests/fixtures/make-name-fixtures.sh).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

std::string PipeText(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// archive-bench, as a user runs it; the locale says nothing of the names.
int RunBenchQuietly(const std::string& args) {
  return std::system(("LC_ALL=C.UTF-8 " + kBench + " " + args + " >/dev/null").c_str());
}

std::string QuotedPath(const fs::path& path) { return "'" + path.string() + "'"; }

// Every regular file below `root`, by its path, with its content.
std::map<std::string, std::string> TreeContents(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && !e.is_symlink()) files[fs::relative(e.path(), root).string()] = WholeFile(e.path());
  return files;
}

// The first column of archive-bench's listing.
std::vector<std::string> Listed(const fs::path& archive) {
  std::vector<std::string> names;
  const std::string out = PipeText("LC_ALL=C.UTF-8 " + kBench + " list " + QuotedPath(archive));
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    names.push_back(line.substr(0, line.find('\t')));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return names;
}

// Member names as GNU tar lists them, one per line.
std::string TarNames(const fs::path& archive) { return PipeText("LC_ALL=C.UTF-8 tar tf " + QuotedPath(archive)); }

class IdentityScratch {
 public:
  IdentityScratch() {
    char pattern[] = "/tmp/name-identity-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~IdentityScratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

// "café.txt" in UTF-8 and in Latin-1: GNU tar writes two files. The Latin-1
// one is listed and written as GNU tar lists it ("caf\351.txt"), and every
// road takes only the member it names.
TEST(NameIdentity, TwoMembersOfOneReadingStayApartOnEveryRoad) {
  IdentityScratch scratch;
  const fs::path fixture = kFixtures / "latin1-twins.tar";
  const std::string utf8 = "caf\xc3\xa9.txt", latin1 = "caf\\351.txt";
  ASSERT_EQ(TarNames(fixture), "./\n./" + utf8 + "\n./" + latin1 + "\n./latin1-link\n");
  EXPECT_EQ(Listed(fixture), (std::vector<std::string>{"./", "./" + utf8, "./" + latin1, "./latin1-link"}));

  // GNU tar's files and ours: the same contents, the link at the Latin-1 one.
  const fs::path theirs = scratch.path() / "theirs", ours = scratch.path() / "ours";
  fs::create_directories(theirs);
  ASSERT_EQ(std::system(("tar xf " + QuotedPath(fixture) + " -C " + QuotedPath(theirs)).c_str()), 0);
  ASSERT_EQ(RunBenchQuietly("extract --overwrite all " + QuotedPath(fixture) + " " + QuotedPath(ours)), 0);
  const auto contents = TreeContents(ours);
  EXPECT_EQ(contents, (std::map<std::string, std::string>{{utf8, "utf8\n"}, {latin1, "latin1\n"}}));
  EXPECT_EQ(fs::read_symlink(ours / "latin1-link"), latin1);
  EXPECT_EQ(WholeFile(ours / "latin1-link"), "latin1\n");
  EXPECT_EQ(WholeFile(theirs / "latin1-link"), "latin1\n");
  EXPECT_EQ(WholeFile(theirs / "caf\xe9.txt"), "latin1\n");

  // A delete by either name takes that member alone.
  const fs::path archive = scratch.path() / "w.tar";
  for (const auto& [name, left] : std::vector<std::pair<std::string, std::string>>{
           {utf8, "./\n./" + latin1 + "\n./latin1-link\n"}, {"./" + latin1, "./\n./" + utf8 + "\n./latin1-link\n"}}) {
    SCOPED_TRACE(name);
    fs::copy_file(fixture, archive, fs::copy_options::overwrite_existing);
    EXPECT_EQ(RunBenchQuietly("delete " + QuotedPath(archive) + " '" + name + "'"), 0);
    EXPECT_EQ(TarNames(archive), left);
  }

  // An add of "café.txt" replaces the member stored under those bytes only.
  fs::copy_file(fixture, archive, fs::copy_options::overwrite_existing);
  const fs::path in = scratch.path() / "in";
  fs::create_directories(in);
  std::ofstream(in / utf8) << "new\n";
  ASSERT_EQ(std::system(("cd " + QuotedPath(in) + " && " + kBench + " add " + QuotedPath(archive) + " '" + utf8 + "' >/dev/null").c_str()), 0);
  EXPECT_EQ(TarNames(archive), "./\n./" + latin1 + "\n./latin1-link\n" + utf8 + "\n");
  EXPECT_EQ(PipeText("tar xOf " + QuotedPath(archive) + " $(printf './caf\\351.txt')"), "latin1\n");
  EXPECT_EQ(PipeText("tar xOf " + QuotedPath(archive) + " '" + utf8 + "'"), "new\n");
}

// Beside those twins a member literally named "caf\351.txt" (ASCII): once a
// name is shown escaped, every backslash is shown doubled, so the three stay
// three on every road, and a name typed as shown takes that member alone.
TEST(NameIdentity, AnEscapedNameNeverMeetsALiteralOne) {
  IdentityScratch scratch;
  const fs::path src = scratch.path() / "src";
  fs::create_directories(src);
  const std::string utf8 = "caf\xc3\xa9.txt", latin1 = "caf\xe9.txt", literal = "caf\\351.txt";
  std::ofstream(src / utf8) << "utf8";
  std::ofstream(src / latin1) << "latin1";
  std::ofstream(src / literal) << "literal";
  std::ofstream(src / "plain.txt") << "plain";
  const fs::path made = scratch.path() / "n1.tar";
  // GNU tar would read "\351" in a name it is given as an escape.
  ASSERT_EQ(std::system(("cd " + QuotedPath(src) + " && tar --no-unquote -cf " + QuotedPath(made) + " " + QuotedPath(fs::path(literal)) +
                         " " + QuotedPath(fs::path(latin1)) + " " + QuotedPath(fs::path(utf8)) + " plain.txt").c_str()),
            0);
  // Shown: the Latin-1 bytes escaped, the literal backslash doubled.
  const std::string shownLatin1 = "caf\\351.txt", shownLiteral = "caf\\\\351.txt";
  EXPECT_EQ(Listed(made), (std::vector<std::string>{shownLiteral, shownLatin1, utf8, "plain.txt"}));

  const fs::path out = scratch.path() / "out";
  ASSERT_EQ(RunBenchQuietly("extract --overwrite all " + QuotedPath(made) + " " + QuotedPath(out)), 0);
  EXPECT_EQ(TreeContents(out), (std::map<std::string, std::string>{
                               {shownLiteral, "literal"}, {shownLatin1, "latin1"}, {utf8, "utf8"}, {"plain.txt", "plain"}}));

  const fs::path archive = scratch.path() / "w.tar";
  // Each shown name, typed, takes its own member alone: from a delete and an extraction.
  const struct {
    std::string typed;
    std::string stored;  // the member it names, as GNU tar writes it back
    std::string data;
  } rows[] = {{shownLiteral, literal, "literal"}, {shownLatin1, latin1, "latin1"}, {utf8, utf8, "utf8"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    fs::copy_file(made, archive, fs::copy_options::overwrite_existing);
    EXPECT_EQ(RunBenchQuietly("delete " + QuotedPath(archive) + " " + QuotedPath(fs::path(row.typed))), 0);
    std::string left = PipeText("LC_ALL=C.UTF-8 tar --quoting-style=literal -tf " + QuotedPath(archive));
    EXPECT_EQ(left.find(row.stored + "\n"), std::string::npos) << left;
    EXPECT_NE(left.find("plain.txt"), std::string::npos) << left;
    size_t lines = 0;
    for (const char c : left) lines += c == '\n';
    EXPECT_EQ(lines, 3u) << left;

    const fs::path one = scratch.path() / "one";
    fs::remove_all(one);
    ASSERT_EQ(RunBenchQuietly("extract " + QuotedPath(made) + " " + QuotedPath(one) + " " + QuotedPath(fs::path(row.typed))), 0);
    EXPECT_EQ(TreeContents(one), (std::map<std::string, std::string>{{row.typed, row.data}}));
  }

  // An add of a file named like one member replaces that member alone.
  const fs::path in = scratch.path() / "in";
  fs::create_directories(in);
  for (const auto& row : rows) {
    if (row.stored == latin1) continue;  // no file of the suite's is named in Latin-1
    SCOPED_TRACE("add " + row.stored);
    fs::copy_file(made, archive, fs::copy_options::overwrite_existing);
    std::ofstream(in / row.stored) << "new";
    ASSERT_EQ(std::system(("cd " + QuotedPath(in) + " && " + kBench + " add " + QuotedPath(archive) + " " +
                           QuotedPath(fs::path(row.stored)) + " >/dev/null").c_str()),
              0);
    const fs::path after = scratch.path() / "after";
    fs::remove_all(after);
    ASSERT_EQ(RunBenchQuietly("extract " + QuotedPath(archive) + " " + QuotedPath(after)), 0);
    std::map<std::string, std::string> want{
        {shownLiteral, "literal"}, {shownLatin1, "latin1"}, {utf8, "utf8"}, {"plain.txt", "plain"}};
    want[row.typed] = "new";
    EXPECT_EQ(TreeContents(after), want);
    fs::remove(in / row.stored);
  }
}

// Symbolic and hard links to Latin-1 names, in the archive's folder and below
// it: each reads what GNU tar's extraction of the same link reads.
TEST(NameIdentity, LinkTargetsNameTheirEntriesAsExtracted) {
  IdentityScratch scratch;
  const fs::path fixture = kFixtures / "latin1-links.tar";
  const fs::path theirs = scratch.path() / "theirs", ours = scratch.path() / "ours";
  fs::create_directories(theirs);
  ASSERT_EQ(std::system(("tar xf " + QuotedPath(fixture) + " -C " + QuotedPath(theirs)).c_str()), 0);
  ASSERT_EQ(RunBenchQuietly("extract " + QuotedPath(fixture) + " " + QuotedPath(ours)), 0);
  const struct {
    const char* theirs;
    const char* ours;
  } links[] = {
      {"sym", "sym"},
      {"hard", "hard"},
      {"down", "down"},
      {"d\xe9j\xe0/up", "d\xc3\xa9j\xc3\xa0/up"},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.ours);
    ASSERT_TRUE(fs::exists(theirs / link.theirs));
    EXPECT_TRUE(fs::exists(ours / link.ours));
    EXPECT_EQ(WholeFile(ours / link.ours), WholeFile(theirs / link.theirs));
  }
  EXPECT_EQ(fs::read_symlink(ours / "sym"), "caf\xc3\xa9.txt");
  struct stat hard{}, file{};
  ASSERT_EQ(stat((ours / "hard").c_str(), &hard), 0);
  ASSERT_EQ(stat((ours / "caf\xc3\xa9.txt").c_str(), &file), 0);
  EXPECT_EQ(hard.st_ino, file.st_ino);
}

// In a TAR of EUC-JP names, 表 (C9 BD) is read as its siblings are, not as the
// UTF-8 "ɽ" those bytes also spell; a delete by that name takes it.
TEST(NameIdentity, AnArchivesEncodingReadsANameUtf8ReadsOnlyAsUnlikelyLetters) {
  IdentityScratch scratch;
  const fs::path fixture = kFixtures / "eucjp.tar";
  const std::string list = "\xe4\xb8\x80\xe8\xa6\xa7\xe8\xa1\xa8.txt", japan = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt",
                    table = "\xe8\xa1\xa8.txt";
  EXPECT_EQ(Listed(fixture), (std::vector<std::string>{"./", "./" + list, "./" + japan, "./" + table}));
  ASSERT_EQ(RunBenchQuietly("extract " + QuotedPath(fixture) + " " + QuotedPath(scratch.path() / "out")), 0);
  std::vector<std::string> files;
  for (const auto& [name, content] : TreeContents(scratch.path() / "out")) files.push_back(name);
  EXPECT_EQ(files, (std::vector<std::string>{list, japan, table}));

  const fs::path archive = scratch.path() / "w.tar";
  fs::copy_file(fixture, archive);
  EXPECT_EQ(RunBenchQuietly("delete " + QuotedPath(archive) + " './" + table + "'"), 0);
  // GNU tar shows the bytes it cannot print as octal escapes.
  EXPECT_EQ(PipeText("LC_ALL=C tar tf " + QuotedPath(archive)),
            "./\n./\\260\\354\\315\\367\\311\\275.txt\n./\\306\\374\\313\\334\\270\\354.txt\n");
}

// A ZIP from a Unix host holding "back/slash.txt" and "back\slash.txt": a name
// given without wildcards takes its own entry alone, for a delete, an
// extraction, and an extraction of the rows chosen in the window (the engine
// gets their names as listed); a DOS specification with wildcards still
// reads "\" as a separator.
TEST(NameIdentity, AZipNameWithABackslashTakesOnlyItsOwnEntry) {
  IdentityScratch scratch;
  const fs::path fixture = kFixtures / "backslash.zip";
  ASSERT_EQ(PipeText("unzip -Z1 " + QuotedPath(fixture)), "back/slash.txt\nback\\slash.txt\nback/other.txt\n");
  const fs::path archive = scratch.path() / "w.zip";
  const struct {
    const char* spec;
    const char* left;  // as unzip lists it
  } deletes[] = {
      {"back\\slash.txt", "back/slash.txt\nback/other.txt\n"},
      {"back/slash.txt", "back\\slash.txt\nback/other.txt\n"},
      {"back\\*.txt", ""},
  };
  for (const auto& d : deletes) {
    SCOPED_TRACE(d.spec);
    fs::copy_file(fixture, archive, fs::copy_options::overwrite_existing);
    EXPECT_EQ(RunBenchQuietly("delete " + QuotedPath(archive) + " '" + d.spec + "'"), 0);
    const std::string left = PipeText("unzip -Z1 " + QuotedPath(archive) + " 2>/dev/null");
    if (*d.left != '\0') EXPECT_EQ(left, d.left);
    else EXPECT_EQ(left.find("back"), std::string::npos) << left;
  }
  for (const std::string name : {"back\\slash.txt", "back/slash.txt"}) {
    SCOPED_TRACE(name);
    const fs::path out = scratch.path() / "out";
    fs::remove_all(out);
    EXPECT_EQ(RunBenchQuietly("extract " + QuotedPath(fixture) + " " + QuotedPath(out) + " '" + name + "'"), 0);
    EXPECT_EQ(TreeContents(out), (std::map<std::string, std::string>{{name, name}}));
  }
}
