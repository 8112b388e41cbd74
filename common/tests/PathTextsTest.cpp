#include <gtest/gtest.h>

#include "FileFacts.h"
#include "PathTexts.h"


namespace {

TEST(PathTexts, PartsOfAPath) {
  struct Case { const char* path; const char* folder; const char* name; const char* base;
                const char* ext; } cases[] = {
      {"/a/b/c.txt", "/a/b/", "c.txt", "c", ".txt"},
      {"c.txt", "", "c.txt", "c", ".txt"},
      {"/a/b.tar.gz", "/a/", "b.tar.gz", "b.tar", ".gz"},
      {"x.html", "", "x.html", "x", ".html"},  // extensions are never cut
      {"docs\\sub\\read.me", "docs\\sub\\", "read.me", "read", ".me"},
      {"/a.d/noext", "/a.d/", "noext", "noext", ""},
      {"/folder/", "/folder/", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_text::GetFolderPart(c.path), c.folder);
    EXPECT_EQ(path_text::GetFileNamePart(c.path, true), c.name);
    EXPECT_EQ(path_text::GetFileNamePart(c.path, false), c.base);
    EXPECT_EQ(path_text::GetFileExtension(c.path), c.ext);
  }
}

TEST(PathTexts, LongPathsAreNeverCut) {
  const std::string folder = "/" + std::string(300, 'f') + "/";
  const std::string name = std::string(280, 'n') + ".extension";
  EXPECT_EQ(path_text::CombinePath(folder, name), folder + name);
  EXPECT_EQ(path_text::GetFolderPart(folder + name), folder);
  EXPECT_EQ(path_text::GetFileNamePart(folder + name), name);
}

TEST(PathTexts, RelativePathIsAPrefixMatch) {
  struct Case { const char* path; const char* base; const char* relative; } cases[] = {
      {"/home/u/docs/a/b.txt", "/home/u/docs", "a/b.txt"},
      {"/home/u/docs/a/b.txt", "/home/u/docs/", "a/b.txt"},
      {"/other/home/u/docs/x", "/home/u/docs", ""},  // occurs inside, but not in front
      {"/home/u/docsmore/x", "/home/u/docs", ""},    // a longer name is not below it
      {"/home/u/docs/", "/home/u/docs", ""},
      {"/home/u/x", "", "/home/u/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::GetRelativePath(c.path, c.base), c.relative) << c.path << " in " << c.base;
  }
}

TEST(PathTexts, QuotingAndSeparators) {
  struct Case { const char* in; const char* stripped; const char* quoted; } cases[] = {
      {"\"/x y\"", "/x y", "\"/x y\""}, {"C:", "C:", "\"C:\""}, {"\"\"", "", "\"\""},
      {"ab", "ab", "\"ab\""},           {"\"open", "\"open", "\"open"}, {"", "", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::StripQuotes(c.in), c.stripped) << c.in;
    EXPECT_EQ(path_text::QuoteText(c.in), c.quoted) << c.in;
  }
  std::string path = "\"/x y\"";
  path_text::EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "\"/x y/\"");
  path = "/x/";
  path_text::EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "/x/");
  path = "/x";
  path_text::EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "/x/");
  EXPECT_TRUE(path_text::EndsWithChar("\"/a/\"", '/'));
  EXPECT_TRUE(path_text::EndsWithChar("a\\", '\\'));
  EXPECT_FALSE(path_text::EndsWithChar("a", '/'));
  path = "\"/a/b.tar.gz\"";
  path_text::ChangeExtension(path, "zip");
  EXPECT_EQ(path, "/a/b.tar.zip");
}

TEST(PathTexts, NamePatternsAreRealGlobs) {
  struct Case { const char* name; const char* pattern; bool match; } cases[] = {
      {"abc", "ab*", true},       {"a", "ab*", false},         {"abcx", "*x", true},
      {"abcdef", "a*d?f", true},  {"abcdef", "a*d?", false},   {"README", "*.*", true},
      {"x.tar.gz", "*.*", true},  {"readme", "readme.*", true}, {"Report.TXT", "r*.t?t", true},
      {"report.txt", "*.txt", true}, {"report.txt", "*.doc", false}, {"", "*", true},
      {"a!b", "a?b", true},       {"axb", "a!b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::MatchFileSpec(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
  EXPECT_FALSE(path_text::MatchFileSpec("Report.TXT", "r*.t?t", NameCase::Exact));
  EXPECT_TRUE(path_text::MatchFileSpec("/x/y/report.txt", "/other/*.txt"));
}

TEST(PathTexts, PathSpecsMatchFolderPrefixes) {
  struct Case { const char* file; const char* spec; bool sub; bool match; } cases[] = {
      {"/data/sub/report.txt", "/data/*.txt", false, false},
      {"/data/sub/report.txt", "/data/*.txt", true, true},
      {"/data/sub/report.txt", "/DATA/SUB/r*.t?t", false, true},
      {"/mydata/sub/report.txt", "/data/*.txt", true, false},  // inside, but not in front
      {"docs/a/b.txt", "docs\\*.*", true, true},
      {"docs/b.txt", "*.txt", false, false},
      {"docs/b.txt", "*.txt", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::MatchPathSpec(c.file, c.spec, c.sub), c.match) << c.file << " ~ " << c.spec;
  }
  EXPECT_FALSE(path_text::MatchPathSpec("/Data/a.txt", "/data/*.txt", false, NameCase::Exact));
}

TEST(PathTexts, EnvironmentVariables) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
  setenv("BRONTAL_TEST_DIR", "/opt/app", 1);
  std::string name;
  EXPECT_EQ(path_text::ExpandEnvironmentPath("\"$BRONTAL_TEST_DIR/bin/run\"", &name), "/opt/app/bin/run");
  EXPECT_EQ(name, "run");
  EXPECT_EQ(path_text::ExpandEnvironmentPath("${BRONTAL_TEST_DIR}/x %BRONTAL_TEST_DIR%"),
            "/opt/app/x /opt/app");
  EXPECT_EQ(path_text::ExpandEnvironmentPath("$BRONTAL_NOT_SET_ANYWHERE/x"), "$BRONTAL_NOT_SET_ANYWHERE/x");
}

TEST(PathTexts, ModuleFiles) {
  const std::string self = path_text::GetModulePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(file_facts::FileExists(self));
  EXPECT_EQ(path_text::GetFileBesideModule("help.chm"), path_text::GetFolderPart(self) + "help.chm");
  EXPECT_EQ(path_text::GetFileBesideModule(""), self);
}

}  // namespace
