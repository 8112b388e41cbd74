/*
 * Checks ZipPathsInFlight as a count of paths: Touches holds for a path added, for any folder
 * above it and for anything below it, and compares whole components, so "d10" and "a/bb" stay
 * apart; each Add needs its own Remove, and removing a path never added leaves the set as it was.
 */
#include <gtest/gtest.h>

#include "ZipPathsInFlight.h"

TEST(ZipPathsInFlight, MeetsTheSamePathTheFoldersAboveAndWhatLiesBelow) {
  ZipPathsInFlight paths;
  paths.Add("a/b/c.txt");
  paths.Add("a/b/c.txt");  // the same path twice: one removal leaves it in flight
  paths.Add("d1");
  const struct {
    const char* path;
    bool touches;
  } cases[] = {
      {"a/b/c.txt", true},  {"a/b", true},        {"a", true},           {"d1/x", true},
      {"d1", true},         {"a/b/c.txt/x", true}, {"a/b/d.txt", false}, {"d10/x", false},
      {"d", false},         {"a/bb", false},       {"b/c.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(paths.Touches(c.path), c.touches) << c.path;

  paths.Remove("a/b/c.txt");
  EXPECT_TRUE(paths.Touches("a/b"));
  paths.Remove("a/b/c.txt");
  paths.Remove("d1");
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(paths.Touches("a/b/c.txt"));
  paths.Remove("never/added");  // harmless
  EXPECT_TRUE(paths.empty());
}
