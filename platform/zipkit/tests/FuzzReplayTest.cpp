// Replays the fuzz seeds and every crash input kept in the corpora, whole and
// cut short (and, for archives, with bytes changed), so the normal build covers
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "FuzzEntries.h"
#include "WholeFile.h"
#include "ZipTestFiles.h"

namespace fs = std::filesystem;

namespace {

// Regular files directly in `folder`, in the iterator's order. `extension` includes the dot, as
// ".zip", and an empty one takes every file.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension = {}) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
      files.push_back(entry.path());
  return files;
}

TEST(FuzzReplay, DecoderInputs) {
  int inputs = 0;
  for (const fs::path& file : FilesIn(kZipkitFolder / "fuzz/corpus/FuzzZipDecoders")) {
    SCOPED_TRACE(file.filename().string());
    std::vector<uint8_t> bytes = WholeFileBytes(file);
    FuzzZipDecodersOnce(bytes.data(), bytes.size());
    // Cuts start at byte 3, so the three header bytes stay whole, and take about seven steps: for
    // 100 bytes the step is 15, giving lengths 3, 18, and so on up to 93.
    for (size_t cut = 3; cut < bytes.size(); cut += bytes.size() / 7 + 1)
      FuzzZipDecodersOnce(bytes.data(), cut);
    // Every method's decoder on the same bytes: wrong data for all but one.
    for (uint8_t selector = 0; selector < 14 && bytes.size() > 3; ++selector) {
      // This runs after the cuts because it rewrites byte 0 of `bytes` in place; later selectors
      // see the earlier ones' writes only in that byte.
      bytes[0] = selector;
      FuzzZipDecodersOnce(bytes.data(), bytes.size());
    }
    ++inputs;
  }
  // At least six files, so an emptied corpus fails rather than passing with nothing replayed.
  EXPECT_GE(inputs, 6);
}

// A difference from libdeflate aborts the run.
TEST(FuzzReplay, SmallInflateInputs) {
  int inputs = 0;
  for (const fs::path& file : FilesIn(kZipkitFolder / "fuzz/corpus/FuzzSmallInflate")) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<uint8_t> bytes = WholeFileBytes(file);
    FuzzSmallInflateOnce(bytes.data(), bytes.size());
    for (size_t cut = 2; cut < bytes.size(); cut += bytes.size() / 7 + 1)
      FuzzSmallInflateOnce(bytes.data(), cut);
    // Flips start at byte 2, so the declared size in bytes 0-1 stays as stored and only the
    // Deflate data changes; XOR with 0x5A alters four bits of the byte.
    for (size_t at = 2; at < bytes.size(); at += bytes.size() / 11 + 1) {
      std::vector<uint8_t> changed = bytes;
      changed[at] ^= 0x5A;
      FuzzSmallInflateOnce(changed.data(), changed.size());
    }
    ++inputs;
  }
  EXPECT_GE(inputs, 20);
}

TEST(FuzzReplay, ArchiveInputs) {
  auto files = FilesIn(kZipkitFolder / "fuzz/corpus/FuzzZipArchive");
  // The fault fixtures join the corpus, so every damaged archive kept for the other tests is
  // replayed here too.
  for (const auto& f : FilesIn(kZipkitFolder / "tests/fixtures/faults", ".zip")) files.push_back(f);
  ASSERT_GE(files.size(), 15u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<uint8_t> bytes = WholeFileBytes(file);
    FuzzZipArchiveOnce(bytes.data(), bytes.size());
    // Cuts start at a single byte, and the flips below start at byte 0, so even the record
    // signatures get damaged.
    for (size_t cut = 1; cut < bytes.size(); cut += bytes.size() / 5 + 1)
      FuzzZipArchiveOnce(bytes.data(), cut);
    for (size_t at = 0; at < bytes.size(); at += bytes.size() / 9 + 1) {
      std::vector<uint8_t> changed = bytes;
      changed[at] ^= 0x5A;
      FuzzZipArchiveOnce(changed.data(), changed.size());
    }
  }
}

}  // namespace
