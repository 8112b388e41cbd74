/*
 * Carries the list's appearance settings over to the GTK tree view behind a wxDataViewCtrl, reads
 * that view's behaviour back, and moves its cursor row, each through the tree view handle the
 * control gives out.
 */
#include "TreeViewAppearance.h"

#include <wx/dataview.h>

#include "GtkGlue.h"

void ApplyTreeViewAppearance(wxDataViewCtrl* list, const ListAppearance& appearance) {
  void* tree = list->GtkGetTreeView();
  if (tree == nullptr) return;
  // A click that opens a row also selects the row under the pointer.
  gtk_glue::SetTreeViewLook(tree, {appearance.grid, appearance.singleClick, appearance.singleClick});
  // Redraws so that changed grid lines show at once.
  list->Refresh();
}

TreeViewState ReadTreeViewState(wxDataViewCtrl* list) {
  TreeViewState state;
  void* tree = list->GtkGetTreeView();
  if (tree == nullptr) return state;
  const gtk_glue::TreeViewLook look = gtk_glue::GetTreeViewLook(tree);
  state.gridLines = look.gridLines;
  state.singleClick = look.singleClick;
  state.hoverSelection = look.hoverSelection;
  return state;
}

void SetTreeViewCursorRow(wxDataViewCtrl* list, unsigned row) {
  gtk_glue::SetTreeViewCursor(list->GtkGetTreeView(), static_cast<int>(row));
}
