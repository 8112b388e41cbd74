// LHA-specific pieces of the handler tests; the shared ones (temporary folder,
// recording host, file reading) come from engine/testing/HandlerTestSupport.h.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FormatHandler.h"
#include "testing/HandlerTestSupport.h"
#include "TestPaths.h"

namespace lha_test {

namespace fs = std::filesystem;
using handler_test::RecordingHost;
using handler_test::TempDir;

// The handler over the library in the build's common bin folder.
std::unique_ptr<IFormatHandler> MakeHandler();

void WriteFile(const fs::path& path, const std::string& bytes);
// A committed fixture of this folder's fixtures/.
inline fs::path Fixture(const std::string& name) {
  return fs::path(BRONTAL_SOURCE_ROOT) / "engine/lha/tests/fixtures" / name;
}
std::string RandomBytes(size_t size, unsigned seed);

// Runs a program with arguments (no shell); its exit status, -1 when it cannot run.
int RunProgram(const std::vector<std::string>& args);
bool HaveProgram(const std::string& name);

}  // namespace lha_test
