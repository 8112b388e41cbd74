#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ResultCodes.h"
#include "SafeExtract.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

struct Sandbox {
  fs::path root;
  fs::path dest;
  Sandbox() {
    char tmpl[] = "/tmp/safeextract-XXXXXX";
    root = mkdtemp(tmpl);
    dest = root / "dest";
  }
  ~Sandbox() { fs::remove_all(root); }
};

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

int Extract(SafeExtractor& x, const std::string& name, const std::string& data) {
  ExtractedFile f;
  int rc = x.BeginFile(name, f);
  if (rc != AR_OK) return rc;
  rc = f.Write(data.data(), data.size());
  if (rc != AR_OK) return rc;
  return f.Commit();
}

// A host that records questions and answers from a script.
struct Recorder {
  struct Call {
    int code;
    std::string text;
  };
  std::vector<Call> calls;
  std::vector<std::pair<int, std::string>> answers;  // reply, new name
  size_t next = 0;
};
Recorder* g_recorder = nullptr;

int RecordingHost(int code, const char* text, int, void*, OverwriteQueryInfo* info, int, int,
                  std::string* strA, std::string*, int* reply) {
  std::string shown = text ? text : (info && info->targetPath ? *info->targetPath : "");
  g_recorder->calls.push_back({code, shown});
  if ((code == EHC_QUERY_OVERWRITE || code == EHC_QUERY_RENAME) &&
      g_recorder->next < g_recorder->answers.size()) {
    const auto& [r, name] = g_recorder->answers[g_recorder->next++];
    *reply = r;
    *strA = name;
  }
  return 0;
}

}  // namespace

TEST(SafeExtract, HostileNamesStayInside) {
  const struct {
    const char* name;
    const char* expected;  // relative to the destination
  } cases[] = {
      {"../x", "x"},
      {"/abs", "abs"},
      {"a/../../y", "a/y"},
      {"a\\..\\..\\z", "a/z"},
      {"C:\\win\\w.txt", "win/w.txt"},
      {"./.././b/./c", "b/c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SanitizeEntryPath(c.name), c.expected) << c.name;
    Sandbox box;
    Recorder recorder;
    g_recorder = &recorder;
    SafeExtractor x(box.dest, 3, &RecordingHost);
    ASSERT_EQ(Extract(x, c.name, "data"), AR_OK) << c.name;
    EXPECT_EQ(WholeFile(box.dest / c.expected), "data") << c.name;
    // Told once, with the entry's name and where it went.
    ASSERT_EQ(recorder.calls.size(), 1u) << c.name;
    EXPECT_EQ(recorder.calls[0].code, EHC_ITEM_WARNING);
    EXPECT_EQ(recorder.calls[0].text, "'" + std::string(c.name) +
                                          "' names a place outside the folder: written inside it as '" +
                                          c.expected + "'");
    size_t outside = 0;
    for (const auto& e : fs::recursive_directory_iterator(box.root))
      if (e.path().string().rfind(box.dest.string(), 0) != 0) ++outside;
    EXPECT_EQ(outside, 0u) << c.name;
  }
  EXPECT_EQ(SanitizeEntryPath(".."), "");

  // Names that stay inside, and a folder entry that did not, as the host hears them.
  Sandbox box;
  Recorder recorder;
  g_recorder = &recorder;
  SafeExtractor x(box.dest, 3, &RecordingHost);
  for (const char* plain : {"a.txt", "d/b.txt", "x..y/c..txt", "1:x.txt"}) ASSERT_EQ(Extract(x, plain, "p"), AR_OK);
  ASSERT_EQ(x.MakeFolder("../up/"), AR_OK);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].text, "'../up/' names a place outside the folder: written inside it as 'up/'");

  // Where "\\" is part of a name (a Unix host's), such a name is written as it is, without a
  // warning: a drive letter before it is part of that name too.
  Sandbox unix;
  recorder.calls.clear();
  SafeExtractor y(unix.dest, 3, &RecordingHost);
  y.KeepBackslashInNames();
  for (const char* name : {"..\\..\\evil-bs.txt", "\\lead.txt", "C:\\evil-drive.txt"}) {
    ASSERT_EQ(Extract(y, name, "bs"), AR_OK) << name;
    EXPECT_EQ(WholeFile(unix.dest / name), "bs") << name;
  }
  EXPECT_TRUE(recorder.calls.empty());
  g_recorder = nullptr;
}

