/*
 * Checks the path-text helpers of CAppUtilities, which take paths apart, join, quote, split lists,
 * match patterns and expand variables, by running tables of inputs against expected results. One
 * object at namespace scope serves every test, so no result may depend on calls made by an earlier
 * test. Input may use '/' or '\' as separator, long names are never cut, and matching ignores
 * letter case unless NameCase::Exact is passed. Only the last test touches the file system,
 * through the running program's own path.
 */
#include <gtest/gtest.h>

#include "AppUtilities.h"

namespace {

CAppUtilities utils;

TEST(AppUtilitiesPaths, PartsOfAPath) {
  // The folder keeps its trailing separator and the extension keeps its dot. Only the last dot in
  // the name counts, a dot in a folder name is not an extension, and a trailing separator leaves
  // the name empty.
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
    // Each failure is labelled with the path of the case that made it.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(utils.GetFolderPart(c.path), c.folder);
    EXPECT_EQ(utils.GetFileNamePart(c.path, true), c.name);
    EXPECT_EQ(utils.GetFileNamePart(c.path, false), c.base);
    EXPECT_EQ(utils.GetFileExtension(c.path), c.ext);
  }
  EXPECT_EQ(utils.GetNameAfterFolder("/a/b/c.txt"), "c.txt");
  // A bare name has no folder, so nothing follows one.
  EXPECT_EQ(utils.GetNameAfterFolder("c.txt"), "");
  EXPECT_EQ(utils.GetPathWithoutDrive("/a/b.txt"), "a/b.txt");
  // Five is the length of "/a/b/", trailing separator included.
  EXPECT_EQ(utils.GetFolderPartLength("/a/b/c.txt", true), 5u);
  EXPECT_EQ(utils.GetFolderPartLength("/a/b/c.txt", false), 0u);
}

TEST(AppUtilitiesPaths, LongPathsAreNeverCut) {
  // Both parts are several hundred characters long; every result must still equal the full
  // concatenation.
  const std::string folder = "/" + std::string(300, 'f') + "/";
  const std::string name = std::string(280, 'n') + ".extension";
  EXPECT_EQ(utils.CombinePath(folder, name), folder + name);
  EXPECT_EQ(utils.GetFolderPart(folder + name), folder);
  EXPECT_EQ(utils.GetFileNamePart(folder + name), name);
}

