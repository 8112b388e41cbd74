// Replays the fuzz seeds and every crash input kept in the corpus through the
// fuzz entry points, so the normal build covers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "FuzzEntries.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// A missing folder gives an empty list. The extension is compared with its dot, as in ".chm", and
// an empty extension keeps every regular file.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension = {}) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
      files.push_back(entry.path());
  return files;
}

// The source root comes from a build-provided macro, so the test finds the corpus wherever it is
// built.
const fs::path kChm = fs::path(BRONTAL_SOURCE_ROOT) / "platform/chm";

TEST(FuzzReplay, ArchiveInputs) {
  auto files = FilesIn(kChm / "fuzz/corpus/FuzzChmArchive");
  for (const auto& f : FilesIn(kChm / "tests/fixtures", ".chm")) files.push_back(f);
  for (const auto& f : FilesIn(fs::path(BRONTAL_OUTSIDE_FIXTURES) / "chm-libmspack", ".chm"))
    files.push_back(f);
  // With no inputs found, the loop would pass without testing anything.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const auto bytes = WholeFileBytes(file);
    FuzzChmArchiveOnce(bytes.data(), bytes.size());
    // Every prefix length class: truncated headers, directories and sections.
    for (size_t cut : {size_t{0}, size_t{60}, size_t{100}, bytes.size() / 2, bytes.size() - 1})
      if (cut < bytes.size()) FuzzChmArchiveOnce(bytes.data(), cut);
  }
}

TEST(FuzzReplay, LzxInputs) {
  const auto files = FilesIn(kChm / "fuzz/corpus/FuzzLzx");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    auto bytes = WholeFileBytes(file);
    FuzzLzxOnce(bytes.data(), bytes.size());
    // The first three bytes survive halving when 6 or more were there, so the same window and
    // output size meet a truncated stream.
    bytes.resize(bytes.size() / 2);
    FuzzLzxOnce(bytes.data(), bytes.size());
  }
}

}  // namespace
