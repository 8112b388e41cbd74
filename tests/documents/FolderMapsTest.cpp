// A folder's map (its README.md) names every file of the folder and of its
// subfolders that have no map of their own, so a reader who starts from the map
// finds every file. A source is named by its file name or its name without the
// extension (`ZipKit` for ZipKit.h and ZipKit.cpp), or by a prefix written with
// a star (`BrontalExplorerListView*.cpp`); a subfolder by its name and a slash.
// Tests, fuzz targets and fixtures are named as folders only.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "SourceTree.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kUnmappedFolders = {"tests", "fuzz", "fixtures", "corpus", ".git"};

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// `word` stands in `text` with no letter, digit or underscore either side.
bool NamesWord(const std::string& text, const std::string& word, const std::string& after = "") {
  for (size_t at = text.find(word + after); at != std::string::npos;
       at = text.find(word + after, at + 1)) {
    const bool openBefore = at == 0 || !IsWordChar(text[at - 1]);
    const size_t end = at + word.size();
    const bool openAfter = !after.empty() || end == text.size() || !IsWordChar(text[end]);
    if (openBefore && openAfter) return true;
  }
  return false;
}

std::vector<std::string> StarPrefixes(const std::string& text) {
  std::vector<std::string> prefixes;
  static const std::regex star(R"(([A-Za-z0-9_]+)\*)");
  for (std::sregex_iterator it(text.begin(), text.end(), star), end; it != end; ++it)
    prefixes.push_back((*it)[1]);
  return prefixes;
}

bool NamesFile(const std::string& map, const std::vector<std::string>& prefixes,
               const std::string& file) {
  const std::string stem = file.substr(0, file.find('.'));
  if (NamesWord(map, file) || NamesWord(map, stem)) return true;
  for (const auto& prefix : prefixes)
    if (stem.rfind(prefix, 0) == 0) return true;
  return false;
}

void CollectUnnamed(const fs::path& folder, const std::string& relative, const std::string& map,
                    const std::vector<std::string>& prefixes, std::vector<std::string>& unnamed) {
  std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), {});
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      if (!NamesWord(map, name, "/")) unnamed.push_back(relative + name + "/");
      if (kUnmappedFolders.count(name) == 0 && !fs::exists(entry.path() / "README.md"))
        CollectUnnamed(entry.path(), relative + name + "/", map, prefixes, unnamed);
    } else if (name != "README.md" && name != "CMakeLists.txt" &&
               !NamesFile(map, prefixes, name)) {
      unnamed.push_back(relative + name);
    }
  }
}

std::vector<fs::path> MapsOfTheTree() {
  std::vector<fs::path> maps;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (kUnmappedFolders.count(name) || name.rfind("build", 0) == 0 ||
                               fs::exists(it->path() / "CMakeCache.txt"))) {
      it.disable_recursion_pending();
      continue;
    }
    if (name == "README.md" && it->path().parent_path() != kRoot) maps.push_back(it->path());
  }
  return maps;
}

TEST(FolderMaps, EveryMapNamesEveryFileOfItsFolder) {
  const auto maps = MapsOfTheTree();
  ASSERT_FALSE(maps.empty());
  for (const auto& mapPath : maps) {
    const std::string map = WholeFile(mapPath);
    std::vector<std::string> unnamed;
    CollectUnnamed(mapPath.parent_path(), "", map, StarPrefixes(map), unnamed);
    std::string list;
    for (const auto& name : unnamed) list += "\n  " + name;
    EXPECT_TRUE(unnamed.empty()) << fs::relative(mapPath, kRoot).string()
                                 << " does not name:" << list;
  }
}

// The rooms a reader of docs/architecture.md is sent to without a map of their own.
TEST(FolderMaps, TheLargeRoomsHaveMaps) {
  for (const char* room : {"common", "explorer", "explorer/operations", "wizard", "setup",
                           "platform/zipkit", "platform/gziptarkit", "platform/rarlibrary"})
    EXPECT_TRUE(fs::exists(kRoot / room / "README.md")) << room;
}

}  // namespace
