// A column dragged to another place in the list's header keeps that place
// after a restart.
#include <gtk/gtk.h>

#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "ListColumns.h"
#include "UserDrivenWindow.h"

namespace {

int PositionOfKind(CBrontalExplorerListView* list, int kind) {
  for (unsigned i = 0; i < list->GetColumnCount(); ++i)
    if (static_cast<int>(list->GetColumn(i)->GetModelColumn()) == kind)
      return list->GetColumnPosition(list->GetColumn(i));
  return -1;
}

using ColumnDrag = ExplorerFrameTest;

TEST_F(ColumnDrag, AColumnMovedInTheHeaderKeepsItsPlaceAfterARestart) {
  OpenFrame();
  user::Settle();
  CBrontalExplorerListView* list = frame_->GetListView();
  ASSERT_GT(list->GetColumnCount(), 2u);
  const int kind = static_cast<int>(list->GetColumn(list->GetColumnCount() - 1)->GetModelColumn());
  ASSERT_NE(PositionOfKind(list, kind), 0);
  // What the header does when the user drops a dragged column before the first one.
  gtk_tree_view_move_column_after(GTK_TREE_VIEW(list->GtkGetTreeView()),
                                  GTK_TREE_VIEW_COLUMN(list->GetColumn(list->GetColumnCount() - 1)->GetGtkHandle()),
                                  nullptr);
  user::Settle();
  ASSERT_EQ(PositionOfKind(list, kind), 0);
  EXPECT_EQ(list->columnState().headerOrder[0], kind);
  CloseFrame();
  user::Settle();

  OpenFrame();
  user::Settle();
  EXPECT_EQ(PositionOfKind(frame_->GetListView(), kind), 0) << "restored after the restart";
  CloseFrame();
  user::Settle();
}

}  // namespace
