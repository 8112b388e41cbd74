#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TempFolderPattern.h"
#include "TestPaths.h"

extern char** environ;

// Many explorers started at once on a fresh profile, each opening the same AES
// archive: every one of them must recognise it (no start-up state, hive value
// or engine load may make a valid archive look invalid).
TEST(StartUp, ManyFreshStartsAtOnceAllOpenTheSameAesArchive) {
  std::string hive = TempFolderPattern("brontal-hive");
  ASSERT_NE(::mkdtemp(hive.data()), nullptr);
  const std::string probe = std::string(TEST_LIB_DIR) + "/explorer_open_probe";
  const std::string engine = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";
  const std::string archive = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/aes256.zip";
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("BRONTAL_HIVE_DIR=", 0) != 0) env.emplace_back(*e);
  env.push_back(std::string("BRONTAL_HIVE_DIR=") + hive);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  for (int round = 0; round < 2; ++round) {  // the first on an empty profile, then on a written one
    std::vector<pid_t> children;
    for (int i = 0; i < 16; ++i) {
      char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(engine.c_str()),
                      const_cast<char*>(archive.c_str()), nullptr};
      pid_t pid = 0;
      ASSERT_EQ(::posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << ": a start did not open the archive (status " << status << ")";
    }
  }
  std::system((std::string("rm -rf '") + hive + "'").c_str());
}
