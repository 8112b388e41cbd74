// File helpers several zipkit test files share: one batch compiles them
// together, so each is defined once here rather than in every file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestPaths.h"

inline const std::filesystem::path kZipkitFolder = std::filesystem::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit";
inline const std::string kZipkitFixtures = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/";

// Another run of these tests may share the temporary folder: a name of this process's own.
inline std::filesystem::path ScratchPath(const std::string& name) {
  return std::filesystem::path(testing::TempDir()) / (std::to_string(::getpid()) + "-" + name);
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}
