// Where the bench's tests find archive-bench and the trees they read: one
// definition for the runner, whose files compile in batches.
#pragma once

#include <filesystem>
#include <string>

#include "TestPaths.h"

inline const std::string kBench = (std::filesystem::path(BRONTAL_BIN_DIR) / "archive-bench").string();
inline const std::filesystem::path kSource = BRONTAL_SOURCE_ROOT;
inline const std::filesystem::path kOutside = BRONTAL_OUTSIDE_FIXTURES;
inline const std::filesystem::path kFixtures = std::filesystem::path(BRONTAL_SOURCE_ROOT) / "bench/tests/fixtures";
