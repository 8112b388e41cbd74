#include "TreeViewAppearance.h"

#include <wx/dataview.h>

#include "GtkGlue.h"

void ApplyTreeViewAppearance(wxDataViewCtrl* list, const ListAppearance& appearance) {
  void* tree = list->GtkGetTreeView();
  if (tree == nullptr) return;
  // A click that opens a row also selects the row under the pointer.
  gtk_glue::SetTreeViewLook(tree, {appearance.grid, appearance.singleClick, appearance.singleClick});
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
  void* tree = list->GtkGetTreeView();
  using NewPath = void* (*)(int*, size_t);
  using SetCursor = void (*)(void*, void*, void*, int);
  using FreePath = void (*)(void*);
  const auto newPath = Gtk<NewPath>("gtk_tree_path_new_from_indicesv");
  const auto setCursor = Gtk<SetCursor>("gtk_tree_view_set_cursor");
  const auto freePath = Gtk<FreePath>("gtk_tree_path_free");
  if (tree == nullptr || !newPath || !setCursor || !freePath) return;
  int index = static_cast<int>(row);
  void* path = newPath(&index, 1);
  setCursor(tree, path, nullptr, 0);
  freePath(path);
}