TEST(AppUtilitiesPaths, RelativePathIsAPrefixMatch) {
  // The base must match from the first character and end at a separator, with or without its own
  // trailing '/'. A path equal to the base yields empty, and an empty base returns the path
  // unchanged.
  struct Case { const char* path; const char* base; const char* relative; } cases[] = {
      {"/home/u/docs/a/b.txt", "/home/u/docs", "a/b.txt"},
      {"/home/u/docs/a/b.txt", "/home/u/docs/", "a/b.txt"},
      {"/other/home/u/docs/x", "/home/u/docs", ""},  // occurs inside, but not in front
      {"/home/u/docsmore/x", "/home/u/docs", ""},    // a longer name is not below it
      {"/home/u/docs/", "/home/u/docs", ""},
      {"/home/u/x", "", "/home/u/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils.GetRelativePath(c.path, c.base), c.relative) << c.path << " in " << c.base;
  }
}

TEST(AppUtilitiesPaths, SplittingComponents) {
  // A trailing separator is ignored, the last name moves out, and the rest keeps its trailing
  // separator; a single name leaves the rest empty.
  struct Last { const char* in; const char* name; const char* rest; } lasts[] = {
      {"/a/b/c/", "c", "/a/b/"}, {"/a/b/c", "c", "/a/b/"}, {"c/", "c", ""}, {"x", "x", ""}};
  for (const auto& c : lasts) {
    std::string name, path = c.in;
    utils.SplitLastPathComponent(name, path);
    EXPECT_EQ(name, c.name) << c.in;
    EXPECT_EQ(path, c.rest) << c.in;
  }
  std::string first, rest;
  // With false, the first part drops its separator and the rest drops its trailing one.
  utils.SplitFirstPathComponent("a/b/c/", first, rest, false);
  EXPECT_EQ(first, "a");
  EXPECT_EQ(rest, "b/c");
  // With true, the first part keeps its separator written as '/', while the rest keeps its
  // backslashes as given.
  utils.SplitFirstPathComponent("a\\b\\c\\", first, rest, true);
  EXPECT_EQ(first, "a/");
  EXPECT_EQ(rest, "b\\c\\");
}

TEST(AppUtilitiesPaths, QuotingAndSeparators) {
  // Quotes are stripped only as a matching pair, so "\"open" stays as is; QuoteText leaves text
  // that already starts with a quote unchanged and wraps everything else, even an empty string.
  struct Case { const char* in; const char* stripped; const char* quoted; } cases[] = {
      {"\"/x y\"", "/x y", "\"/x y\""}, {"C:", "C:", "\"C:\""}, {"\"\"", "", "\"\""},
      {"ab", "ab", "\"ab\""},           {"\"open", "\"open", "\"open"}, {"", "", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils.StripQuotes(c.in), c.stripped) << c.in;
    EXPECT_EQ(utils.QuoteText(c.in), c.quoted) << c.in;
  }
  std::string path = "\"/x y\"";
  // The '/' goes inside the closing quote, so the quotes stay paired.
  utils.EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "\"/x y/\"");
  path = "/x/";
  utils.EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "/x/");
  path = "/x";
  utils.EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "/x/");
  // A closing quote is looked past when testing the last character.
  EXPECT_TRUE(utils.EndsWithChar("\"/a/\"", '/'));
  EXPECT_TRUE(utils.EndsWithChar("a\\", '\\'));
  EXPECT_FALSE(utils.EndsWithChar("a", '/'));
  path = "\"/a/b.tar.gz\"";
  // Only the last extension is replaced, the dot is supplied, and the quotes are removed.
  utils.ChangeExtension(path, "zip");
  EXPECT_EQ(path, "/a/b.tar.zip");
}

TEST(AppUtilitiesPaths, ListSplittersKeepEveryCharacter) {
  std::vector<std::string> folders;
  // Entries are split at ';', unquoted and given a trailing '/'.
  EXPECT_TRUE(utils.SplitFolderList("/first;\"/with blank\";/last/", folders));
  EXPECT_EQ(folders, (std::vector<std::string>{"/first/", "/with blank/", "/last/"}));
  // An empty list yields false.
  EXPECT_FALSE(utils.SplitFolderList("", folders = {}));

  // The multi-file dialog's list: a blank, then quoted paths separated by blank-quote.
  std::vector<std::string> files;
  // The list starts with a blank and each path follows the delimiter; a "*.*" name is dropped,
  // leaving "/dir" with no trailing '/'.
  EXPECT_TRUE(utils.SplitFileList(" \"/a b/c.txt\" \"/d/e\" \"/dir/*.*\"", " \"", &files));
  EXPECT_EQ(files, (std::vector<std::string>{"/a b/c.txt", "/d/e", "/dir"}));
  files.clear();
  // Each name is joined to the base folder with one '/'.
  EXPECT_TRUE(utils.SplitFileList("x;y.txt", ";", &files, "/base"));
  EXPECT_EQ(files, (std::vector<std::string>{"/base/x", "/base/y.txt"}));
  files.clear();
  // A list that holds only the leading blank yields no names and returns false.
  EXPECT_FALSE(utils.SplitFileList(" ", " \"", &files));
  EXPECT_TRUE(utils.SplitFileList("abc", "", &files));
}

