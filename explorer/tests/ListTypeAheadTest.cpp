// Typing a name in the entry list goes to the entry that starts with it, the
// whole name and not only its first letter, as in GTK's own lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "ListColumns.h"
#include "TempFileList.h"
#include "XTestHand.h"

#if BRONTAL_HAVE_XTEST
namespace {

namespace fs = std::filesystem;

using ListTypeAhead = ExplorerFrameTest;

TEST_F(ListTypeAhead, AWholeNameTypedQuicklySelectsItsEntry) {
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  ASSERT_FALSE(work.empty());
  for (const char* name : {"alpha.txt", "reply.txt", "report.txt", "rest.txt"}) std::ofstream(work + name) << name;
  ASSERT_EQ(std::system(("cd '" + work + "' && zip -q names.zip alpha.txt reply.txt report.txt rest.txt").c_str()), 0);
  OpenFrame(wxRect(0, 0, 800, 560));
  Wait(200);
  ASSERT_EQ(frame_->OpenArchive(work + "names.zip", ""), 0);
  CBrontalExplorerListView* list = frame_->GetListView();
  auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
  ASSERT_EQ(model->GetCount(), 4u);
  const wxRect first = list->GetItemRect(model->GetItem(0), list->GetColumn(0));
  const wxPoint onFirst = list->GetMainWindow()->ClientToScreen(first.GetPosition() + wxPoint(first.width / 2, first.height / 2));
  auto selectedName = [&] {
    const std::vector<size_t> rows = list->SelectedRows();
    return rows.size() == 1 ? list->listing().ColumnTextOf(rows.front(), COL_NAME) : std::string("(none or several)");
  };
  const struct {
    std::vector<KeySym> keys;
    const char* selected;
  } cases[] = {
      {{XK_r, XK_e, XK_p, XK_o}, "report.txt"},
      {{XK_r, XK_e, XK_s}, "rest.txt"},
      {{XK_r, XK_e, XK_p, XK_l, XK_y, XK_period, XK_t}, "reply.txt"},
  };
  for (const auto& c : cases) {
    XTestHand hand;
    ASSERT_TRUE(hand.Do([&](XTestHand& h) {
      h.Click(onFirst);  // the list in focus, its first entry chosen
      h.Pause(1500);     // a pause ends the name typed before
      for (const KeySym key : c.keys) h.Key(key);
      h.Pause(200);
    }));
    Wait(100);
    EXPECT_EQ(selectedName(), c.selected);
  }
  CloseFrame();
  std::error_code ignored;
  fs::remove_all(work, ignored);
}

}  // namespace
#endif
