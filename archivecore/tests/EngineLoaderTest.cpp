/*
 * Tests EngineLoader, which loads the engine from a shared library at an explicit path and holds
 * one reference to its engine object. StartLoading begins a load ahead of time, and a later Load
 * of the same path takes it over with the same result, success or failure.
 */
#include <gtest/gtest.h>

#include "EngineLoader.h"
#include "TestPaths.h"

TEST(EngineLoader, LoadsTheRealEngineAndHoldsOneReference) {
  EngineLoader loader;
  ASSERT_TRUE(loader.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so"))
      << loader.error();
  ASSERT_NE(loader.engine(), nullptr);
  // AddRef returning 2 shows the loader holds exactly one reference; Release brings it back to 1.
  EXPECT_EQ(loader.engine()->AddRef(), 2u);
  EXPECT_EQ(loader.engine()->Release(), 1u);
  EXPECT_EQ(loader.engine()->Reserved(), -1);
  loader.Unload();
  EXPECT_EQ(loader.engine(), nullptr);
}

TEST(EngineLoader, ALoadingBegunEarlyGivesTheEngine) {
  const std::string path = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";
  EngineLoader::StartLoading(path);
  EngineLoader::StartLoading(path);  // one at a time: nothing more
  EngineLoader loader;
  ASSERT_TRUE(loader.Load(path)) << loader.error();
  EXPECT_EQ(loader.engine()->AddRef(), 2u);
  EXPECT_EQ(loader.engine()->Release(), 1u);
}

TEST(EngineLoader, FailsCleanly) {
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {"/nonexistent/libBrontalExplorerEngine.so", ""},
      {"libBrontalExplorerEngine.so", "not explicit"},
      {std::string(TEST_LIB_DIR) + "/libtest_engine_noexport.so", "no InstantiateBrontal"},
      {std::string(TEST_LIB_DIR) + "/libtest_engine_failing.so", "0x8007000E"},
  };
  for (const auto& c : cases) {
    EngineLoader loader;
    EXPECT_FALSE(loader.Load(c.path)) << c.path;
    EXPECT_EQ(loader.engine(), nullptr);
    EXPECT_FALSE(loader.error().empty());
    EXPECT_NE(loader.error().find(c.why), std::string::npos) << loader.error();
  }
  // Begun early, a loading fails as it fails at once.
  for (const auto& c : cases) {
    // Starting the failing load early must leave Load reporting the same error as a direct
    // failure.
    EngineLoader::StartLoading(c.path);
    EngineLoader loader;
    EXPECT_FALSE(loader.Load(c.path)) << c.path;
    EXPECT_EQ(loader.engine(), nullptr);
    EXPECT_FALSE(loader.error().empty());
    EXPECT_NE(loader.error().find(c.why), std::string::npos) << loader.error();
  }
}