TEST(AppUtilitiesPaths, ExtensionListMatchesWholeExtensions) {
  // Entries may be separated by ';' or a blank and written as "*.ext" or ".ext". Case is ignored,
  // the whole extension must match, and only the last extension of "a.tar.gz" is compared.
  struct Case { const char* path; const char* list; bool in; } cases[] = {
      {"a.zip", "*.zip;*.jar", true}, {"A.JAR", "*.zip;*.jar", true},
      {"a.zi", "*.zip;*.jar", false}, {"a.ip", "*.zip", false},
      {"a.tar.gz", ".tgz .gz", true}, {"noext", "*.zip", false},
      {"a.html", "*.htm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(utils.IsExtensionInList(c.path, c.list), c.in) << c.path;
}

TEST(AppUtilitiesPaths, NamePatternsAreRealGlobs) {
  // '*' matches any run including none and '?' one character. "*.*" also matches names with no
  // dot, and "readme.*" matches "readme". '!' has no special meaning.
  struct Case { const char* name; const char* pattern; bool match; } cases[] = {
      {"abc", "ab*", true},       {"a", "ab*", false},         {"abcx", "*x", true},
      {"abcdef", "a*d?f", true},  {"abcdef", "a*d?", false},   {"README", "*.*", true},
      {"x.tar.gz", "*.*", true},  {"readme", "readme.*", true}, {"Report.TXT", "r*.t?t", true},
      {"report.txt", "*.txt", true}, {"report.txt", "*.doc", false}, {"", "*", true},
      {"a!b", "a?b", true},       {"axb", "a!b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils.MatchNamePattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
  EXPECT_FALSE(utils.MatchNamePattern("Report.TXT", "r*.t?t", NameCase::Exact));
  // Only the name part is matched; the spec's folder is not compared.
  EXPECT_TRUE(utils.MatchFileSpec("/x/y/report.txt", "/other/*.txt"));
}

TEST(AppUtilitiesPaths, PathSpecsMatchFolderPrefixes) {
  // Without subfolders the file must lie directly in the spec's folder; with them, that folder
  // must begin the file's path. Folders compare without regard to case, and a spec with no folder
  // matches at any depth only when subfolders are on.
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
    EXPECT_EQ(utils.MatchPathSpec(c.file, c.spec, 0, c.sub), c.match) << c.file << " ~ " << c.spec;
  }
  EXPECT_FALSE(utils.MatchPathSpec("/Data/a.txt", "/data/*.txt", 0, false, NameCase::Exact));
}

TEST(AppUtilitiesPaths, ShortenAndEnvironment) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
  // The last 10 characters are kept behind "..." and, with true, an added '/'.
  EXPECT_EQ(utils.ShortenPathText(text, 10, true), ".../uvwxyz0123");
  EXPECT_EQ(utils.ShortenPathText(text, 10, false), "...uvwxyz0123");
  EXPECT_EQ(utils.ShortenPathText("short", 10, true), "short");
  setenv("BRONTAL_TEST_DIR", "/opt/app", 1);
  std::string name;
  // Outer quotes are removed, and the optional output receives the last name of the expanded path.
  EXPECT_EQ(utils.ExpandEnvironmentPath("\"$BRONTAL_TEST_DIR/bin/run\"", &name), "/opt/app/bin/run");
  EXPECT_EQ(name, "run");
  // $NAME, ${NAME} and %NAME% forms are all expanded.
  EXPECT_EQ(utils.ExpandEnvironmentPath("${BRONTAL_TEST_DIR}/x %BRONTAL_TEST_DIR%"),
            "/opt/app/x /opt/app");
  // An unset variable is left as written instead of becoming empty.
  EXPECT_EQ(utils.ExpandEnvironmentPath("$BRONTAL_NOT_SET_ANYWHERE/x"), "$BRONTAL_NOT_SET_ANYWHERE/x");
}

TEST(AppUtilitiesPaths, ModuleFiles) {
  const std::string self = utils.GetModulePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(utils.FileExists(self));
  // A name is placed in the folder of the running program; an empty name returns the program's own
  // path.
  EXPECT_EQ(utils.GetFileBesideModule("help.chm"), utils.GetFolderPart(self) + "help.chm");
  EXPECT_EQ(utils.GetFileBesideModule(""), self);
  EXPECT_EQ(utils.MakeAbsolutePath("/abs"), "/abs");
  // A relative path is prefixed with an absolute folder, so it starts with '/' and still ends with
  // the given name.
  EXPECT_EQ(utils.MakeAbsolutePath("rel").back(), 'l');
  EXPECT_EQ(utils.MakeAbsolutePath("rel").front(), '/');
}

}  // namespace
