/*
 * Tests desktop_actions inside the ShellSandbox fixture, with every message box sent to a handler
 * that records it and answers Yes. Opening files, running programs, showing help, mailing and
 * making launchers are checked two ways: by the arguments the sandbox's fake tools record, and by
 * the boxes left behind. Start failures become texts by result code, and the message box helpers
 * read their texts from a registered string table. TearDown clears the handler, help viewer and
 * string table so that no test sees another's.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../../platform/shell/tests/ShellSandbox.h"
#include "DesktopActions.h"
#include "TemporaryFolders.h"
#include "HelpViewer.h"
#include "MessageBox.h"
#include "Shell.h"
#include "StringTable.h"

namespace {

// One recorded call: the text, the caption and the MB_ flags passed.
struct Box {
  std::string text, caption;
  unsigned type;
};

// Captures every message box; answers Yes.
class DesktopActions : public ShellSandbox {
 protected:
  void SetUp() override {
    ShellSandbox::SetUp();
    SetMessageBoxHandler([this](wxWindow*, const std::string& text, const std::string& caption,
                                unsigned type) {
      boxes_.push_back({text, caption, type});
      // IDYES goes back to the caller, so each box-showing call in these tests returns IDYES.
      return IDYES;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    SetHelpViewer(nullptr);
    RegisterProgramStringTable(nullptr);
    ShellSandbox::TearDown();
  }
  std::vector<Box> boxes_;
};

TEST_F(DesktopActions, FailedStartsAreShownWithTheirTexts) {
  // A missing file fails before any tool starts and gives the not-found text.
  EXPECT_FALSE(desktop_actions::OpenPath(root_ + "/missing.txt"));
  FakeTool("xdg-open");
  Write(root_ + "/doc.unknown", "x");
  // FAKE_EXIT sets the fake xdg-open's exit status. Status 3 maps to the no-association text,
  // while 1 has no text of its own and is named by its number.
  setenv("FAKE_EXIT", "3", 1);
  EXPECT_FALSE(desktop_actions::OpenPath(root_ + "/doc.unknown"));
  setenv("FAKE_EXIT", "1", 1);
  EXPECT_FALSE(desktop_actions::OpenPath(root_ + "/doc.unknown"));
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].text, "The specified file was not found.");
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes_[1].text, "There is no application associated with the given file name extension.");
  EXPECT_EQ(boxes_[2].text, "An unknown error number 1 occurred.");
}

TEST_F(DesktopActions, ProgramsGetTheExtraArgumentAsOneArgument) {
  FakeTool("companion");
  EXPECT_TRUE(desktop_actions::OpenWithParameters(root_ + "/bin/companion", "-open",
                                        "\"-odd name; rm -rf ~.zip\""));
  // The surrounding quotes are removed and the whole text reaches the program as one argument. The
  // semicolon and rm stay plain text, and the leading dash gets ./ so it cannot be read as an
  // option.
  EXPECT_EQ(RecordedArgs(), (Args{"-open", "./-odd name; rm -rf ~.zip"}));
  // A document goes to its associated program.
  FakeTool("xdg-open");
  Write(root_ + "/view me.txt", "x");
  EXPECT_TRUE(desktop_actions::OpenWithParameters(root_ + "/view me.txt"));
  // Given no program, the document path goes to xdg-open unchanged, space included.
  EXPECT_EQ(RecordedArgs(), Args{root_ + "/view me.txt"});
  // An extracted file that carries the executable bit is opened, not run.
  Write(root_ + "/readme.txt", "#!/bin/sh\necho ran > \"$OUT\"\n", 0700);
  EXPECT_TRUE(desktop_actions::OpenWithParameters(root_ + "/readme.txt"));
  EXPECT_EQ(RecordedArgs(), Args{root_ + "/readme.txt"});
  // None of the three opens showed a box.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DesktopActions, AMissingHelpFileIsNamedNeverLookedUpOnline) {
  FakeTool("xdg-open");
  std::vector<std::string> shown;
  SetHelpViewer([&](const std::string& address) {
    shown.push_back(address);
    return true;
  });
  const std::string help = root_ + "/help.chm";
  Write(help, "x");
  EXPECT_TRUE(desktop_actions::ShowHelpTopic(help, "index.html", true));
  // The viewer gets the help file and the topic joined by "::/".
  EXPECT_EQ(shown, std::vector<std::string>{help + "::/index.html"});
  std::remove(help.c_str());
  // With the last argument false, a missing file fails without a box. With true, it is reported
  // along with its path.
  EXPECT_FALSE(desktop_actions::ShowHelpTopic(help, "index.html", false));
  EXPECT_TRUE(boxes_.empty()) << "asked to stay quiet";
  EXPECT_FALSE(desktop_actions::ShowHelpTopic(help, "index.html", true));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("help file is missing"), std::string::npos);
  EXPECT_NE(boxes_[0].text.find(help), std::string::npos) << "where it was looked for";
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/args.txt")) << "no browser, no web address";
  EXPECT_EQ(shown.size(), 1u);
  // An empty help path fails too.
  EXPECT_FALSE(desktop_actions::ShowHelpTopic("", "index.html", true));
}

TEST_F(DesktopActions, MailWithoutAMailProgramTellsTheUser) {
  // PATH holds only the sandbox bin folder, which has no xdg-email yet, so no mail program is
  // found.
  setenv("PATH", (root_ + "/bin").c_str(), 1);
  // The passed text becomes the box text and "Mail" its caption. The call still returns 0.
  EXPECT_EQ(desktop_actions::SendFileByMail(nullptr, "/x/a.zip", "a.zip", "No mail program", "Mail"), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Mail");
  // An empty attachment path returns 1.
  EXPECT_EQ(desktop_actions::SendFileByMail(nullptr, "", "a.zip", "No mail program", "Mail"), 1);
  FakeTool("xdg-email");
  EXPECT_EQ(desktop_actions::SendFileByMail(nullptr, "/x/a.zip", "a.zip", "", ""), 0);
  // The display name goes as the subject and the path as the attachment.
  EXPECT_EQ(RecordedArgs(), (Args{"--subject", "a.zip", "--attach", "/x/a.zip"}));
}

TEST_F(DesktopActions, MessageBoxesFromTheStringTable) {
  static const StringTableEntry kProgram[] = {{1, "Program title"}, {2, "Program text"}};
  static const CStringTable program(kProgram);
  RegisterProgramStringTable(&program);
  // Id 1 gives the caption and id 2 the text, and the handler's IDYES is returned.
  EXPECT_EQ(desktop_actions::MessageBoxFromIds(1, 2, MB_OK | MB_ICONWARNING), IDYES);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Program text");
  EXPECT_EQ(boxes_[0].caption, "Program title");
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONWARNING);
  SetMessageBoxHandler(nullptr);
  // With no handler, a Yes/No box answers IDNO.
  EXPECT_EQ(ShowMessageBox(nullptr, "unattended", "", MB_YESNO), IDNO);
}

TEST_F(DesktopActions, StartFailuresAreNamedFromTheLaunchersError) {
  Write(root_ + "/garbage", "not a program at all\n", 0700);
  const struct {
    std::string file;
    Args arguments;
    int code;
    const char* text;
  } cases[] = {
      {root_ + "/missing.txt", {}, 2, "The specified file was not found."},
      {"no-such-program-anywhere", {"-x"}, 2, "The specified file was not found."},
      // The kernel refuses to run it (ENOEXEC).
      {root_ + "/garbage", {"-x"}, 11, "The .exe file is invalid (non-Win32\u00AB .exe or error in .exe image)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    boxes_.clear();
    // A result of 32 or below is a failure code: 2 for a missing file or program, and 11 when the
    // kernel refuses the file.
    EXPECT_EQ(desktop_actions::ShellExecuteWithMessages("open", c.file, c.arguments), c.code);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  }
  FakeTool("companion");
  boxes_.clear();
  // A result above 32 means the program started, and the argument with a space arrives whole.
  EXPECT_GT(desktop_actions::ShellExecuteWithMessages("open", root_ + "/bin/companion", {"a b"}), 32);
  EXPECT_EQ(RecordedArgs(), Args{"a b"});
  EXPECT_TRUE(boxes_.empty());
  // Every result of 32 or less has its text; one without a text of its own is named.
  const std::pair<int, const char*> texts[] = {
      {0, "The operating system is out of memory or resources."},
      {3, "The specified path was not found."},
      {5, "The operating system denied access to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {26, "A sharing violation occurred."},
      {27, "The file name association is incomplete or invalid."},
      {28, "The DDE transaction could not be completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not be completed because other DDE transactions were being processed."},
      {31, "There is no application associated with the given file name extension."},
      {32, "The specified dynamic-link library was not found."},
      {4, "An unknown error number 4 occurred."},
  };
  // Code 4 has no text of its own and is named by its number.
  for (const auto& [code, text] : texts) EXPECT_EQ(desktop_actions::StartFailureText(code), text) << code;
}

TEST_F(DesktopActions, FormattedMessageBoxesFromTheStringTable) {
  static const StringTableEntry kProgram[] = {
      {6012, "Warning title"}, {425, "Are you sure you would like to delete %d items?"},
      {183, "Unable to process '%s'"}, {7, "Plain text"}};
  static const CStringTable program(kProgram);
  RegisterProgramStringTable(&program);
  // GetResourceModule returns the table that was just registered.
  EXPECT_EQ(desktop_actions::GetResourceModule(), &program);
  // %d takes 12. In the %s case the inserted name keeps its own % sign as text and is not read as
  // a format.
  EXPECT_EQ(desktop_actions::MessageBoxFormatNumber(nullptr, 12, 6012, 425, MB_YESNO), IDYES);
  EXPECT_EQ(desktop_actions::MessageBoxFormatText(nullptr, "a 100% name.zip", 6012, 183, MB_OK), IDYES);
  EXPECT_EQ(desktop_actions::MessageBoxFromIdsOwned(nullptr, 6012, 7, MB_OK | MB_ICONERROR), IDYES);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].text, "Are you sure you would like to delete 12 items?");
  EXPECT_EQ(boxes_[0].caption, "Warning title");
  EXPECT_EQ(boxes_[0].type, static_cast<unsigned>(MB_YESNO));
  EXPECT_EQ(boxes_[1].text, "Unable to process 'a 100% name.zip'");
  EXPECT_EQ(boxes_[2].text, "Plain text");
  EXPECT_EQ(boxes_[2].type, MB_OK | MB_ICONERROR);
}

TEST_F(DesktopActions, ShortcutsAreLaunchersOnTheDesktopAndInTheMenu) {
  std::string menu;
  // The lookup fails while the file does not exist, but it still fills in the path the file would
  // have.
  EXPECT_FALSE(desktop_actions::GetStartMenuFile("Brontal Explorer v2.5.desktop", &menu));
  EXPECT_EQ(menu, root_ + "/data/applications/Brontal Explorer v2.5.desktop");
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "/data/applications"));
  const std::string target = root_ + "/opt/brontal dir/BrontalExplorer";
  // A result of 0 means the launcher was written.
  EXPECT_EQ(desktop_actions::CreateShellLink(target, menu, "BrontalExplorer"), 0);
  EXPECT_TRUE(desktop_actions::GetStartMenuFile("Brontal Explorer v2.5.desktop", nullptr));
  // Name comes from the file name without .desktop, and Comment from the third argument.
  EXPECT_EQ(shell::ReadDesktopEntryValue(menu, "Name"), "Brontal Explorer v2.5");
  EXPECT_EQ(shell::ReadDesktopEntryValue(menu, "Comment"), "BrontalExplorer");
  // The Exec value parses back to the single target path even though the path contains a space.
  EXPECT_EQ(shell::ParseExecValue(shell::ReadDesktopEntryValue(menu, "Exec")), Args{target});
  // A folder that does not exist makes CreateShellLink fail with a nonzero result.
  EXPECT_NE(desktop_actions::CreateShellLink(target, root_ + "/no/such/folder/x.desktop", "x"), 0);
}

TEST_F(DesktopActions, FilesOnTheDesktop) {
  std::string path;
  // As with the menu file, this returns false while the file is missing but still sets the path,
  // and a null path pointer is allowed.
  EXPECT_FALSE(desktop_actions::GetDesktopFile("Brontal.desktop", &path));
  EXPECT_EQ(path, root_ + "/home/Desktop/Brontal.desktop");
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "/home/Desktop"));
  Write(path, "[Desktop Entry]\n");
  EXPECT_TRUE(desktop_actions::GetDesktopFile("Brontal.desktop", nullptr));
}

}  // namespace
