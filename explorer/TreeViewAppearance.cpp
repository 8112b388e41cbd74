#include "TreeViewAppearance.h"

#include <dlfcn.h>

#include <wx/dataview.h>

namespace {

// GTK is loaded with the toolkit; its calls are looked up, not linked.
template <class Function>
Function Gtk(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

constexpr int kGridLinesNone = 0;
constexpr int kGridLinesBoth = 3;

}  // namespace

void ApplyTreeViewAppearance(wxDataViewCtrl* list, const ListAppearance& appearance) {
  void* tree = list->GtkGetTreeView();
  if (tree == nullptr) return;
  using SetInt = void (*)(void*, int);
  if (auto set = Gtk<SetInt>("gtk_tree_view_set_grid_lines")) set(tree, appearance.grid ? kGridLinesBoth : kGridLinesNone);
  if (auto set = Gtk<SetInt>("gtk_tree_view_set_activate_on_single_click")) set(tree, appearance.singleClick);
  if (auto set = Gtk<SetInt>("gtk_tree_view_set_hover_selection")) set(tree, appearance.singleClick);
  list->Refresh();
}

TreeViewState ReadTreeViewState(wxDataViewCtrl* list) {
  TreeViewState state;
  void* tree = list->GtkGetTreeView();
  if (tree == nullptr) return state;
  using GetInt = int (*)(void*);
  if (auto get = Gtk<GetInt>("gtk_tree_view_get_grid_lines")) state.gridLines = get(tree) == kGridLinesBoth;
  if (auto get = Gtk<GetInt>("gtk_tree_view_get_activate_on_single_click")) state.singleClick = get(tree) != 0;
  if (auto get = Gtk<GetInt>("gtk_tree_view_get_hover_selection")) state.hoverSelection = get(tree) != 0;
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
