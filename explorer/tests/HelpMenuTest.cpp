/*
 * Picking the explorer's Help menu items by their menu text, checking the About box and the system
 * information window each opens. Each test lists, before the pick, a handler for each modal window
 * it expects, in the order they appear. After the pick, done() must show every handler was used.
 */
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "AboutBoxGenericModule.h"
#include "ExplorerFrameTest.h"
#include "ModalDriver.h"
#include "MySystemInfoDlg.h"
#include "WxText.h"

namespace {

// The runner's wx environment is registered once, by MainFrameTest.cpp.

class HelpMenu : public ExplorerFrameTest {
 protected:
  void SetUp() override { OpenFrame(); }
  void TearDown() override { CloseFrame(); }
  // Picks a Help menu item by its text, as the user does.
  void Pick(const char* item) {
    // FindMenuItem matches the menu and item labels as written, mnemonics included, and gives
    // wxNOT_FOUND for a missing item. The ASSERT there leaves only Pick, so the test then fails on
    // driver.done().
    const int id = frame_->GetMenuBar()->FindMenuItem("&Help", item);
    ASSERT_NE(id, wxNOT_FOUND) << item;
    EXPECT_TRUE(frame_->ProcessCommand(id));
  }
};

TEST_F(HelpMenu, AboutShowsTheBoxWithItsComponentLineAndSystemInfo) {
  ModalDriver driver;
  driver.When<CAboutBoxGenericModule>([this](CAboutBoxGenericModule* about) {
    EXPECT_EQ(about->GetTitle(), "Brontal Explorer v2.5");
    EXPECT_EQ(about->GetParent(), frame_);
    EXPECT_TRUE(about->FindWindow(CAboutBoxGenericModule::kComponentLineId)->IsShown());
    // The System Info button opens CMySystemInfoDlg while the About box is still modal. So the
    // second About handler at 163 is what closes the box once the info dialog has ended.
    ClickButton(about, CAboutBoxGenericModule::kSystemInfoId);
  });
  driver.When<CMySystemInfoDlg>([](CMySystemInfoDlg* info) { info->EndModal(wxID_OK); });
  driver.When<CAboutBoxGenericModule>([](CAboutBoxGenericModule* about) { ClickButton(about, wxID_OK); });
  Pick("&About Brontal Explorer...");
  EXPECT_TRUE(driver.done());
}

TEST_F(HelpMenu, GetSystemInformationShowsTheMachinesFacts) {
  ModalDriver driver;
  std::string text;
  driver.When<CMySystemInfoDlg>([&](CMySystemInfoDlg* info) {
    EXPECT_EQ(info->GetParent(), nullptr);
    text = FromWx(info->text()->GetValue());
    ClickButton(info, wxID_OK);
  });
  Pick("Get &System Information");
  EXPECT_TRUE(driver.done());
  EXPECT_NE(text.find("--- Processor(s) ---\nManufacturer: "), std::string::npos) << text;
  EXPECT_NE(text.find("CPU Clock Frequency: ~"), std::string::npos);
}

}  // namespace
