// The help pane over the built help file and the tips pane, in a window of
// their own under Xvfb.
#include <algorithm>
#include <filesystem>

#include <wx/aui/aui.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/hyperlink.h>
#include <wx/toolbar.h>

#include "DynamicHelpPane.h"
#include "ExplorerStrings.h"
#include "GuiTestMain.h"
#include "ScrollingTipInfoPane.h"
#include "StderrCapture.h"
#include "StringTable.h"
#include "TipScrollWnd.h"
#include "TestPaths.h"

namespace {

// The help file is looked for in the build folder; the help test skips when it was not built.
const std::string kHelpFile = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerHlp.CHM";

// Each test gets an 800 by 600 frame managed by a wxAuiManager, and its own GUI event loop, active
// for the fixture's lifetime.
class Panes : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramStringTable(&kExplorerStringTable);
    frame_ = new wxFrame(nullptr, wxID_ANY, "panes", wxDefaultPosition, wxSize(800, 600));
    aui_.SetManagedWindow(frame_);
  }
  void TearDown() override {
    // The manager is uninitialised before the frame is destroyed, so it no longer handles a frame
    // that is going away.
    aui_.UnInit();
    frame_->Destroy();
    // Destroy defers the deletion, and the yield lets it happen before the string table is
    // cleared.
    wxYield();
    RegisterProgramStringTable(nullptr);
  }
  // Wait yields for a span of wall time, so timers and idle handlers run as they would for a user,
  // sleeping 5 ms between yields.
  void Wait(int milliseconds) {
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end) {
      wxYield();
      wxMilliSleep(5);
    }
  }
  void ShowPane(wxWindow* pane, bool show) {
    aui_.GetPane(pane).Show(show);
    // A pane's shown state takes effect only once Update applies it.
    aui_.Update();
  }

  wxGUIEventLoop loop_;
  // The activator is declared after loop_, so it is built after the loop it takes and destroyed
  // before it.
  wxEventLoopActivator activate_{&loop_};
  wxFrame* frame_ = nullptr;
  wxAuiManager aui_;
};

}  // namespace

TEST_F(Panes, HelpPaneLoadsItsIndexOnceAndKeepsThePageTheUserLeft) {
  if (!std::filesystem::exists(kHelpFile)) GTEST_SKIP() << "chmcmd (fp-utils) missing: no help file built";
  // The pane asks a callable for the help file's path rather than taking it at construction.
  auto* pane = new CDynamicHelpDockingViewDlg(frame_, [] { return kHelpFile; });
  aui_.AddPane(pane, wxAuiPaneInfo().Name("help").Right().Hide());
  aui_.AddPane(new wxWindow(frame_, wxID_ANY), wxAuiPaneInfo().CenterPane());
  aui_.Update();
  frame_->Show();
  Wait(60);
  // A pane added hidden has loaded nothing.
  EXPECT_FALSE(pane->navigated()) << "hidden: nothing loaded";

  ShowPane(pane, true);
  // Navigating to the index loads it the first time; the same call after hiding and showing at 547
  // leaves the page the user was on.
  pane->NavigateToIndex(false);
  EXPECT_EQ(pane->page()->GetOpenedPageTitle(), "Brontal Explorer Help");
  pane->OnHelpContents();
  EXPECT_EQ(pane->page()->GetOpenedPageTitle(), "What is Brontal Explorer?");
  ShowPane(pane, false);
  ShowPane(pane, true);
  pane->NavigateToIndex(false);
  EXPECT_EQ(pane->page()->GetOpenedPageTitle(), "What is Brontal Explorer?") << "the page stays";

  // The buttons, as the user presses them.
  auto press = [&](int id) {
    wxCommandEvent event(wxEVT_TOOL, id);
    for (wxWindow* child : pane->GetChildren())
      if (auto* bar = dynamic_cast<wxToolBar*>(child)) {
        event.SetEventObject(bar);
        bar->ProcessWindowEvent(event);
      }
  };
  // Search, Back, Forward and Index move through the pane's history in the order a user would see.
  press(CDynamicHelpDockingViewDlg::kSearchId);
  EXPECT_EQ(pane->page()->GetOpenedPageTitle(), "Frequently asked questions");
  press(CDynamicHelpDockingViewDlg::kBackId);
  EXPECT_EQ(pane->page()->GetOpenedPageTitle(), "What is Brontal Explorer?");
  press(CDynamicHelpDockingViewDlg::kForwardId);
  EXPECT_EQ(pane->page()->GetOpenedPageTitle(), "Frequently asked questions");
  press(CDynamicHelpDockingViewDlg::kIndexId);
  EXPECT_EQ(pane->page()->GetOpenedPageTitle(), "Brontal Explorer Help");
}

