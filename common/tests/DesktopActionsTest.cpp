#include <gtest/gtest.h>

#include <filesystem>

#include "../../platform/shell/tests/ShellSandbox.h"
#include "DesktopActions.h"
#include "FolderTrees.h"
#include "HelpViewer.h"
#include "MessageBox.h"
#include "Shell.h"
#include "StringTable.h"

namespace {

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
  EXPECT_FALSE(desktop_actions::OpenPath(root_ + "/missing.txt"));
  FakeTool("xdg-open");
  Write(root_ + "/doc.unknown", "x");
  setenv("FAKE_EXIT", "3", 1);
  EXPECT_FALSE(desktop_actions::OpenPath(root_ + "/doc.unknown"));
  setenv("FAKE_EXIT", "1", 1);
  EXPECT_FALSE(desktop_actions::OpenPath(root_ + "/doc.unknown"));
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].text, "The specified file was not found.");
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes_[1].text, "There is no application associated with the given file name extension.");
  EXPECT_EQ(boxes_[2].text, "An unknown error number 1 occured.");
}

TEST_F(DesktopActions, ProgramsGetTheExtraArgumentAsOneArgument) {
  FakeTool("companion");
  EXPECT_TRUE(desktop_actions::OpenWithParameters(root_ + "/bin/companion", "-open",
                                        "\"-odd name; rm -rf ~.zip\""));
  EXPECT_EQ(RecordedArgs(), (Args{"-open", "./-odd name; rm -rf ~.zip"}));
  // A document goes to its associated program.
  FakeTool("xdg-open");
  Write(root_ + "/view me.txt", "x");
  EXPECT_TRUE(desktop_actions::OpenWithParameters(root_ + "/view me.txt"));
  EXPECT_EQ(RecordedArgs(), Args{root_ + "/view me.txt"});
  // An extracted file that carries the executable bit is opened, not run.
  Write(root_ + "/readme.txt", "#!/bin/sh\necho ran > \"$OUT\"\n", 0700);
  EXPECT_TRUE(desktop_actions::OpenWithParameters(root_ + "/readme.txt"));
  EXPECT_EQ(RecordedArgs(), Args{root_ + "/readme.txt"});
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
  EXPECT_EQ(shown, std::vector<std::string>{help + "::/index.html"});
  std::remove(help.c_str());
  EXPECT_FALSE(desktop_actions::ShowHelpTopic(help, "index.html", false));
  EXPECT_TRUE(boxes_.empty()) << "asked to stay quiet";
  EXPECT_FALSE(desktop_actions::ShowHelpTopic(help, "index.html", true));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("help file is missing"), std::string::npos);
  EXPECT_NE(boxes_[0].text.find(help), std::string::npos) << "where it was looked for";
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/args.txt")) << "no browser, no web address";
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(desktop_actions::ShowHelpTopic("", "index.html", true));
}

TEST_F(DesktopActions, MailWithoutAMailProgramTellsTheUser) {
  setenv("PATH", (root_ + "/bin").c_str(), 1);
  EXPECT_EQ(desktop_actions::SendFileByMail(nullptr, "/x/a.zip", "a.zip", "No mail program", "Mail"), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Mail");
  EXPECT_EQ(desktop_actions::SendFileByMail(nullptr, "", "a.zip", "No mail program", "Mail"), 1);
  FakeTool("xdg-email");
  EXPECT_EQ(desktop_actions::SendFileByMail(nullptr, "/x/a.zip", "a.zip", "", ""), 0);
  EXPECT_EQ(RecordedArgs(), (Args{"--subject", "a.zip", "--attach", "/x/a.zip"}));
}

TEST_F(DesktopActions, MessageBoxesFromTheStringTable) {
  static const StringTableEntry kProgram[] = {{1, "Program title"}, {2, "Program text"}};
  static const CStringTable program(kProgram);
  RegisterProgramStringTable(&program);
  EXPECT_EQ(desktop_actions::MessageBoxFromIds(1, 2, MB_OK | MB_ICONWARNING), IDYES);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Program text");
  EXPECT_EQ(boxes_[0].caption, "Program title");
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONWARNING);
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(ShowMessageBox(nullptr, "unattended", "", MB_YESNO), IDNO);
}

TEST_F(DesktopActions, FilesOnTheDesktop) {
  std::string path;
  EXPECT_FALSE(desktop_actions::GetDesktopFile("Brontal.desktop", &path));
  EXPECT_EQ(path, root_ + "/home/Desktop/Brontal.desktop");
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "/home/Desktop"));
  Write(path, "[Desktop Entry]\n");
  EXPECT_TRUE(desktop_actions::GetDesktopFile("Brontal.desktop", nullptr));
}

}  // namespace
