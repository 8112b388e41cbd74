// What a TAR rewrite keeps. A delete of a file that later hard-link members
// name keeps its data: the first of those links takes it (a regular member
// from then on) and the others name that one, in every format GNU tar writes;
// the user asked to remove one name of the file, not the file. An add to a
// GNU archive keeps it GNU, with every name's bytes as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

std::string TarOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(TarRewrite, DeletingALinksTargetMovesItsDataToTheFirstLink) {
  const fs::path folder = fs::temp_directory_path() / ("tar-rewrite-links-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "src");
  const std::string data = "the bytes that two names share\n";
  std::ofstream(folder / "src/short.txt", std::ios::binary) << data;
  fs::create_hard_link(folder / "src/short.txt", folder / "src/hard.txt");
  fs::create_hard_link(folder / "src/short.txt", folder / "src/third.txt");
  std::ofstream(folder / "src/other.txt") << "another file\n";
  // A sparse member beside them, for GNU tar's sparse records.
  {
    std::ofstream sparse(folder / "src/sparse.bin", std::ios::binary);
    sparse.seekp(1 << 20);
    sparse << "end";
  }
  const struct {
    const char* name;
    const char* options;
  } formats[] = {{"gnu", "--format=gnu"}, {"pax", "--format=pax"},       {"ustar", "--format=ustar"},
                 {"v7", "--format=v7"},   {"oldgnu", "--format=oldgnu"}, {"sparse", "--format=gnu --sparse"}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    const fs::path archive = folder / (std::string(format.name) + ".tar");
    const std::string members = std::string(format.name) == "v7" ? "./short.txt ./hard.txt ./third.txt ./other.txt"
                                                                  : "./short.txt ./hard.txt ./third.txt ./other.txt ./sparse.bin";
    ASSERT_EQ(std::system(("cd '" + (folder / "src").string() + "' && tar -cf '" + archive.string() + "' " +
                           format.options + " " + members)
                              .c_str()),
              0);
    ASSERT_NE(TarOutput("tar -tvf '" + archive.string() + "'").find("./hard.txt link to ./short.txt"), std::string::npos);
    ASSERT_EQ(std::system((kBench + " delete '" + archive.string() + "' short.txt").c_str()), 0);

    // GNU tar and the suite both extract the other names with the bytes.
    const std::string listing = TarOutput("tar -tvf '" + archive.string() + "' 2>&1");
    EXPECT_EQ(listing.find("short.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("./third.txt link to ./hard.txt"), std::string::npos) << listing;
    const fs::path byTar = folder / (std::string(format.name) + "-tar");
    fs::create_directories(byTar);
    EXPECT_EQ(TarOutput("tar -xf '" + archive.string() + "' -C '" + byTar.string() + "' 2>&1"), "");
    const fs::path bySuite = folder / (std::string(format.name) + "-suite");
    EXPECT_EQ(std::system((kBench + " extract '" + archive.string() + "' '" + bySuite.string() + "'").c_str()), 0);
    for (const fs::path& out : {byTar, bySuite}) {
      SCOPED_TRACE(out.filename().string());
      EXPECT_EQ(WholeFile(out / "hard.txt"), data);
      EXPECT_EQ(WholeFile(out / "third.txt"), data);
      EXPECT_EQ(WholeFile(out / "other.txt"), "another file\n");
      EXPECT_FALSE(fs::exists(out / "short.txt"));
    }
    EXPECT_EQ(fs::hard_link_count(byTar / "hard.txt"), 2u) << "the links left still share one file";
  }
  fs::remove_all(folder);
}

TEST(TarRewrite, AnAddKeepsAGnuArchiveGnuAndItsNamesBytes) {
  const fs::path folder = fs::temp_directory_path() / ("tar-rewrite-gnu-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "src");
  // UTF-8 names, a Latin-1 one and one past the 100 bytes of a header's field.
  const std::string longName(120, 'l');
  for (const std::string& name : std::vector<std::string>{"caf\xc3\xa9.txt", "na\xefve.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt", longName})
    std::ofstream(folder / "src" / name) << name;
  const fs::path archive = folder / "gnu.tar";
  ASSERT_EQ(std::system(("cd '" + (folder / "src").string() + "' && tar -cf '" + archive.string() + "' --format=gnu .").c_str()), 0);
  const std::string before = TarOutput("tar -tf '" + archive.string() + "' | sort");
  std::ofstream(folder / "added.txt") << "added\n";
  ASSERT_EQ(std::system((kBench + " add '" + archive.string() + "' --path-mode name '" + (folder / "added.txt").string() + "'").c_str()), 0);

  EXPECT_EQ(TarOutput("tar -tvf '" + archive.string() + "' 2>&1 >/dev/null"), "") << "GNU tar has nothing to warn of";
  const std::string after = TarOutput("tar -tf '" + archive.string() + "' | sort");
  EXPECT_NE(after.find("added.txt"), std::string::npos) << after;
  std::string without = after;
  without.erase(without.find("added.txt\n"), std::string("added.txt\n").size());
  EXPECT_EQ(without, before) << "every other name keeps its bytes";
  // Every header of the archive is GNU tar's own ("ustar  " magic), none pax.
  const std::string bytes = WholeFile(archive);
  size_t headers = 0;
  for (size_t at = 0; at + 512 <= bytes.size();) {
    const std::string_view block(bytes.data() + at, 512);
    if (block.find_first_not_of('\0') == std::string_view::npos) break;
    ++headers;
    EXPECT_EQ(block.substr(257, 8), std::string_view("ustar  \0", 8)) << "header at " << at;
    EXPECT_NE(block[156], 'x') << "no pax record at " << at;
    const uint64_t size = std::stoull(std::string(block.substr(124, 12)), nullptr, 8);
    at += 512 + (size + 511) / 512 * 512;
  }
  EXPECT_GE(headers, 6u);
  fs::remove_all(folder);
}

}  // namespace