// Both panes make their controls when first shown, whoever shows them, in the
// room they asked for: no scroll bar is squeezed below its size on the way.
TEST_F(Panes, AHiddenPaneMakesItsControlsWhenFirstShown) {
  // Standard error is captured from the start, so the checks at 599 cover every message printed
  // while the panes are made and laid out.
  StderrCapture capture;
  auto* help = new CDynamicHelpDockingViewDlg(frame_, [] { return kHelpFile; });
  auto* tips = new CScrollingTipInfoDockingView(frame_);
  aui_.AddPane(help, wxAuiPaneInfo().Name("help").Right().Hide());
  // The tips pane asks for a height of 100; both panes start hidden.
  aui_.AddPane(tips, wxAuiPaneInfo().Name("tips").Bottom().BestSize(-1, 100).Hide());
  aui_.AddPane(new wxWindow(frame_, wxID_ANY), wxAuiPaneInfo().CenterPane());
  aui_.Update();
  frame_->Show();
  Wait(60);
  // Hidden panes have made no child controls yet.
  EXPECT_TRUE(help->GetChildren().empty());
  EXPECT_TRUE(tips->GetChildren().empty());

  ShowPane(help, true);
  ShowPane(tips, true);
  Wait(60);
  // The toolbar is the help pane's first child, made only when it was first shown.
  auto* bar = dynamic_cast<wxToolBar*>(help->GetChildren().GetFirst()->GetData());
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(bar->FindById(CDynamicHelpDockingViewDlg::kContentsId), nullptr);
  auto* scroll = dynamic_cast<CTipScrollWnd*>(tips->FindWindow(CScrollingTipInfoDockingView::kScrollId));
  ASSERT_NE(scroll, nullptr);
  // The scroll window starts with the first tip.
  EXPECT_EQ(scroll->GetText(), CScrollingTipInfoDockingView::Tips()[0]);
  EXPECT_NE(tips->FindWindow(CScrollingTipInfoDockingView::kPauseId), nullptr);
  // Laid out in the pane's space, not heaped in a corner.
  EXPECT_GT(scroll->GetSize().x, 100);
  EXPECT_GT(help->GetChildren().GetLast()->GetData()->GetSize().y, 100);
  EXPECT_GT(help->GetSize().x, 100);
  const std::string printed = capture.Stop();
  EXPECT_EQ(printed.find("Gtk-"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("GLib-"), std::string::npos) << printed;
}

TEST_F(Panes, TipsPaneCyclesThroughTheTipsAndItsLinksPauseAndResume) {
  auto* pane = new CScrollingTipInfoDockingView(frame_);
  aui_.AddPane(pane, wxAuiPaneInfo().Name("tips").Bottom().BestSize(-1, 100));
  aui_.AddPane(new wxWindow(frame_, wxID_ANY), wxAuiPaneInfo().CenterPane());
  aui_.Update();
  frame_->Show();
  // The tips list is one static list shared by every tips pane.
  const std::vector<std::string>& tips = CScrollingTipInfoDockingView::Tips();
  ASSERT_GE(tips.size(), 2u);
  EXPECT_NE(tips[0].find("Hello and Welcome to The New 'Brontal Explorer v2.5'!"), std::string::npos);
  // The welcome promises only what the pane offers: its "More..." link to the help.
  EXPECT_EQ(tips[0].find("Registration"), std::string::npos);
  EXPECT_EQ(tips[0].find("Online"), std::string::npos);
  CTipScrollWnd* scroll = pane->scrollWindow();
  EXPECT_EQ(scroll->GetText(), tips[0]) << "the welcome text first";
  // The next tip's place is shared by every pane: an earlier one may have moved it.
  pane->OnNextTipMessage();
  // The search finds where the next tip landed, since its place is shared.
  const auto first = std::find(tips.begin(), tips.end(), scroll->GetText());
  ASSERT_NE(first, tips.end()) << scroll->GetText();
  // Stepping tips.size() times wraps around the list: with 5 tips and a start at 3, step 2 gives
  // index 0.
  for (size_t i = 1; i < tips.size() + 1; ++i) {
    pane->OnNextTipMessage();
    EXPECT_EQ(scroll->GetText(), tips[(first - tips.begin() + i) % tips.size()]);
  }
  auto* more = dynamic_cast<wxHyperlinkCtrl*>(pane->FindWindow(CScrollingTipInfoDockingView::kMoreId));
  ASSERT_NE(more, nullptr);
  // The "More..." link's label appears quoted in the welcome text.
  EXPECT_NE(tips[0].find('"' + more->GetLabel().utf8_string() + '"'), std::string::npos);

  // The text moves a pixel every 30 ms; Pause stops it, Next Tip lets it go on.
  Wait(100);
  // Over the following 200 ms the offset has moved.
  const int moving = scroll->scroll().offset;
  Wait(200);
  EXPECT_NE(scroll->scroll().offset, moving);
  // The lambda sends a hyperlink event from the named link to the pane, as a click would.
  auto click = [&](int id) {
    wxHyperlinkEvent event(pane->FindWindow(id), id, "");
    pane->ProcessWindowEvent(event);
  };
  click(CScrollingTipInfoDockingView::kPauseId);
  const int paused = scroll->scroll().offset;
  Wait(200);
  // While paused, the offset stays put through 200 ms.
  EXPECT_EQ(scroll->scroll().offset, paused);
  click(CScrollingTipInfoDockingView::kNextTipId);
  Wait(200);
  // Next Tip lets the text move again.
  EXPECT_NE(scroll->scroll().offset, paused);
}
