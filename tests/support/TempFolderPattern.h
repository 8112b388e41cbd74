// A mkdtemp/mkstemp pattern in the test run's temporary folder: $TMPDIR when
// set, so a run given its own folder leaves /tmp as it was.
#pragma once

#include <cstdlib>
#include <string>

inline std::string TempFolderPattern(const std::string& stem) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder == '/' ? folder : "/tmp") + "/" + stem + "-XXXXXX";
}
