// A delete or an extraction takes only the entries its names or patterns name,
// as the listing shows them: a "/" of a pattern never stands for a "\" that a
// Unix host's name holds (one name, as unzip, Python, GNU tar and lhasa list it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(DeleteNames, APatternsSlashNeverTakesAUnixNamesBackslash) {
  const fs::path folder = fs::temp_directory_path() / ("delete-names-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string made = (folder / "both.zip").string();
  // Python writes every name as from a Unix host.
  ASSERT_EQ(std::system(("python3 -c 'import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                         "  for n in (\"back/slash.txt\", \"back\\\\slash.txt\", \"back/other.txt\"): z.writestr(n, n)\n' " +
                         made)
                            .c_str()),
            0);
  ASSERT_EQ(CommandOutput("unzip -Z1 " + made), "back/slash.txt\nback\\slash.txt\nback/other.txt\n");
  const struct {
    std::vector<std::string> args;
    const char* left;  // as unzip lists what is left
  } cases[] = {
      {{"back/slash.txt"}, "back\\slash.txt\nback/other.txt\n"},
      {{"back/*"}, "back\\slash.txt\n"},
      {{"--exact", "back/slash.txt"}, "back\\slash.txt\nback/other.txt\n"},
      {{"--exact", "back\\slash.txt"}, "back/slash.txt\nback/other.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const std::string archive = (folder / "x.zip").string();
    fs::copy_file(made, archive, fs::copy_options::overwrite_existing);
    std::string command = kBench + " delete";
    if (c.args.size() > 1) command += " " + c.args[0];
    command += " " + archive + " '" + c.args.back() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(CommandOutput("unzip -Z1 " + archive), c.left);
  }
  fs::remove_all(folder);
}

// GNU tar and lha write "back\slash.txt" as one name beside the folder "back".
TEST(DeleteNames, TarAndLhaTakeOnlyTheEntryNamed) {
  const fs::path folder = fs::temp_directory_path() / ("delete-names-tl-" + std::to_string(getpid()));
  const fs::path in = folder / "in";
  fs::create_directories(in / "back");
  for (const char* name : {"back/slash.txt", "back\\slash.txt", "back/other.txt"})
    std::ofstream(in / name) << name;
  const struct {
    const char* archive;
    const char* make;  // run in "in"
    const char* lister;
  } kinds[] = {
      {"both.tar", "tar cf", "tar tf"},
      // Level 2 headers, as lha writes on Unix by default.
      {"both.lzh", "lha aq", "lhasa l"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.archive);
    const std::string made = (folder / kind.archive).string();
    ASSERT_EQ(std::system(("cd '" + in.string() + "' && " + kind.make + " '" + made +
                           "' back/slash.txt 'back\\slash.txt' back/other.txt")
                              .c_str()),
              0);
    // What is left, as the other tool lists it (GNU tar writes a "\" doubled).
    const auto left = [&](const std::string& archive) {
      std::string names;
      std::istringstream lines(CommandOutput(std::string(kind.lister) + " '" + archive + "'"));
      for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("back");
        if (at != std::string::npos) names += line.substr(at) + ' ';
      }
      return names;
    };
    const std::string slash = std::string(kind.lister) == "tar tf" ? "back\\\\slash.txt " : "back\\slash.txt ";
    ASSERT_EQ(left(made), "back/slash.txt " + slash + "back/other.txt ");
    const struct {
      const char* name;
      std::string left;
    } deletes[] = {
        {"back/slash.txt", slash + "back/other.txt "},
        {"back/*", slash},
        {"back\\slash.txt", "back/slash.txt back/other.txt "},
    };
    for (const auto& d : deletes) {
      SCOPED_TRACE(d.name);
      const std::string archive = (folder / ("x" + fs::path(kind.archive).extension().string())).string();
      fs::copy_file(made, archive, fs::copy_options::overwrite_existing);
      EXPECT_EQ(std::system((kBench + " delete '" + archive + "' '" + d.name + "'").c_str()), 0);
      EXPECT_EQ(left(archive), d.left);
    }
    // Adding the Unix name back beside "back/slash.txt" replaces neither.
    {
      const std::string archive = (folder / ("x" + fs::path(kind.archive).extension().string())).string();
      ASSERT_EQ(std::system(("cd '" + in.string() + "' && " + kBench + " add '" + archive +
                             "' 'back\\slash.txt' >/dev/null")
                                .c_str()),
                0);
      EXPECT_EQ(left(archive), "back/slash.txt back/other.txt " + slash);
      const fs::path out = folder / "out";
      fs::remove_all(out);
      EXPECT_EQ(std::system((kBench + " extract '" + archive + "' '" + out.string() + "' >/dev/null").c_str()), 0);
      EXPECT_EQ(WholeFile(out / "back" / "slash.txt"), "back/slash.txt");
    }
    // An extraction of one named entry makes that entry alone.
    for (const char* name : {"back/slash.txt", "back\\slash.txt"}) {
      SCOPED_TRACE(name);
      const fs::path out = folder / "out";
      fs::remove_all(out);
      EXPECT_EQ(std::system((kBench + " extract '" + made + "' '" + out.string() + "' '" + name + "' >/dev/null").c_str()), 0);
      std::vector<std::string> files;
      for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), out).string());
      EXPECT_EQ(files, std::vector<std::string>{name});
    }
  }
  fs::remove_all(folder);
}

}  // namespace
