// The fixture folder several ZIP adapter test files share: one batch compiles
// them together, so it is defined once here rather than in every file.
#pragma once

#include <filesystem>
#include <string>

#include "TestPaths.h"

inline const std::filesystem::path kZipkitFixtures =
    std::filesystem::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures";
