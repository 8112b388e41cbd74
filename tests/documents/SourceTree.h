// The source tree these tests read: one definition for the runner, whose files
// compile in batches.
#pragma once

#include <filesystem>
#include <string>

#include "TestPaths.h"

inline const std::filesystem::path kRoot = BRONTAL_SOURCE_ROOT;
