// Which of the folder tree and the entry list has the keyboard focus shows on
// the screen: the selection in the focused view wears the accent colour, the
// other's a grey, so a user moving between them with Tab or the mouse sees it.
#include <gtest/gtest.h>

#include <map>


#include "ArchiveFolderTreeCtrl.h"
#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "ListColumns.h"
#include "XTestHand.h"

#if BRONTAL_HAVE_XTEST
#include <X11/Xutil.h>
#include "TestPaths.h"
#endif

#if BRONTAL_HAVE_XTEST
namespace {

// The commonest colour of an area of the screen (as the X server holds it): a
// row's fill, not its text.
wxColour Fill(wxWindow* window, const wxRect& area) {
  const wxPoint at = window->ClientToScreen(area.GetPosition());
  std::map<unsigned long, int> counts;
  if (Display* display = XOpenDisplay(nullptr)) {
    if (XImage* shot = XGetImage(display, DefaultRootWindow(display), at.x, at.y, area.width, area.height,
                                 AllPlanes, ZPixmap)) {
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) ++counts[XGetPixel(shot, x, y) & 0xFFFFFF];
      XDestroyImage(shot);
    }
    XCloseDisplay(display);
  }
  unsigned long commonest = 0;
  int most = 0;
  for (const auto& [pixel, count] : counts)
    if (count > most) {
      most = count;
      commonest = pixel;
    }
  return wxColour((commonest >> 16) & 0xFF, (commonest >> 8) & 0xFF, commonest & 0xFF);
}

int Distance(const wxColour& a, const wxColour& b) {
  return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
}

using FocusVisible = ExplorerFrameTest;

TEST_F(FocusVisible, TheSelectionShowsWhetherTheTreeOrTheListHasTheFocus) {
  OpenFrame(wxRect(0, 0, 800, 560));
  Wait(200);
  ASSERT_EQ(frame_->OpenArchive(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", ""), 0);
  Wait(200);
  CArchiveFolderTreeCtrl* tree = frame_->GetTreeView()->tree();
  CBrontalExplorerListView* list = frame_->GetListView();
  wxRect node;
  ASSERT_TRUE(tree->GetBoundingRect(tree->GetRootItem(), node, true));
  auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
  ASSERT_GT(model->GetCount(), 0u);
  const wxRect row = list->GetItemRect(model->GetItem(0), list->GetColumn(0));
  // Inside the row and the node (as far as the pane shows it), clear of their edges.
  const wxRect rowInside = wxRect(row).Deflate(4, 3);
  const wxRect nodeInside = wxRect(node).Intersect(wxRect(tree->GetClientSize())).Deflate(2, 2);
  const wxPoint onNode = tree->ClientToScreen(node.GetPosition() + wxPoint(6, node.height / 2));
  const wxPoint onRow = list->GetMainWindow()->ClientToScreen(row.GetPosition() + wxPoint(row.width / 2, row.height / 2));

  XTestHand hand;
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Click(onNode); }));
  Wait(200);
  ASSERT_TRUE(tree->HasFocus());
  ASSERT_TRUE(tree->IsSelected(tree->GetRootItem()));
  const wxColour nodeFocused = Fill(tree, nodeInside);
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Click(onRow); }));
  Wait(200);
  ASSERT_TRUE(list->IsSelected(model->GetItem(0)));
  const wxColour rowFocused = Fill(list->GetMainWindow(), rowInside);
  const wxColour nodeUnfocused = Fill(tree, nodeInside);
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Click(onNode); }));
  Wait(200);
  const wxColour rowUnfocused = Fill(list->GetMainWindow(), rowInside);

  EXPECT_GT(Distance(nodeFocused, nodeUnfocused), 60) << nodeFocused.GetAsString().utf8_string() << " and "
                                                      << nodeUnfocused.GetAsString().utf8_string();
  EXPECT_GT(Distance(rowFocused, rowUnfocused), 60) << rowFocused.GetAsString().utf8_string() << " and "
                                                    << rowUnfocused.GetAsString().utf8_string();
  // The focused views wear one colour, the unfocused ones another.
  EXPECT_LT(Distance(nodeFocused, rowFocused), 30);
  EXPECT_LT(Distance(nodeUnfocused, rowUnfocused), 30);
  CloseFrame();
}

}  // namespace
#endif
