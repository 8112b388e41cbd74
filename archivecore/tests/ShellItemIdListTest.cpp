// Items as drag and drop names them: folder and name, absolute path, URI.
#include <gtest/gtest.h>

#include "ShellItemIdList.h"

// A trailing slash is dropped from the absolute form, and the last component becomes the name. The
// root is its own folder and has an empty name. The parent of a top-level item is "/".
TEST(ShellItemIdListTest, FromAPathTheFolderIsItsParent) {
  struct Case { const char* path; const char* folder; const char* name; const char* absolute; };
  for (const Case& c : {Case{"/p", "/", "p", "/p"}, Case{"/p/q/r.txt", "/p/q/", "r.txt", "/p/q/r.txt"},
                        Case{"/p/q/", "/p/", "q", "/p/q"}, Case{"/", "/", "", "/"}}) {
    const CShellItemIdList item(c.path);
    EXPECT_EQ(item.GetFolder(), c.folder) << c.path;
    EXPECT_EQ(item.GetRelative(), c.name) << c.path;
    EXPECT_EQ(item.GetAbsolute(), c.absolute) << c.path;
  }
  EXPECT_EQ(CShellItemIdList("/p/q/r.txt").CopyParentList().GetAbsolute(), "/p/q");
  EXPECT_EQ(CShellItemIdList("/p").CopyParentList().GetAbsolute(), "/");
}

TEST(ShellItemIdListTest, ANameInAFolder) {
  const CShellItemIdList folder("/tmp/drag-1/");
  // A relative name containing subfolders stays relative to its folder item. CopyLastItem gives
  // only the final component.
  const CShellItemIdList item("sub/a.txt", folder);
  EXPECT_EQ(item.GetFolder(), "/tmp/drag-1/");
  EXPECT_EQ(item.GetRelative(), "sub/a.txt");
  EXPECT_EQ(item.GetAbsolute(), "/tmp/drag-1/sub/a.txt");
  EXPECT_EQ(item.CopyLastItem(), "a.txt");
  EXPECT_EQ(item.CopyParentList().GetAbsolute(), "/tmp/drag-1/sub");
}

TEST(ShellItemIdListTest, UrisAreEncodedByteByByte) {
  struct Case { std::string path; const char* uri; };
  // Every byte other than letters, digits, "-._~" and '/' becomes %XX in uppercase hex. This
  // includes each byte of UTF-8 and a lone invalid byte such as 0xE9.
  for (const Case& c : {Case{"/a b/c", "file:///a%20b/c"}, Case{"/x#1", "file:///x%231"},
                        Case{"/50%", "file:///50%25"}, Case{"/q?", "file:///q%3F"},
                        Case{"/l\nm", "file:///l%0Am"}, Case{"/\xE9t\xC3\xA9", "file:///%E9t%C3%A9"},
                        Case{"/ok-._~", "file:///ok-._~"}})
    EXPECT_EQ(FileUri(c.path), c.uri) << c.path;
  // Each URI ends with CRLF, and an empty list gives an empty string.
  EXPECT_EQ(WriteUriList({CShellItemIdList("/a"), CShellItemIdList("/b c")}),
            "file:///a\r\nfile:///b%20c\r\n");
  EXPECT_EQ(WriteUriList({}), "");
}

TEST(ShellItemIdListTest, DisplayNamesAreValidUtf8) {
  EXPECT_EQ(CShellItemIdList("/d/caf\xC3\xA9").GetDisplayName(), "caf\xC3\xA9");
  // A byte that is not valid UTF-8 is replaced by U+FFFD, while valid sequences pass through
  // unchanged.
  EXPECT_EQ(CShellItemIdList("/d/caf\xE9.txt").GetDisplayName(), "caf\xEF\xBF\xBD.txt");
}
