// The source tree these tests read, and how they read one of its files whole:
// one definition for the runner, whose files compile in batches.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestPaths.h"

inline const std::filesystem::path kRoot = BRONTAL_SOURCE_ROOT;

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