namespace {

// Every path under `root`, links not followed.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

// A NUL ends a name for the system: anything checked before with it inside
// would be cut after, "..\0" becoming "..". Such a name or link target is the
// entry's damage, whatever the call, and nothing is made for it anywhere.
TEST(SafeExtract, NameHoldingANulIsDamage) {
  using namespace std::string_literals;
  const std::string names[] = {"..\0/..\0/y.txt"s, "..\0\\..\0\\y.txt"s, "a\0/b.txt"s,
                               "a/b.txt\0"s, "\0"s, "d/..\0"s, "/\0/x"s};
  for (const std::string& name : names) {
    EXPECT_EQ(SanitizeEntryPath(name), "");
    Sandbox box;
    fs::create_directories(box.root / "a" / "b" / "dest");
    const fs::path dest = box.root / "a" / "b" / "dest";
    const auto before = Tree(box.root);
    Recorder recorder;
    g_recorder = &recorder;
    SafeExtractor x(dest, 3, &RecordingHost);
    EXPECT_EQ(Extract(x, name, "data"), AR_BAD_STRUCTURE);
    EXPECT_EQ(x.MakeFolder(name), AR_BAD_STRUCTURE);
    EXPECT_EQ(x.MakeSymlink(name, "t"), AR_BAD_STRUCTURE);
    EXPECT_EQ(x.MakeSymlink("link", name), AR_BAD_STRUCTURE);
    EXPECT_EQ(x.MakeHardlink(name, "t"), AR_BAD_STRUCTURE);
    EXPECT_EQ(x.MakeHardlink("link", name), AR_BAD_STRUCTURE);
    EXPECT_EQ(x.RelativeTarget(name), "");
    EXPECT_EQ(Tree(box.root), before);
    EXPECT_TRUE(recorder.calls.empty());
  }
  g_recorder = nullptr;
}

TEST(SafeExtract, ExistingSymlinkOnTheWayIsNotFollowed) {
  Sandbox box;
  fs::create_directories(box.dest);
  fs::create_directories(box.root / "outside");
  fs::create_directory_symlink(box.root / "outside", box.dest / "link");
  SafeExtractor x(box.dest, 3, nullptr);
  EXPECT_NE(Extract(x, "link/evil.txt", "x"), AR_OK);
  EXPECT_FALSE(fs::exists(box.root / "outside" / "evil.txt"));

  // A symlink standing where a file goes is replaced, its target untouched.
  WriteFile(box.root / "outside" / "victim", "keep");
  fs::create_symlink(box.root / "outside" / "victim", box.dest / "file");
  EXPECT_EQ(Extract(x, "file", "new"), AR_OK);
  EXPECT_EQ(WholeFile(box.root / "outside" / "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(box.dest / "file"));
  EXPECT_EQ(WholeFile(box.dest / "file"), "new");
}

TEST(SafeExtract, LinksAreMadeLastAndOnlyWhereTheyLeadInside) {
  Sandbox box;
  fs::create_directories(box.root / "outside");
  SafeExtractor x(box.dest, 3, nullptr);
  ASSERT_EQ(x.Open(), AR_OK);
  // The user's own link, leading out of the folder.
  fs::create_directory_symlink("../outside", box.dest / "mine");
  const struct {
    const char* name;
    const char* target;
    bool made;
  } links[] = {
      {"early", "a/b/c/f", true},                // its target comes later in the archive
      {"sub/up", "../t.txt", true},
      {"back", "sub/../t.txt", true},            // ".." from a real folder, as GNU tar makes it
      {"deep", "a/b/c/../../../t.txt", true},
      {"chain", "back", true},                   // to a link that leads inside
      {"lib.so", "lib.so.1", true},              // a chain made before its next link
      {"lib.so.1", "lib.so.1.2", true},          // dangling, and inside whatever comes there
      {"self", ".", true},
      {"up", "self/..", false},                  // on through a link: the folder above
      {"out", "../x", false},
      {"abs", "/etc/passwd", false},
      {"climb", "sub/../../x", false},
      {"guess", "missing/../../x", false},       // past a part not there: cannot be judged
      {"through", "mine/x", false},              // on through the user's link
      {"toMine", "mine", false},                 // to the user's link, which leads out
      {"intoFile", "t.txt/x", true},             // leads nowhere, as the kernel reads it
      {"ahead", "nosuch/../t.txt", true},        // past a part not there, staying inside
  };
  for (const auto& link : links) ASSERT_EQ(x.MakeSymlink(link.name, link.target), AR_OK) << link.name;
  // Nothing yet: the links wait for what they lead to.
  EXPECT_FALSE(fs::exists(fs::symlink_status(box.dest / "early")));
  ASSERT_EQ(x.MakeFolder("sub/"), AR_OK);
  ASSERT_EQ(Extract(x, "t.txt", "t"), AR_OK);
  ASSERT_EQ(Extract(x, "a/b/c/f", "f"), AR_OK);
  // A hard link to a link not made yet is that link's text at its own place;
  // one named outside is never made, whatever stands there.
  EXPECT_EQ(x.MakeHardlink("top", "sub/up"), AR_OK);
  EXPECT_EQ(x.MakeHardlink("hard", "../outside/victim"), AR_LINK_OUTSIDE);

  std::vector<std::pair<std::string, int>> refused;
  EXPECT_EQ(x.MakeDelayedLinks([&](const std::string& name, int rc) { refused.emplace_back(name, rc); }),
            AR_LINK_OUTSIDE);
  std::vector<std::pair<std::string, int>> expected;
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    const fs::path at = box.dest / link.name;
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(at)), link.made);
    if (link.made) {
      EXPECT_EQ(fs::read_symlink(at), link.target);
    } else {
      expected.emplace_back(link.name, AR_LINK_OUTSIDE);
    }
  }
  expected.emplace_back("top", AR_LINK_OUTSIDE);  // "../t.txt" from the top
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(WholeFile(box.dest / "deep"), "t");
  EXPECT_EQ(WholeFile(box.dest / "early"), "f");
  EXPECT_TRUE(fs::is_empty(box.root / "outside"));

