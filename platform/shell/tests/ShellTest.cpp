/*
 * Tests the shell layer against the sandbox fixture's fake tools and XDG folders: argument
 * building never involves a shell, spawn and opener results map to start codes, user folders
 * follow user-dirs.dirs, desktop entries quote Exec values reversibly, MIME lookup follows globs
 * and mimeapps.list, file-type claims keep other programs' entries, and the piped helper runner
 * copes with large input, errors and timeouts. Each fake tool writes its arguments to the file
 * named by OUT, which RecordedArgs reads back, and FAKE_EXIT sets its exit status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "MimeAppsListFile.h"
#include "Shell.h"
#include "ShellSandbox.h"
#include "WholeFile.h"

namespace {

TEST(ProgramArguments, NeverInterpretedByAShell) {
  // Each case pairs a parameter text and an extra argument with the exact vector expected; the
  // metacharacter case shows the extra argument kept as one literal word, and "--help.txt" shows
  // the dash guard applying to any leading dash.
  struct Case { const char* parameters; const char* extra; Args args; } cases[] = {
      {"", "/a b/c d.zip", {"/a b/c d.zip"}},
      {"", "\"/a b/quoted.zip\"", {"/a b/quoted.zip"}},
      {"-x  --level 3", "", {"-x", "--level", "3"}},
      {"\"/with blank/file\" plain", "", {"/with blank/file", "plain"}},
      {"", "-rf", {"./-rf"}},
      {"", "--help.txt", {"./--help.txt"}},
      {"/extract", "$(reboot); `id` | * > x", {"/extract", "$(reboot); `id` | * > x"}},
      {"a\"b c\"d", "", {"ab cd"}},
      {"\"\"", "", {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::BuildProgramArguments(c.parameters, c.extra), c.args) << c.parameters << c.extra;
  }
}

TEST_F(ShellSandbox, StartProgramPassesEachArgumentApart) {
  FakeTool("viewer");
  // The extra argument is one word with a leading dash, so it must arrive prefixed with "./" and
  // with $HOME left unexpanded.
  const Args args = shell::BuildProgramArguments("--mode \"two words\"", "-dash $HOME.txt");
  EXPECT_EQ(shell::StartProgram("viewer", args), shell::kStarted);
  EXPECT_EQ(RecordedArgs(), (Args{"--mode", "two words", "./-dash $HOME.txt"}));
  EXPECT_EQ(shell::StartProgram(root_ + "/bin/missing", {}), shell::kFileNotFound);
  // A bare name absent from PATH fails inside posix_spawnp with ENOENT, the same code as a missing
  // absolute path.
  EXPECT_EQ(shell::StartProgram("no-such-program-anywhere", {}), shell::kFileNotFound);
  Write(root_ + "/bin/not-executable", "#!/bin/sh\n", 0600);
  // A script with mode 0600 exists but is not executable, so the spawn gives EACCES and
  // kAccessDenied.
  EXPECT_EQ(shell::StartProgram(root_ + "/bin/not-executable", {}), shell::kAccessDenied);
}

TEST_F(ShellSandbox, OpenDocumentMapsOpenerResults) {
  FakeTool("xdg-open");
  Write(root_ + "/doc.txt", "x");
  EXPECT_EQ(shell::OpenDocument(root_ + "/doc.txt"), shell::kStarted);
  EXPECT_EQ(RecordedArgs(), Args{root_ + "/doc.txt"});
  EXPECT_EQ(shell::OpenDocument("https://example.org/a?b"), shell::kStarted);
  EXPECT_EQ(RecordedArgs(), Args{"https://example.org/a?b"});
  // The working folder changes so "-opt.txt" exists as a relative name; TearDown restores it.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  Write(root_ + "/-opt.txt", "x");
  EXPECT_EQ(shell::OpenDocument("-opt.txt"), shell::kStarted);
  EXPECT_EQ(RecordedArgs(), Args{"./-opt.txt"});
  // A missing file is reported before xdg-open runs, so no new arguments are recorded for it.
  EXPECT_EQ(shell::OpenDocument(root_ + "/missing.txt"), shell::kFileNotFound);
  // Each exit status of the fake opener is mapped: 3 and 4 both mean no association, and an
  // unlisted 1 is passed through.
  struct Case { const char* exit; int code; } cases[] = {
      {"2", shell::kFileNotFound}, {"3", shell::kNoAssociation}, {"4", shell::kNoAssociation},
      {"5", shell::kAccessDenied}, {"1", 1},
  };
  for (const auto& c : cases) {
    setenv("FAKE_EXIT", c.exit, 1);
    EXPECT_EQ(shell::OpenDocument(root_ + "/doc.txt"), c.code) << c.exit;
  }
}

TEST_F(ShellSandbox, MailAttachesTheFile) {
  // PATH is narrowed to the sandbox's bin so no system xdg-email can be found, making the first
  // call report no mail program.
  setenv("PATH", (root_ + "/bin").c_str(), 1);
  EXPECT_EQ(shell::SendMailWithAttachment("/x/a.zip", "Archive"), -1);
  FakeTool("xdg-email");
  EXPECT_EQ(shell::SendMailWithAttachment("/x/a b.zip", "Archive a b.zip"), 0);
  EXPECT_EQ(RecordedArgs(), (Args{"--subject", "Archive a b.zip", "--attach", "/x/a b.zip"}));
  setenv("FAKE_EXIT", "4", 1);
  // Exit 4 is neither success nor 3, so it counts as a failure (2).
  EXPECT_EQ(shell::SendMailWithAttachment("/x/a.zip", ""), 2);
}

TEST_F(ShellSandbox, UserDirectoriesFollowUserDirsFile) {
  // Without user-dirs.dirs the Desktop default under the sandbox home is used.
  EXPECT_EQ(shell::UserDirectory("DESKTOP"), root_ + "/home/Desktop");
  Write(root_ + "/config/user-dirs.dirs",
        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n"
        "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
  // $HOME expands to the sandbox home and the blank stays inside the name; the trailing slash of
  // the absolute entry is dropped.
  EXPECT_EQ(shell::UserDirectory("DESKTOP"), root_ + "/home/Schreib tisch");
  EXPECT_EQ(shell::UserDirectory("DOCUMENTS"), "/srv/docs");
  EXPECT_EQ(shell::SpecialFolderPath(shell::SpecialFolder::Desktop), root_ + "/home/Schreib tisch");
  EXPECT_EQ(shell::SpecialFolderPath(shell::SpecialFolder::StartMenu), root_ + "/data/applications");
  EXPECT_EQ(shell::SpecialFolderPath(shell::SpecialFolder::QuickLaunch), "");
}

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
  struct Case { const char* argument; const char* quoted; } cases[] = {
      {"/usr/bin/app", "/usr/bin/app"},
      {"/opt/My App/run", "\"/opt/My App/run\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"$HOME", "\"\\$HOME\""},
      {"100%", "100%%"},
      {"a\\b", "\"a\\\\b\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::QuoteExecArgument(c.argument), c.quoted);
  // In the file, the string-value escapes come on top: a backslash is doubled again.
  EXPECT_EQ(shell::BuildExecValue({"/opt/a b/x", "a\\b"}), "\"/opt/a b/x\" \"a\\\\\\\\b\"");
  const Args tricky{"/opt/My App/run", "say \"hi\"", "$HOME", "100%", "a\\b", "`id`", "-x"};
  // Building and then parsing must give back every argument unchanged, backquotes and a leading
  // dash included.
  EXPECT_EQ(shell::ParseExecValue(shell::BuildExecValue(tricky)), tricky);
}

TEST_F(ShellSandbox, LaunchersAreWrittenWhole) {
  const std::string file = root_ + "/Brontal Explorer.desktop";
  ASSERT_EQ(shell::WriteDesktopEntry(file, "/opt/Brontal Apps/BrontalExplorer", {},
                                     "Brontal Explorer", "Archives\nmanager"), 0);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The launcher's comment newline must be written escaped as \n and the Exec path with a blank
  // must be quoted.
  EXPECT_EQ(WholeFile(file),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Brontal Explorer\n"
            "Comment=Archives\\nmanager\nExec=\"/opt/Brontal Apps/BrontalExplorer\"\n"
            "Terminal=false\n");
  EXPECT_EQ(shell::ParseExecValue(shell::ReadDesktopEntryValue(file, "Exec")),
            Args{"/opt/Brontal Apps/BrontalExplorer"});
  // Writing into a folder that does not exist must report a nonzero result.
  EXPECT_NE(shell::WriteDesktopEntry(root_ + "/no/such/folder/x.desktop", "/bin/true", {}, "", ""), 0);
}

TEST_F(ShellSandbox, AssociatedProgramComesFromMimeAppsList) {
  Write(root_ + "/sys/mime/globs2",
        "# glob weights\n50:application/zip:*.zip\n50:application/x-tar:*.tar\n"
        "60:application/x-compressed-tar:*.tar.gz\n50:application/gzip:*.gz\n");
  Write(root_ + "/sys/applications/viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer\n"
        "Exec=\"/opt/My Viewer/bin/view\" --open %f\n");
  Write(root_ + "/sys/applications/other.desktop",
        "[Desktop Entry]\nType=Application\nName=Other\nExec=sh %U\n");
  Write(root_ + "/config/mimeapps.list",
        "[Default Applications]\napplication/zip=gone.desktop;viewer.desktop;\n");
  Write(root_ + "/sys/applications/mimeinfo.cache",
        "[MIME Cache]\napplication/x-compressed-tar=other.desktop;\n");

  // Matching is expected to ignore case, and "b.tar.gz" to give the weight-60 "*.tar.gz" type
  // rather than the "*.gz" one.
  EXPECT_EQ(shell::MimeTypeForFileName("/x/A.ZIP"), "application/zip");
  EXPECT_EQ(shell::MimeTypeForFileName("b.tar.gz"), "application/x-compressed-tar");
  EXPECT_EQ(shell::MimeTypeForFileName("b.unknown"), "");
  // gone.desktop is listed first but has no desktop file in the sandbox, and viewer.desktop is
  // expected instead.
  EXPECT_EQ(shell::DefaultApplicationFor("application/zip"), "viewer.desktop");
  // The program is the first Exec word, with its quotes removed and its blank kept.
  EXPECT_EQ(shell::FindAssociatedProgram("/x/a.zip"), "/opt/My Viewer/bin/view");
  // x-compressed-tar has no mimeapps.list entry, so mimeinfo.cache supplies other.desktop, whose
  // "sh" is then looked up in PATH.
  EXPECT_EQ(shell::FindAssociatedProgram("/x/a.tar.gz"), "/usr/bin/sh");
  // application/x-tar has a glob but no default application in any list or cache.
  EXPECT_EQ(shell::FindAssociatedProgram("/x/a.tar"), "");
  // A desktop id with parent-folder steps must not lead out of the applications folders.
  EXPECT_EQ(shell::FindDesktopFile("../../etc/passwd"), "");
}

TEST(HelpTopics, AddressesJoinFileAndTopic) {
  EXPECT_EQ(shell::HelpTopicAddress("/opt/b/help.chm", "index.html"), "/opt/b/help.chm::/index.html");
  EXPECT_EQ(shell::HelpTopicAddress("/opt/b/help.chm", ""), "/opt/b/help.chm");
}

}  // namespace

TEST_F(ShellSandbox, FileTypesClaimedForTheProgramKeepOtherDefaults) {
  // The program path holds a blank, a leading dash in its last part and a dollar sign, to test the
  // quoting of the written Exec value.
  const shell::FileTypeClaim claim{"BrontalExplorerFileType.desktop", "Open with Brontal Explorer",
                                   root_ + "/my programs/-Explorer$1", {"application/zip", "application/x-tar"}};
  const std::string list = root_ + "/config/mimeapps.list";
  Write(list, "[Default Applications]\ntext/plain=editor.desktop;\napplication/zip=other.desktop;\n"
              "[Added Associations]\napplication/zip=other.desktop;\n");
  EXPECT_TRUE(shell::FileTypesClaimedByOthers(claim));
  ASSERT_EQ(shell::RegisterFileTypes(claim), 0);
  EXPECT_FALSE(shell::FileTypesClaimedByOthers(claim));
  // Registration leaves the text/plain default and the Added Associations line for other.desktop
  // as they were.
  EXPECT_EQ(shell::ReadKeyFileValue(list, "Default Applications", "text/plain"), "editor.desktop;");
  EXPECT_EQ(shell::ReadKeyFileValue(list, "Added Associations", "application/zip"), "other.desktop;");
  EXPECT_EQ(shell::ListedDefaultFor("application/zip"), claim.desktopId);

  // The entry starts the program itself with the file as one argument.
  const std::string entry = root_ + "/data/applications/" + claim.desktopId;
  EXPECT_EQ(shell::ReadDesktopEntryValue(entry, "NoDisplay"), "true");
  EXPECT_EQ(shell::ReadDesktopEntryValue(entry, "MimeType"), "application/zip;application/x-tar;");
  EXPECT_EQ(shell::ParseExecValue(shell::ReadDesktopEntryValue(entry, "Exec")), (Args{claim.program, "%f"}));
  if (!shell::FindProgramInPath("desktop-file-validate").empty())
    EXPECT_EQ(shell::RunHelper("desktop-file-validate", {entry}, std::chrono::seconds(20)), 0);
  else
    std::cout << "desktop-file-validate (desktop-file-utils) is missing: entry not validated\n";

  // Another program taking one type is noticed; the same id in other letters is ours.
  Write(list, "[Default Applications]\napplication/zip=other.desktop;\napplication/x-tar=BrontalExplorerFileType.desktop;\n");
  EXPECT_TRUE(shell::FileTypesClaimedByOthers(claim));
  // Desktop ids are expected to compare without regard to case, so the id in other letters still
  // counts as the claim's own.
  Write(list, "[Default Applications]\napplication/zip=brontalexplorerfiletype.DESKTOP;\napplication/x-tar=BrontalExplorerFileType.desktop;\n");
  EXPECT_FALSE(shell::FileTypesClaimedByOthers(claim));
  // An unwritable configuration folder is reported.
  chmod((root_ + "/config").c_str(), 0500);
  // The check is skipped when the folder stays writable after chmod, as it does for the root user.
  if (::access((root_ + "/config").c_str(), W_OK) != 0) {
    EXPECT_NE(shell::RegisterFileTypes(claim), 0);
  }
  // Write permission is restored so TearDown can remove the sandbox.
  chmod((root_ + "/config").c_str(), 0700);
}

TEST(HelperPipes, FeedsAndHearsMoreThanAPipeHoldsAndEndsALateHelper) {
  // More than a pipe buffer both ways: feeding and reading must interleave.
  std::string input;
  for (int i = 0; i < 200000; ++i) input += "line " + std::to_string(i) + "\n";
  const shell::HelperOutput echoed =
      shell::RunHelperWithPipes("cat", {}, input, std::chrono::seconds(20));
  EXPECT_EQ(echoed.status, 0);
  // cat echoes its input, so the whole of it must come back unchanged with status 0.
  EXPECT_EQ(echoed.out, input);

  const shell::HelperOutput failed = shell::RunHelperWithPipes(
      "sh", {"-c", "echo why >&2; exit 3"}, "ignored input", std::chrono::seconds(20));
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.err, "why\n");

  // A helper that reads nothing while we feed it, and one that never ends.
  EXPECT_EQ(shell::RunHelperWithPipes("true", {}, input, std::chrono::seconds(20)).status, 0);
  // A 200 ms limit on a 30 s sleep must end in -1 well within 5 s, showing the helper is killed
  // rather than waited out.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(shell::RunHelperWithPipes("sleep", {"30"}, {}, std::chrono::milliseconds(200)).status, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // A helper that cannot be spawned gives -2 - errno, which is below -1.
  EXPECT_LT(shell::RunHelperWithPipes("no-such-helper-anywhere", {}, {}, std::chrono::seconds(1)).status, -1);
}

// The user's list is a link to a file of their own, with fallback ids and a
// private mode: the claim writes the file the link leads to, puts its id first
// and keeps the others; taking it out again leaves the user's ids as they were.
TEST_F(ShellSandbox, FileTypesClaimedThroughALinkedListKeepTheUsersIdsAndMode) {
  const shell::FileTypeClaim claim{"BrontalExplorerFileType.desktop", "Open with Brontal Explorer",
                                   root_ + "/bin/explorer", {"application/zip", "application/x-tar"}};
  const std::string users = "# kept\n[Default Applications]\napplication/zip=brontal.desktop;xarchiver.desktop;\n"
                            "\n[Added Associations]\ntext/plain=editor.desktop;\n";
  const std::string real = root_ + "/dotfiles-mimeapps.list";
  Write(real, users, 0600);
  const std::string list = root_ + "/config/mimeapps.list";
  // The user's mimeapps.list becomes a relative symbolic link to a 0600 file outside the config
  // folder.
  ASSERT_EQ(symlink("../dotfiles-mimeapps.list", list.c_str()), 0);

  ASSERT_EQ(shell::RegisterFileTypes(claim), 0);
  struct stat st {};
  ASSERT_EQ(lstat(list.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(shell::ReadKeyFileValue(real, "Default Applications", "application/zip"),
            "BrontalExplorerFileType.desktop;brontal.desktop;xarchiver.desktop;");
  EXPECT_EQ(shell::ReadKeyFileValue(real, "Default Applications", "application/x-tar"),
            "BrontalExplorerFileType.desktop;");
  EXPECT_EQ(shell::ReadKeyFileValue(real, "Added Associations", "text/plain"), "editor.desktop;");
  EXPECT_EQ(shell::ListedDefaultFor("application/zip"), claim.desktopId);
  ASSERT_EQ(shell::RegisterFileTypes(claim), 0);
  EXPECT_EQ(shell::ReadKeyFileValue(real, "Default Applications", "application/zip"),
            "BrontalExplorerFileType.desktop;brontal.desktop;xarchiver.desktop;")
      << "claimed again, listed once";

  bool wasFirst = false;
  // Taking the id out of each claimed type must report that it was first, and the file must then
  // match the user's text byte for byte.
  for (const auto& type : claim.mimeTypes) ASSERT_EQ(shell::TakeOutDefault(list, type, claim.desktopId, "", &wasFirst), 0);
  EXPECT_TRUE(wasFirst);
  ASSERT_EQ(lstat(list.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(WholeFile(real), users);
}
