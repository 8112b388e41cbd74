// Replays the decoder fuzz seeds and every crash input kept in the corpus, whole
// and cut short, so the normal build covers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzEntries.h"

namespace fs = std::filesystem;

TEST(FuzzReplay, DecoderInputs) {
  const fs::path corpus = fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/fuzz/corpus/FuzzZipDecoders";
  int inputs = 0;
  for (const auto& file : fs::directory_iterator(corpus)) {
    SCOPED_TRACE(file.path().filename().string());
    std::ifstream in(file.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    FuzzZipDecodersOnce(bytes.data(), bytes.size());
    for (size_t cut = 3; cut < bytes.size(); cut += bytes.size() / 7 + 1)
      FuzzZipDecodersOnce(bytes.data(), cut);
    // Every method's decoder on the same bytes: wrong data for all but one.
    for (uint8_t selector = 0; selector < 14 && bytes.size() > 3; ++selector) {
      bytes[0] = selector;
      FuzzZipDecodersOnce(bytes.data(), bytes.size());
    }
    ++inputs;
  }
  EXPECT_GE(inputs, 6);
}
