// A delete takes only the entries its names or patterns name, as the listing
// shows them: a "/" of a pattern never stands for a "\" that a Unix host's
// name holds (one name, as unzip and Python list it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBench = (fs::path(BRONTAL_BIN_DIR) / "archive-bench").string();

std::string Output(const std::string& command) {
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
  ASSERT_EQ(Output("unzip -Z1 " + made), "back/slash.txt\nback\\slash.txt\nback/other.txt\n");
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
    EXPECT_EQ(Output("unzip -Z1 " + archive), c.left);
  }
  fs::remove_all(folder);
}

}  // namespace
