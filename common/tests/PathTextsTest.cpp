/*
 * Checks path_text's string handling of paths: splitting into folder, name and extension, joining,
 * folder and file lists, shortening, quoting, glob and path-spec matching, environment expansion
 * and the running program's own path. Both '/' and '\\' act as separators in the cases below. Name
 * and extension matching ignores case unless NameCase::Exact is passed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "FileFacts.h"
#include "PathTexts.h"


namespace {

TEST(PathTexts, PartsOfAPath) {
  // The folder part keeps its trailing separator and the extension starts at the name's last dot,
  // so a dot in a folder such as "/a.d/" is ignored.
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

TEST(PathTexts, DrivelessPartsAndNameAfterFolder) {
  // With true the folder length runs through the last separator, 5 for "/a/b/" and 6 for "//srv/";
  // with false it is 0 in each case. A name with no folder gives an empty name-after-folder.
  struct Case { const char* path; const char* withoutDrive; size_t folderLength;
                const char* afterFolder; const char* exe; const char* exeInFolder; } cases[] = {
      {"/a/b/c.txt", "a/b/c.txt", 5, "c.txt", "c", "/a/b/c"},
      {"c.txt", "c.txt", 0, "", "c", "c"},
      {"/a/b/", "a/b/", 5, "", "", "/a/b/"},
      {"//srv/share", "srv/share", 6, "share", "share", "//srv/share"},
      {"setup.exe", "setup.exe", 0, "", "setup", "setup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_text::GetDrivePart(c.path), "");
    EXPECT_EQ(path_text::GetPathWithoutDrive(c.path), c.withoutDrive);
    EXPECT_EQ(path_text::GetFolderPartLength(c.path, true), c.folderLength);
    EXPECT_EQ(path_text::GetFolderPartLength(c.path, false), 0u);
    EXPECT_EQ(path_text::GetNameAfterFolder(c.path), c.afterFolder);
    EXPECT_EQ(path_text::MakeExeFileName(c.path, false), c.exe);
    EXPECT_EQ(path_text::MakeExeFileName(c.path, true), c.exeInFolder);
  }
}

TEST(PathTexts, SplittingFirstAndLastComponents) {
  // With the flag, the separator stays on the first component and the rest keeps its trailing one;
  // a leading separator gives an empty first component, and even "" returns true. Both outputs
  // start as "old" to show they are overwritten.
  struct First { const char* path; bool slash; const char* first; const char* rest; } firsts[] = {
      {"a/b/c/", false, "a", "b/c"},   {"a/b/c/", true, "a/", "b/c/"},
      {"a\\b\\c\\", false, "a", "b\\c"}, {"single", true, "single/", ""},
      {"/abs/x", false, "", "abs/x"},  {"", true, "", ""},
  };
  for (const auto& c : firsts) {
    std::string first = "old", rest = "old";
    EXPECT_TRUE(path_text::SplitFirstPathComponent(c.path, first, rest, c.slash));
    EXPECT_EQ(first, c.first) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
  // A trailing separator is optional: without one the last name stays whole.
  struct Last { const char* path; const char* name; const char* parent; } lasts[] = {
      {"/a/b/c/", "c", "/a/b/"}, {"/a/b/c", "c", "/a/b/"}, {"top/", "top", ""},
      {"x", "x", ""},            {"/", "", ""},
  };
  for (const auto& c : lasts) {
    std::string name, folder = c.path;
    // folder is both input and output: it starts as the whole path and ends as the parent.
    path_text::SplitLastPathComponent(name, folder);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(folder, c.parent) << c.path;
  }
}

TEST(PathTexts, JoiningAndAbsolutePaths) {
  EXPECT_EQ(path_text::JoinPath("/a", "b.txt"), "/a/b.txt");
  EXPECT_EQ(path_text::JoinPath("/a/", "b.txt"), "/a/b.txt");
  EXPECT_EQ(path_text::JoinPath("", "b.txt"), "b.txt");

  const std::string folder = ::testing::TempDir();
  const std::string taken = path_text::CombinePath(folder, "brontal-join-taken");
  std::ofstream(taken) << "x";
  std::string out;
  // A taken path returns false but still sets out to the joined path.
  EXPECT_FALSE(path_text::JoinPathAndCheckFree("brontal-join-taken", folder, out));
  EXPECT_EQ(out, taken);
  EXPECT_TRUE(path_text::JoinPathAndCheckFree("brontal-join-free", folder, out));
  EXPECT_EQ(out, path_text::CombinePath(folder, "brontal-join-free"));
  out = "/prefix-";
  EXPECT_TRUE(path_text::JoinPathAndCheckFree("name", "", out));  // appended without a folder
  EXPECT_EQ(out, "/prefix-name");
  out = "kept";
  EXPECT_TRUE(path_text::JoinPathAndCheckFree("", folder, out));
  EXPECT_EQ(out, "kept");
  unlink(taken.c_str());

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A relative path is joined to the working directory; an absolute one is returned as is.
  EXPECT_EQ(path_text::MakeAbsolutePath("rel/x"), path_text::CombinePath(cwd, "rel/x"));
  EXPECT_EQ(path_text::MakeAbsolutePath("/abs/x"), "/abs/x");
}

TEST(PathTexts, FolderAndFileLists) {
  std::vector<std::string> folders;
  // Items split at ';', quotes are removed, empty items are skipped and each item gets a trailing
  // '/'.
  EXPECT_TRUE(path_text::SplitFolderList("/a;\"/b c\";;/d/", folders));
  EXPECT_EQ(folders, (std::vector<std::string>{"/a/", "/b c/", "/d/"}));  // the first one too
  folders.clear();
  EXPECT_FALSE(path_text::SplitFolderList(";;", folders));

  // The multi-file dialog's form: a blank, then quoted paths.
  std::vector<std::string> files;
  // A "*.*" item is cut back to its folder, here "/z" without a separator.
  EXPECT_TRUE(path_text::SplitFileList(" \"/x/a b.txt\" \"/y/c.txt\" \"/z/*.*\"", " \"", &files));
  EXPECT_EQ(files, (std::vector<std::string>{"/x/a b.txt", "/y/c.txt", "/z"}));
  files.clear();
  // A base folder, when given, is joined to each name.
  EXPECT_TRUE(path_text::SplitFileList("a.txt,b.txt", ",", &files, "/base"));
  EXPECT_EQ(files, (std::vector<std::string>{"/base/a.txt", "/base/b.txt"}));
  files.clear();
  // Blanks and quotes alone give no item, so the split fails.
  EXPECT_FALSE(path_text::SplitFileList("  ", " \"", &files));
  EXPECT_TRUE(path_text::SplitFileList("a", "", &files));

  // Items may be split by ';' or a blank and written as "*.zip" or ".gz"; the extension must equal
  // a whole item, ignoring case.
  struct Case { const char* path; const char* list; bool in; } cases[] = {
      {"/a/b.ZIP", "*.zip;*.jar", true}, {"b.jar", "*.zip;*.jar", true},
      {"b.zi", "*.zip;*.jar", false},  // a piece of an item is not an item
      {"b.gz", ".tar .gz", true},       {"noext", "*.zip", false}, {"b.", "*.zip;.", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::IsExtensionInList(c.path, c.list), c.in) << c.path << " in " << c.list;
  }
}

TEST(PathTexts, ShortenedTexts) {
  const std::string text = "/abcdefghijklmnopqrstuvwxyz.ab";  // 30 characters
  // The tail kept is the last 10 characters, after ".../" with the flag or "..." without; a limit
  // of 30 keeps the whole text.
  EXPECT_EQ(path_text::ShortenPathText(text, 10, true), ".../" + text.substr(20));
  EXPECT_EQ(path_text::ShortenPathText(text, 10, false), "..." + text.substr(20));
  EXPECT_EQ(path_text::ShortenPathText(text, 30, true), text);
  EXPECT_EQ(path_text::ShortenPathText("/\xC3\xA9t\xC3\xA9", 1, false), "...");  // never half a character
}

TEST(PathTexts, LongPathsAreNeverCut) {
  const std::string folder = "/" + std::string(300, 'f') + "/";
  const std::string name = std::string(280, 'n') + ".extension";
  EXPECT_EQ(path_text::CombinePath(folder, name), folder + name);
  EXPECT_EQ(path_text::GetFolderPart(folder + name), folder);
  EXPECT_EQ(path_text::GetFileNamePart(folder + name), name);
}

TEST(PathTexts, RelativePathIsAPrefixMatch) {
  // The base must sit in front and end at a component boundary; its trailing separator is
  // optional, an equal path gives "", and an empty base returns the path unchanged.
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
  // StripQuotes removes only a matching pair, and QuoteText adds quotes unless the text already
  // starts with one, so the unbalanced "\"open" is left alone by both.
  struct Case { const char* in; const char* stripped; const char* quoted; } cases[] = {
      {"\"/x y\"", "/x y", "\"/x y\""}, {"C:", "C:", "\"C:\""}, {"\"\"", "", "\"\""},
      {"ab", "ab", "\"ab\""},           {"\"open", "\"open", "\"open"}, {"", "", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::StripQuotes(c.in), c.stripped) << c.in;
    EXPECT_EQ(path_text::QuoteText(c.in), c.quoted) << c.in;
  }
  std::string path = "\"/x y\"";
  // The separator added is '/', placed inside a closing quote.
  path_text::EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "\"/x y/\"");
  path = "/x/";
  path_text::EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "/x/");
  path = "/x";
  path_text::EnsureTrailingBackslash(path);
  EXPECT_EQ(path, "/x/");
  // A closing quote is looked past when checking the last character.
  EXPECT_TRUE(path_text::EndsWithChar("\"/a/\"", '/'));
  EXPECT_TRUE(path_text::EndsWithChar("a\\", '\\'));
  EXPECT_FALSE(path_text::EndsWithChar("a", '/'));
  path = "\"/a/b.tar.gz\"";
  // Quotes are dropped and only the last extension, ".gz", is replaced.
  path_text::ChangeExtension(path, "zip");
  EXPECT_EQ(path, "/a/b.tar.zip");
}

TEST(PathTexts, NamePatternsAreRealGlobs) {
  // '*' and '?' work as globs and case is ignored by default; "*.*" also matches a name with no
  // dot, like README, and '!' is an ordinary character.
  struct Case { const char* name; const char* pattern; bool match; } cases[] = {
      {"abc", "ab*", true},       {"a", "ab*", false},         {"abcx", "*x", true},
      {"abcdef", "a*d?f", true},  {"abcdef", "a*d?", false},   {"README", "*.*", true},
      {"x.tar.gz", "*.*", true},  {"readme", "readme.*", true}, {"Report.TXT", "r*.t?t", true},
      {"report.txt", "*.txt", true}, {"report.txt", "*.doc", false}, {"", "*", true},
      {"a!b", "a?b", true},       {"axb", "a!b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::MatchFileSpec(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    EXPECT_EQ(path_text::MatchNamePattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
  EXPECT_FALSE(path_text::MatchFileSpec("Report.TXT", "r*.t?t", NameCase::Exact));
  // Folders in the name or the pattern do not stop a match here.
  EXPECT_TRUE(path_text::MatchFileSpec("/x/y/report.txt", "/other/*.txt"));
}

TEST(PathTexts, PathSpecsMatchFolderPrefixes) {
  // Without the sub flag the file must sit directly in the spec's folder; with it, at any depth
  // below. The folder must match from the front, ignoring case, and a spec with no folder matches
  // only folderless names unless sub is set.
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
  // $NAME, ${NAME} and %NAME% all expand, surrounding quotes are removed, and the optional
  // out-parameter gets the last component; an unset variable is left as written.
  EXPECT_EQ(path_text::ExpandEnvironmentPath("\"$BRONTAL_TEST_DIR/bin/run\"", &name), "/opt/app/bin/run");
  EXPECT_EQ(name, "run");
  EXPECT_EQ(path_text::ExpandEnvironmentPath("${BRONTAL_TEST_DIR}/x %BRONTAL_TEST_DIR%"),
            "/opt/app/x /opt/app");
  EXPECT_EQ(path_text::ExpandEnvironmentPath("$BRONTAL_NOT_SET_ANYWHERE/x"), "$BRONTAL_NOT_SET_ANYWHERE/x");
}

TEST(PathTexts, ModuleFiles) {
  // GetModulePath returns an existing file, and GetFileBesideModule puts a name in that file's
  // folder; an empty name gives the module path itself.
  const std::string self = path_text::GetModulePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(file_facts::FileExists(self));
  EXPECT_EQ(path_text::GetFileBesideModule("help.chm"), path_text::GetFolderPart(self) + "help.chm");
  EXPECT_EQ(path_text::GetFileBesideModule(""), self);
}

}  // namespace