  // A file entry never goes through a link entry: the file's folder is real,
  // and the link then finds its name taken.
  SafeExtractor y(box.dest, 3, nullptr);
  ASSERT_EQ(y.MakeSymlink("dir", "sub"), AR_OK);
  ASSERT_EQ(Extract(y, "dir/through", "x"), AR_OK);
  std::vector<std::string> failed;
  EXPECT_EQ(y.MakeDelayedLinks([&](const std::string& name, int) { failed.push_back(name); }), AR_NAME_IN_THE_WAY);
  EXPECT_EQ(failed, std::vector<std::string>{"dir"});
  EXPECT_FALSE(fs::exists(box.dest / "sub" / "through"));
  // A part not there when a link was made, turned by a later link: judged again
  // once all stand, and taken away.
  {
    Sandbox turned;
    SafeExtractor t(turned.dest, 3, nullptr);
    ASSERT_EQ(t.MakeSymlink("via", "gap/../t.txt"), AR_OK);
    ASSERT_EQ(t.MakeSymlink("gap", "."), AR_OK);
    std::vector<std::pair<std::string, int>> told;
    EXPECT_EQ(t.MakeDelayedLinks([&](const std::string& name, int rc) { told.emplace_back(name, rc); }),
              AR_LINK_OUTSIDE);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"via", AR_LINK_OUTSIDE}}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(turned.dest / "via")));
    EXPECT_TRUE(fs::is_symlink(turned.dest / "gap"));
  }
  // Links of a run that ends before they are made are never made.
  {
    SafeExtractor z(box.dest, 3, nullptr);
    ASSERT_EQ(z.MakeSymlink("never", "t.txt"), AR_OK);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(box.dest / "never")));
}

