// File helpers several ZIP adapter test files share: one batch compiles them
// together, so each is defined once here rather than in every file.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestPaths.h"

inline const std::filesystem::path kZipkitFixtures =
    std::filesystem::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures";

// Whole buffers, not a character at a time: test code is unoptimised.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}
