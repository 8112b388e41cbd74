/*
 * Opens the explorer's main frame through the shared frame fixture, with message boxes answered
 * unseen, and checks that it is shown with its title and a minimum width.
 */
#include <wx/frame.h>

#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"

namespace {
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new ExplorerWxEnvironment);

using MainFrame = ExplorerFrameTest;

TEST_F(MainFrame, OpensWithTitleAndMinimumSize) {
  AnswerMessageBoxesUnseen();
  OpenFrame();
  EXPECT_TRUE(frame_->IsShown());
  EXPECT_EQ(frame_->GetTitle(), "Brontal Explorer 2.5");
  EXPECT_GE(frame_->GetSize().GetWidth(), 480);
  CloseFrame();
}

}  // namespace