// A later entry of a link's path stands, whatever its kind, and the link is
// not made; a later link of that path is the one made.
TEST(SafeExtract, ALaterEntryOfALinksPathStands) {
  Sandbox box;
  SafeExtractor x(box.dest, 3, nullptr);
  for (const char* name : {"file", "folder", "fifo", "link", "hard"}) ASSERT_EQ(x.MakeSymlink(name, "t.txt"), AR_OK);
  ASSERT_EQ(Extract(x, "t.txt", "t"), AR_OK);
  ASSERT_EQ(Extract(x, "file", "later"), AR_OK);
  ASSERT_EQ(x.MakeFolder("folder/"), AR_OK);
  ASSERT_EQ(x.MakeFifo("fifo"), AR_OK);
  ASSERT_EQ(x.MakeSymlink("link", "file"), AR_OK);
  ASSERT_EQ(x.MakeHardlink("hard", "t.txt"), AR_OK);
  EXPECT_EQ(x.MakeDelayedLinks({}), AR_OK);
  EXPECT_EQ(WholeFile(box.dest / "file"), "later");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(box.dest / "folder")));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(box.dest / "fifo")));
  EXPECT_EQ(fs::read_symlink(box.dest / "link"), "file");
  EXPECT_EQ(fs::hard_link_count(box.dest / "hard"), 2u);
}

TEST(SafeExtract, OverwriteModes) {
  Recorder rec;
  g_recorder = &rec;
  Sandbox box;
  fs::create_directories(box.dest);
  WriteFile(box.dest / "f", "old");

  SafeExtractor skipAll(box.dest, 2, RecordingHost);
  EXPECT_EQ(Extract(skipAll, "f", "new"), AR_SKIPPED);
  EXPECT_EQ(WholeFile(box.dest / "f"), "old");
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].code, EHC_NOTICE);
  EXPECT_NE(rec.calls[0].text.find("Skipping '"), std::string::npos);

  // Ask mode: no, then all (no further question), then the file is overwritten.
  rec = Recorder{};
  rec.answers = {{EHR_NO, ""}, {EHR_ALL, ""}};
  WriteFile(box.dest / "g", "old");
  SafeExtractor ask(box.dest, 0, RecordingHost);
  EXPECT_EQ(Extract(ask, "f", "new"), AR_SKIPPED);
  EXPECT_EQ(Extract(ask, "f", "new"), AR_OK);
  EXPECT_EQ(Extract(ask, "g", "new"), AR_OK);
  EXPECT_EQ(WholeFile(box.dest / "g"), "new");
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[0].code, EHC_QUERY_OVERWRITE);
  EXPECT_EQ(rec.calls[1].code, EHC_QUERY_OVERWRITE);
  EXPECT_EQ(rec.calls[2].code, EHC_NOTICE) << "after 'all' no further question";
  EXPECT_EQ(rec.calls[2].text, "Overwriting '" + (box.dest / "g").string() + "'...");
  EXPECT_EQ(rec.calls[0].text, (box.dest / "f").string());

  // Cancel stops, and the zip style asks with code 272.
  rec = Recorder{};
  rec.answers = {{EHR_CANCEL, ""}};
  SafeExtractor zipStyle(box.dest, 0, RecordingHost, true, SafeExtractor::Question::Rename272);
  EXPECT_EQ(Extract(zipStyle, "g", "x"), AR_CANCELLED);
  EXPECT_EQ(rec.calls.at(0).code, EHC_QUERY_RENAME);
  EXPECT_EQ(WholeFile(box.dest / "g"), "new");
  g_recorder = nullptr;
}

TEST(SafeExtract, RenameAnswerIsOneComponent) {
  Recorder rec;
  g_recorder = &rec;
  Sandbox box;
  fs::create_directories(box.dest / "sub");
  WriteFile(box.dest / "sub" / "old.txt", "old");
  rec.answers = {{EHR_YES, "../../escaped.txt"}};
  SafeExtractor x(box.dest, 0, RecordingHost);
  EXPECT_EQ(Extract(x, "sub/old.txt", "new"), AR_OK);
  EXPECT_EQ(WholeFile(box.dest / "sub" / "old.txt"), "old");
  EXPECT_EQ(WholeFile(box.dest / "sub" / "escaped.txt"), "new");
  EXPECT_EQ(x.lastTargetPath(), (box.dest / "sub" / "escaped.txt").string());
  g_recorder = nullptr;
}

