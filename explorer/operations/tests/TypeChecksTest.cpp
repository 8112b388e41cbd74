// The explorer asks the capability record what a type can do; type codes are
// compared only where the back end is chosen and where bytes differ by format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Files allowed to compare type codes, each with its reason.
const std::set<std::string> kAllowed = {
    // The dispatcher: ZIP and JAR go to the zip adapter, every other type to the engine.
    "archivecore/ArchiveOperationDispatcher.h",
    "archivecore/ArchiveOperationDispatcher.cpp",
};

const std::regex& TypeComparison() {
  static const std::regex pattern(
      R"((==|!=)\s*ARCHIVE_(?!NONE\b)[A-Z]+\b|\bARCHIVE_(?!NONE\b)[A-Z]+\s*(==|!=)|case\s+ARCHIVE_[A-Z]+|IsZipAdapterType\s*\()");
  return pattern;
}

TEST(TypeChecks, ExplorerComparesNoTypeCodesOutsideTheDispatcher) {
  const fs::path root = BRONTAL_SOURCE_ROOT;
  const std::regex& comparison = TypeComparison();
  size_t scanned = 0;
  std::vector<std::string> offenders;
  for (const auto& entry : [&] {
         std::vector<fs::directory_entry> files;
         for (const char* room : {"explorer", "archivecore"})
           for (const auto& found : fs::recursive_directory_iterator(root / room)) files.push_back(found);
         return files;
       }()) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    const std::string relative = fs::relative(path, root).generic_string();
    if (relative.find("/tests/") != std::string::npos || kAllowed.count(relative) != 0) continue;
    ++scanned;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      if (std::regex_search(line, comparison)) offenders.push_back(relative + ":" + std::to_string(number) + ": " + line);
  }
  EXPECT_GT(scanned, 20u) << "the explorer sources were not found";
  std::ostringstream list;
  for (const auto& offender : offenders) list << offender << "\n";
  EXPECT_TRUE(offenders.empty()) << "ask ArchiveCapabilitiesOf instead:\n" << list.str();
}

// The scan itself finds what it must and passes what it must.
TEST(TypeChecks, PatternCatchesComparisonsOnly) {
  const std::regex& comparison = TypeComparison();
  for (const char* hit : {"if (type == ARCHIVE_GZ)", "ARCHIVE_TAR != t", "case ARCHIVE_ZIP:", "IsZipAdapterType(t)"})
    EXPECT_TRUE(std::regex_search(std::string(hit), comparison)) << hit;
  for (const char* pass : {"type_ = ARCHIVE_NONE;", "if (t == ARCHIVE_NONE)", "case ID_ARCHIVE_INFO:",
                           "{ARCHIVE_ZIP, \".zip\"}"})
    EXPECT_FALSE(std::regex_search(std::string(pass), comparison)) << pass;
}

}  // namespace
