/*
 * Runs the shell-facing helpers of CAppUtilities inside ShellSandbox, whose fake tools record the
 * arguments they are given, and keeps every message box in boxes_ instead of showing it. SetUp
 * installs a handler that answers IDYES. TearDown clears the message-box handler, the help viewer
 * and the program string table before the sandbox itself is torn down, so one test's hooks never
 * reach the next. Tests compare the captured texts, captions and flags, and the recorded
 * arguments, with expected values.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../../platform/shell/tests/ShellSandbox.h"
#include "AppUtilities.h"
#include "HelpViewer.h"
#include "MessageBox.h"
#include "Shell.h"
#include "StringTable.h"

namespace {

// One captured message box, with the flags it was asked to show.
struct Box {
  std::string text, caption;
  unsigned type;
};

// Captures every message box; answers Yes.
class UtilityShell : public ShellSandbox {
 protected:
  void SetUp() override {
    ShellSandbox::SetUp();
    SetMessageBoxHandler([this](wxWindow*, const std::string& text, const std::string& caption,
                                unsigned type) {
      boxes_.push_back({text, caption, type});
      // Yes is the answer for every box, so confirmation paths continue.
      return IDYES;
    });
  }
  void TearDown() override {
    // The hooks are cleared first, while the sandbox they may refer to still exists.
    SetMessageBoxHandler(nullptr);
    SetHelpViewer(nullptr);
    RegisterProgramStringTable(nullptr);
    ShellSandbox::TearDown();
  }
  std::vector<Box> boxes_;
  CAppUtilities utils_;
};

TEST_F(UtilityShell, FailedStartsAreShownWithTheirTexts) {
  // A missing file fails before any tool runs and produces the first box.
  EXPECT_FALSE(utils_.OpenPath(root_ + "/missing.txt"));
  FakeTool("xdg-open");
  Write(root_ + "/doc.unknown", "x");
  setenv("FAKE_EXIT", "3", 1);
  // The expected texts tie exit status 3 of the opening tool to "no associated application" and
  // status 1 to the unknown-error text carrying that number.
  EXPECT_FALSE(utils_.OpenPath(root_ + "/doc.unknown"));
  setenv("FAKE_EXIT", "1", 1);
  EXPECT_EQ(utils_.ShellExecuteWithMessages("open", root_ + "/doc.unknown", ""), 1);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].text, "The specified file was not found.");
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes_[1].text, "There is no application associated with the given file name extension.");
  EXPECT_EQ(boxes_[2].text, "An unknown error number 1 occured.");
}

TEST_F(UtilityShell, ProgramsGetTheExtraArgumentAsOneArgument) {
  FakeTool("companion");
  // The quoted extra argument arrives as one argument with its quotes removed; a leading '-' gets
  // "./" so it is read as a path rather than an option.
  EXPECT_TRUE(utils_.OpenWithParameters(root_ + "/bin/companion", "-open",
                                        "\"-odd name; rm -rf ~.zip\""));
  EXPECT_EQ(RecordedArgs(), (Args{"-open", "./-odd name; rm -rf ~.zip"}));
  // A document goes to its associated program.
  FakeTool("xdg-open");
  Write(root_ + "/view me.txt", "x");
  EXPECT_TRUE(utils_.OpenWithParameters(root_ + "/view me.txt"));
  EXPECT_EQ(RecordedArgs(), Args{root_ + "/view me.txt"});
  // An extracted file that carries the executable bit is opened, not run.
  Write(root_ + "/readme.txt", "#!/bin/sh\necho ran > \"$OUT\"\n", 0700);
  // A file with the executable bit still goes to the opener as a path and is not run itself.
  EXPECT_TRUE(utils_.OpenWithParameters(root_ + "/readme.txt"));
  EXPECT_EQ(RecordedArgs(), Args{root_ + "/readme.txt"});
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(UtilityShell, AMissingHelpFileIsNamedNeverLookedUpOnline) {
  FakeTool("xdg-open");
  std::vector<std::string> shown;
  SetHelpViewer([&](const std::string& address) {
    shown.push_back(address);
    return true;
  });
  const std::string help = root_ + "/help.chm";
  Write(help, "x");
  EXPECT_TRUE(utils_.ShowHelpTopic(help, "index.html", true));
  // The viewer gets the help file path, "::/" and the topic.
  EXPECT_EQ(shown, std::vector<std::string>{help + "::/index.html"});
  std::remove(help.c_str());
  // With false a missing file fails without a box; with true one box names the missing file and
  // where it was looked for.
  EXPECT_FALSE(utils_.ShowHelpTopic(help, "index.html", false));
  EXPECT_TRUE(boxes_.empty()) << "asked to stay quiet";
  EXPECT_FALSE(utils_.ShowHelpTopic(help, "index.html", true));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("help file is missing"), std::string::npos);
  EXPECT_NE(boxes_[0].text.find(help), std::string::npos) << "where it was looked for";
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  // No args.txt means the fake opener never ran, so no web address was opened.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/args.txt")) << "no browser, no web address";
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(utils_.ShowHelpTopic("", "index.html", true));
}

TEST_F(UtilityShell, MailWithoutAMailProgramTellsTheUser) {
  // PATH holds only the sandbox's bin folder, which has no mail tool yet.
  setenv("PATH", (root_ + "/bin").c_str(), 1);
  // Without a mail tool the call returns 0 and shows the given text under the given caption.
  EXPECT_EQ(utils_.SendFileByMail(nullptr, "/x/a.zip", "a.zip", "No mail program", "Mail"), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Mail");
  // An empty file path returns 1.
  EXPECT_EQ(utils_.SendFileByMail(nullptr, "", "a.zip", "No mail program", "Mail"), 1);
  FakeTool("xdg-email");
  EXPECT_EQ(utils_.SendFileByMail(nullptr, "/x/a.zip", "a.zip", "", ""), 0);
  // The mail tool gets the subject and then the attachment.
  EXPECT_EQ(RecordedArgs(), (Args{"--subject", "a.zip", "--attach", "/x/a.zip"}));
}

TEST_F(UtilityShell, MessageBoxesFromTheStringTable) {
  static const StringTableEntry kProgram[] = {
      {6012, "Warning!"}, {425, "Delete %d items?"}, {546, "ZIP File '%s' is bad"}};
  static const StringTableEntry kOther[] = {{1, "Other title"}, {2, "Other text"}};
  static const CStringTable program(kProgram), other(kOther);
  RegisterProgramStringTable(&program);
  // The text with id 425 is formatted with the number 3, and the caption is read from id 6012.
  EXPECT_EQ(utils_.MessageBoxFormatNumber(nullptr, 3, 6012, 425, MB_YESNO), IDYES);
  utils_.MessageBoxFormatText(nullptr, "%s.zip", 6012, 546, MB_OK);
  // Later lookups come from this table instead of the program table.
  utils_.SetResourceModule(&other);
  utils_.MessageBoxFromIds(1, 2, MB_OK | MB_ICONWARNING);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].text, "Delete 3 items?");
  EXPECT_EQ(boxes_[0].caption, "Warning!");
  // The text argument is inserted as given, so "%s" inside it stays literal.
  EXPECT_EQ(boxes_[1].text, "ZIP File '%s.zip' is bad");
  EXPECT_EQ(boxes_[2].text, "Other text");
  EXPECT_EQ(boxes_[2].caption, "Other title");
  SetMessageBoxHandler(nullptr);
  // With no handler installed, a Yes/No box answers No.
  EXPECT_EQ(ShowMessageBox(nullptr, "unattended", "", MB_YESNO), IDNO);
}

TEST_F(UtilityShell, SpecialFoldersAndLaunchers) {
  std::string path;
  EXPECT_FALSE(utils_.GetDesktopFile("Brontal.desktop", &path));
  // The path is filled in even when the file does not exist.
  EXPECT_EQ(path, root_ + "/home/Desktop/Brontal.desktop");
  ASSERT_TRUE(utils_.CreateFolderTree(root_ + "/home/Desktop"));
  // Zero means the launcher file was written; its Name entry holds the title.
  EXPECT_EQ(utils_.CreateShellLink("/opt/brontal/BrontalExplorer", path, "Brontal Explorer"), 0);
  EXPECT_TRUE(utils_.GetDesktopFile("Brontal.desktop", nullptr));
  EXPECT_EQ(shell::ReadDesktopEntryValue(path, "Name"), "Brontal Explorer");
  // A folder that does not exist makes the call return nonzero.
  EXPECT_NE(utils_.CreateShellLink("/opt/x", root_ + "/none/x.desktop", ""), 0);
  EXPECT_FALSE(utils_.GetQuickLaunchFile("Brontal.desktop", &path));
  // No quick-launch location is found, so the path comes back empty.
  EXPECT_EQ(path, "");
  EXPECT_TRUE(utils_.GetWindowsFolderFile("sh", &path));
  EXPECT_EQ(path, "/usr/bin/sh");
}

}  // namespace