TEST(SafeExtract, UncommittedFileLeavesTargetAndNoTemp) {
  Sandbox box;
  fs::create_directories(box.dest);
  WriteFile(box.dest / "f", "old");
  SafeExtractor x(box.dest, 3, nullptr);
  {
    ExtractedFile f;
    ASSERT_EQ(x.BeginFile("f", f), AR_OK);
    ASSERT_EQ(f.Write("partial", 7), AR_OK);
  }  // e.g. a CRC error: the handler never commits
  EXPECT_EQ(WholeFile(box.dest / "f"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(box.dest), fs::directory_iterator()), 1);
}

TEST(SafeExtract, NewFilesInPlaceReplacementsOnFirstUse) {
  Sandbox box;
  SafeExtractor x(box.dest, 3, nullptr);
  const auto entries = [&](const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  {
    // A new file is made under its own name: at once, or on first use.
    ExtractedFile now;
    ASSERT_EQ(x.BeginFile("sub/now", now), AR_OK);
    EXPECT_TRUE(fs::is_regular_file(box.dest / "sub" / "now"));
    ASSERT_EQ(now.Commit(), AR_OK);
    fs::remove(box.dest / "sub" / "now");
    ExtractedFile f;
    ASSERT_EQ(x.BeginFile("sub/a.txt", f, 0, 0, SafeExtractor::Creation::OnFirstUse), AR_OK);
    EXPECT_EQ(entries(box.dest / "sub"), 0) << "nothing is made before the first use";
    ASSERT_EQ(f.Write("abc", 3), AR_OK);
    EXPECT_TRUE(fs::is_regular_file(box.dest / "sub" / "a.txt"));
    EXPECT_EQ(entries(box.dest / "sub"), 1) << "no temporary name for a new file";
    ASSERT_EQ(f.Commit(1000000000), AR_OK);
  }
  EXPECT_EQ(WholeFile(box.dest / "sub" / "a.txt"), "abc");
  struct stat st {};
  ASSERT_EQ(stat((box.dest / "sub" / "a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000) << "the time given to Commit is kept";
  {
    ExtractedFile empty;  // never written: Commit keeps it
    ASSERT_EQ(x.BeginFile("sub/empty", empty, 0, 0, SafeExtractor::Creation::OnFirstUse), AR_OK);
    ASSERT_EQ(empty.Commit(), AR_OK);
    ExtractedFile failed;  // a new file whose entry fails is removed again
    ASSERT_EQ(x.BeginFile("sub/failed", failed), AR_OK);
    ASSERT_EQ(failed.Write("partial", 7), AR_OK);
    ASSERT_EQ(failed.Close(), AR_OK);
  }
  EXPECT_TRUE(fs::is_regular_file(box.dest / "sub" / "empty"));
  EXPECT_FALSE(fs::exists(box.dest / "sub" / "failed"));
  {
    // A file that appears after the start of a new one is not replaced.
    ExtractedFile raced;
    ASSERT_EQ(x.BeginFile("sub/raced", raced, 0, 0, SafeExtractor::Creation::OnFirstUse), AR_OK);
    WriteFile(box.dest / "sub" / "raced", "theirs");
    EXPECT_EQ(raced.Write("ours", 4), AR_NAME_IN_THE_WAY);
    EXPECT_EQ(raced.Commit(), AR_NAME_IN_THE_WAY);
  }
  EXPECT_EQ(WholeFile(box.dest / "sub" / "raced"), "theirs");
  fs::remove(box.dest / "sub" / "raced");
  {
    // Replacing: nothing is made before the first use, and the target is only
    // replaced on Commit; closed but never committed, the target is kept.
    ExtractedFile closed;
    ASSERT_EQ(x.BeginFile("sub/a.txt", closed, 0, 0, SafeExtractor::Creation::OnFirstUse), AR_OK);
    EXPECT_EQ(entries(box.dest / "sub"), 2) << "nothing is made before the first use";
    ASSERT_EQ(closed.Write("new", 3), AR_OK);
    ASSERT_EQ(closed.Close(), AR_OK);
    EXPECT_EQ(WholeFile(box.dest / "sub" / "a.txt"), "abc") << "closed is not yet in place";
  }
  EXPECT_EQ(WholeFile(box.dest / "sub" / "a.txt"), "abc");
  EXPECT_EQ(entries(box.dest / "sub"), 2);

  // The folder went away between the start and the first use of a replacing
  // file: the failure to make it is reported there, with the code BeginFile
  // would have given.
  fs::create_directories(box.dest / "gone");
  WriteFile(box.dest / "gone" / "b.txt", "old");
  ExtractedFile late;
  ASSERT_EQ(x.BeginFile("gone/b.txt", late, 0, 0, SafeExtractor::Creation::OnFirstUse), AR_OK);
  fs::remove_all(box.dest / "gone");
  EXPECT_EQ(late.Write("x", 1), AR_CANNOT_CREATE_OUTPUT);
  EXPECT_EQ(late.Commit(), AR_CANNOT_CREATE_OUTPUT);
  EXPECT_FALSE(fs::exists(box.dest / "gone"));
}

TEST(SafeExtract, WhatTheRunPutInAFolderItMadeIsStillFound) {
  // A folder the run made holds only what the run put there: a new name there
  // is not looked for, but a name given out before is found as always.
  Sandbox box;
  Recorder rec;
  rec.answers = {{EHR_NO, ""}, {EHR_NO, ""}, {EHR_NO, ""}};
  g_recorder = &rec;
  SafeExtractor x(box.dest, 0, RecordingHost, true, SafeExtractor::Question::Rename272);
  const auto begin = [&x](const char* name, ExtractedFile& f) {
    return x.BeginFile(name, f, 0, 0, SafeExtractor::Creation::OnFirstUse);
  };
  {
    ExtractedFile first;
    ASSERT_EQ(begin("made/twice", first), AR_OK);
    ASSERT_EQ(first.Write("first", 5), AR_OK);
    ASSERT_EQ(first.Commit(), AR_OK);
  }
  ASSERT_EQ(x.MakeSymlink("made/link", "twice"), AR_OK);
  ASSERT_EQ(x.MakeDelayedLinks({}), AR_OK);
  ASSERT_EQ(x.MakeFolder("made/sub/"), AR_OK);
  const struct {
    const char* name;
    int result;
  } cases[] = {
      {"made/twice", AR_SKIPPED},  // asked, and answered no
      {"made/link", AR_SKIPPED},
      {"made/sub", AR_NAME_IN_THE_WAY},
      {"made/new", AR_OK},
  };
  for (const auto& c : cases) {
    ExtractedFile f;
    EXPECT_EQ(begin(c.name, f), c.result) << c.name;
  }
  g_recorder = nullptr;
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].code, EHC_QUERY_RENAME);
  EXPECT_EQ(rec.calls[1].code, EHC_QUERY_RENAME);
  EXPECT_EQ(WholeFile(box.dest / "made" / "twice"), "first");
  EXPECT_TRUE(fs::is_symlink(box.dest / "made" / "link"));
}

TEST(SafeExtract, FoldersKeptOpenStillRefuseLinks) {
  // A folder reached once is not walked again, but a path through a link put
  // where no folder was reached yet is still refused.
  Sandbox box;
  fs::create_directories(box.root / "outside");
  SafeExtractor x(box.dest, 3, nullptr);
  ASSERT_EQ(Extract(x, "a/b/one", "1"), AR_OK);
  fs::create_directory_symlink(box.root / "outside", box.dest / "a" / "link");
  ASSERT_EQ(Extract(x, "c/two", "2"), AR_OK);
  EXPECT_EQ(Extract(x, "a/link/three", "3"), AR_WAY_THROUGH_LINK);
  ASSERT_EQ(Extract(x, "a/b/four", "4"), AR_OK);
  EXPECT_TRUE(fs::is_empty(box.root / "outside"));
  EXPECT_EQ(WholeFile(box.dest / "a" / "b" / "four"), "4");
}

TEST(SafeExtract, ModesAndTimes) {
  Sandbox box;
  SafeExtractor x(box.dest, 3, nullptr);
  ExtractedFile f;
  ASSERT_EQ(x.BeginFile("run.sh", f), AR_OK);
  ASSERT_EQ(f.Commit(1000000000, 04755), AR_OK);
  struct stat st {};
  ASSERT_EQ(stat((box.dest / "run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07000, 0u) << "set-uid never survives";
  EXPECT_EQ(st.st_mtime, 1000000000);
  ASSERT_EQ(x.BeginFile("plain", f), AR_OK);
  ASSERT_EQ(f.Commit(), AR_OK);
  ASSERT_EQ(stat((box.dest / "plain").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "no executable bit unless the archive says so";
}

TEST(SafeExtract, BitsGivenAtCreationAreTheOnesKept) {
  // A file made with its bits at once (new) or under a temporary name
  // (replacing) ends with the same bits as one set on Close, restored as each
  // tool does it; a failed one made read-only is still removed.
  const mode_t mask = umask(0);
  umask(mask);
  using Modes = SafeExtractor::Modes;
  auto expected = [&](Modes modes, std::optional<mode_t> mode) -> mode_t {
    if (!mode) return 0666 & ~mask;
    if (modes == Modes::AsUnzip) return *mode & 0777;
    if (modes == Modes::AsTar && geteuid() == 0) return *mode & 07777;
    return *mode & 0777 & ~mask;
  };
  const std::optional<mode_t> modes[] = {0644, 0755, 0444, 0600, 0, 04755, 02775, 0100640, 0777,
                                         std::nullopt};
  for (const Modes policy : {Modes::LessUmask, Modes::AsUnzip, Modes::AsTar}) {
    Sandbox box;
    SafeExtractor x(box.dest, 3, nullptr);
    x.SetModes(policy);
    for (const bool replacing : {false, true}) {
      for (const auto& mode : modes) {
        const std::string name = "f" + std::to_string(mode.value_or(07777));
        if (replacing) WriteFile(box.dest / name, "old");
        ExtractedFile f;
        ASSERT_EQ(x.BeginFile(name, f, 0, 0, SafeExtractor::Creation::OnFirstUse), AR_OK);
        ASSERT_EQ(f.Create(mode), AR_OK);
        ASSERT_EQ(f.Write("new", 3), AR_OK);
        ASSERT_EQ(f.Commit(1000000000, mode), AR_OK);
        struct stat st {};
        ASSERT_EQ(stat((box.dest / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, expected(policy, mode))
            << name << " replacing " << replacing << " policy " << static_cast<int>(policy);
        EXPECT_EQ(WholeFile(box.dest / name), "new");
      }
    }
    {
      ExtractedFile failed;
      ASSERT_EQ(x.BeginFile("failed", failed, 0, 0, SafeExtractor::Creation::OnFirstUse), AR_OK);
      ASSERT_EQ(failed.Create(0444), AR_OK);
      ASSERT_EQ(failed.Write("partial", 7), AR_OK);
    }
    EXPECT_FALSE(fs::exists(box.dest / "failed"));
  }
}

TEST(SafeExtract, FolderStampsComeAfterTheirContents) {
  // A folder's time and bits are set once the run is done: a read-only folder
  // still takes its files, and writing them does not move its time.
  Sandbox box;
  {
    SafeExtractor x(box.dest, 3, nullptr);
    x.SetModes(SafeExtractor::Modes::AsUnzip);
    ASSERT_EQ(x.MakeFolder("top", EntryTime(1500000000, 250000000), 0755), AR_OK);
    ASSERT_EQ(x.MakeFolder("top/shut", EntryTime(1400000000, 0), 0555), AR_OK);
    EXPECT_EQ(Extract(x, "top/shut/inner.txt", "inner"), AR_OK);
    EXPECT_EQ(Extract(x, "top/file.txt", "file"), AR_OK);
    EXPECT_EQ(x.MakeSymlink("top/link", "file.txt", EntryTime(1300000000, 123456789)), AR_OK);
    EXPECT_EQ(x.MakeDelayedLinks({}), AR_OK);
  }
  struct stat st {};
  ASSERT_EQ(stat((box.dest / "top").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 250000000);
  ASSERT_EQ(stat((box.dest / "top/shut").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  EXPECT_EQ(WholeFile(box.dest / "top/shut/inner.txt"), "inner");
  ASSERT_EQ(lstat((box.dest / "top/link").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  chmod((box.dest / "top/shut").c_str(), 0755);  // so the sandbox can go
}

TEST(SafeExtract, FolderStampsReachFoldersAtEveryDepth) {
  // Deep and shallow folders, siblings after a deep branch: each gets its own time.
  Sandbox box;
  std::vector<std::string> folders;
  {
    SafeExtractor x(box.dest, 3, nullptr);
    std::string path = "f0";
    for (int depth = 1; depth <= 20; ++depth) {
      folders.push_back(path);
      folders.push_back(path + "-side");
      path += "/f" + std::to_string(depth);
    }
    EXPECT_EQ(Extract(x, path + "/leaf.txt", "leaf"), AR_OK);
    for (size_t i = 0; i < folders.size(); ++i)
      ASSERT_EQ(x.MakeFolder(folders[i], EntryTime(1400000000 + static_cast<int64_t>(i), 0), 0750),
                AR_OK);
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    struct stat st {};
    ASSERT_EQ(stat((box.dest / folders[i]).c_str(), &st), 0) << folders[i];
    EXPECT_EQ(st.st_mtim.tv_sec, 1400000000 + static_cast<int64_t>(i)) << folders[i];
    EXPECT_EQ(st.st_mode & 07777, 0750u) << folders[i];
  }
}

TEST(SafeExtract, FailedWalkLeavesNoFoldersItMadeForNothing) {
  // A name no file system takes, below folders made for it: they go again;
  // a folder that was there before stays.
  Sandbox box;
  fs::create_directories(box.dest / "kept");
  SafeExtractor x(box.dest, 3, nullptr);
  const std::string tooLong(300, 'n');
  EXPECT_EQ(Extract(x, "kept/a/b/c/" + tooLong + "/f.txt", "f"), AR_NAME_TOO_LONG);
  EXPECT_TRUE(fs::exists(box.dest / "kept"));
  EXPECT_FALSE(fs::exists(box.dest / "kept/a"));
  EXPECT_EQ(Extract(x, "kept/a/ok.txt", "ok"), AR_OK);
}

TEST(SafeExtract, FoldersMadeForAFileThatFailedGoWhenLeftEmpty) {
  // Once the run ends, the folders made for a file that could not be made, or
  // whose data failed, go when nothing else came into them; a folder there
  // before, one an entry names and one another entry filled all stay.
  Sandbox box;
  fs::create_directories(box.dest / "before");
  const std::string tooLong(300, 'n');
  {
    SafeExtractor x(box.dest, 3, nullptr);
    EXPECT_EQ(Extract(x, "gone/deep/" + tooLong, "x"), AR_NAME_TOO_LONG);
    EXPECT_EQ(Extract(x, "before/" + tooLong, "x"), AR_NAME_TOO_LONG);
    EXPECT_EQ(Extract(x, "before/new/" + tooLong, "x"), AR_NAME_TOO_LONG);
    {
      ExtractedFile f;  // begun, then given up as bad data is
      ASSERT_EQ(x.BeginFile("bad/data.txt", f), AR_OK);
      ASSERT_EQ(f.Write("x", 1), AR_OK);
    }
    EXPECT_EQ(Extract(x, "filled/" + tooLong, "x"), AR_NAME_TOO_LONG);
    EXPECT_EQ(Extract(x, "filled/ok.txt", "ok"), AR_OK);
    EXPECT_EQ(Extract(x, "named/" + tooLong, "x"), AR_NAME_TOO_LONG);
    EXPECT_EQ(x.MakeFolder("named"), AR_OK);
    // A made folder whose only content was a deeper failed chain goes too.
    EXPECT_EQ(Extract(x, "outer/" + tooLong, "x"), AR_NAME_TOO_LONG);
    EXPECT_EQ(Extract(x, "outer/inner/" + tooLong, "x"), AR_NAME_TOO_LONG);
    EXPECT_TRUE(fs::exists(box.dest / "gone/deep")) << "removed only when the run ends";
  }
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(box.dest))
    left.push_back(e.path().lexically_relative(box.dest).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"before", "filled", "filled/ok.txt", "named"}));
}

TEST(SafeExtract, FlatExtractionDropsFolders) {
  Sandbox box;
  SafeExtractor x(box.dest, 3, nullptr, /*useFolderNames=*/false);
  EXPECT_EQ(Extract(x, "a/b/c.txt", "c"), AR_OK);
  EXPECT_EQ(x.MakeFolder("a/b"), AR_OK);
  EXPECT_EQ(WholeFile(box.dest / "c.txt"), "c");
  EXPECT_FALSE(fs::exists(box.dest / "a"));
}
