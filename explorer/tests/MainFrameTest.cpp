#include <wx/frame.h>

#include "ExplorerStrings.h"
#include "GuiTestMain.h"
#include "MainFrame.h"

namespace {
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);
}

TEST(MainFrame, OpensWithTitleAndMinimumSize) {
  RegisterProgramStringTable(&kExplorerStringTable);
  auto* frame = new CMainFrame();
  frame->Show();
  wxYield();
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetTitle(), "Brontal Explorer 2.5");
  EXPECT_GE(frame->GetSize().GetWidth(), 480);
  frame->Destroy();
  wxYield();
  RegisterProgramStringTable(nullptr);
}
