// The built BrontalInstaller as outside tools see it: a program with a ZIP
// archive behind it that unzip lists, its programs marked executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ProgramLauncher.h"

namespace {

std::string RunOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

}  // namespace

TEST(InstallerFile, IsTheSetupProgramWithThePayloadBehindIt) {
  std::ifstream installer(SETUP_INSTALLER, std::ios::binary);
  char magic[4] = {};
  installer.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "\x7f" "ELF");

  if (shell::FindProgramInPath("unzip").empty() || shell::FindProgramInPath("zipinfo").empty())
    GTEST_SKIP() << "unzip or zipinfo missing (unzip)";
  const std::string listing = RunOutput("unzip -l '" SETUP_INSTALLER "' 2>/dev/null");
  for (const char* name : {"BrontalExplorer", "BrontalExplorerWizard", "BrontalSearchZips",
                           "BrontalInPlace", "libBrontalExplorerEngine.so", "BrontalInPlaceCntxMenu",
                           "libUnLha32Dll.so", "libUnRar32Dll.so", "BrontalExplorerLicense.txt",
                           "BrontalExplorerTipsAndHintsFile.txt", "BrontalInPlaceCntxMenu.txt",
                           "brontal-explorer.svg"})
    EXPECT_NE(listing.find(" " + std::string(name) + "\n"), std::string::npos) << name << "\n" << listing;
  const std::string details = RunOutput("zipinfo '" SETUP_INSTALLER "' 2>/dev/null");
  for (const char* program : {"BrontalExplorer", "BrontalExplorerWizard", "BrontalSearchZips",
                              "BrontalInPlace", "BrontalInPlaceCntxMenu"}) {
    const size_t line = details.find(" " + std::string(program) + "\n");
    ASSERT_NE(line, std::string::npos) << program;
    const size_t start = details.rfind('\n', line) + 1;
    EXPECT_EQ(details.substr(start, 10), "-rwxr-xr-x") << details.substr(start, line - start);
  }
  const size_t marker = details.find(" BrontalInPlaceCntxMenu.txt\n");
  ASSERT_NE(marker, std::string::npos);
  const size_t start = details.rfind('\n', marker) + 1;
  EXPECT_NE(details.substr(start, marker - start).find(" stor "), std::string::npos) << "stored, not deflated";
}
