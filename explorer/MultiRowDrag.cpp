#include "MultiRowDrag.h"

#include <dlfcn.h>

namespace {

template <class Function>
Function Gtk(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

using Callback = void (*)();
constexpr int kButtonPress = 4;                   // GDK_BUTTON_PRESS
constexpr unsigned kSelectModifiers = 1u | 4u;    // GDK_SHIFT_MASK | GDK_CONTROL_MASK

void FreePath(void*& path) {
  if (path == nullptr) return;
  if (auto free = Gtk<void (*)(void*)>("gtk_tree_path_free")) free(path);
  path = nullptr;
}

}  // namespace

MultiRowDrag::~MultiRowDrag() {
  auto disconnect = Gtk<void (*)(void*, unsigned long)>("g_signal_handler_disconnect");
  if (tree_ != nullptr && disconnect != nullptr) {
    if (pressId_ != 0) disconnect(tree_, pressId_);
    if (releaseId_ != 0) disconnect(tree_, releaseId_);
  }
  if (tree_ != nullptr) {
    auto selectionOf = Gtk<void* (*)(void*)>("gtk_tree_view_get_selection");
    auto setFunction = Gtk<void (*)(void*, void*, void*, void*)>("gtk_tree_selection_set_select_function");
    if (selectionOf != nullptr && setFunction != nullptr) setFunction(selectionOf(tree_), nullptr, nullptr, nullptr);
  }
  FreePath(pressedPath_);
}

bool MultiRowDrag::Attach(void* treeView) {
  auto connect = Gtk<unsigned long (*)(void*, const char*, Callback, void*, void*, int)>("g_signal_connect_data");
  auto selectionOf = Gtk<void* (*)(void*)>("gtk_tree_view_get_selection");
  auto setFunction = Gtk<void (*)(void*, void*, void*, void*)>("gtk_tree_selection_set_select_function");
  if (treeView == nullptr || connect == nullptr || selectionOf == nullptr || setFunction == nullptr) return false;
  tree_ = treeView;
  pressId_ = connect(tree_, "button-press-event", reinterpret_cast<Callback>(&MultiRowDrag::OnPress), this, nullptr, 0);
  releaseId_ = connect(tree_, "button-release-event", reinterpret_cast<Callback>(&MultiRowDrag::OnRelease), this,
                       nullptr, 0);
  setFunction(selectionOf(tree_), reinterpret_cast<void*>(&MultiRowDrag::MaySelect), this, nullptr);
  // Once the drag runs, the held selection is what it carries.
  dragBegun_.Connect(tree_, "drag-begin", [this] { FreePath(pressedPath_); });
  return pressId_ != 0 && releaseId_ != 0;
}

int MultiRowDrag::OnPress(void* widget, void* event, MultiRowDrag* self) {
  FreePath(self->pressedPath_);
  auto type = Gtk<int (*)(const void*)>("gdk_event_get_event_type");
  auto button = Gtk<int (*)(const void*, unsigned*)>("gdk_event_get_button");
  auto state = Gtk<int (*)(const void*, unsigned*)>("gdk_event_get_state");
  auto coords = Gtk<int (*)(const void*, double*, double*)>("gdk_event_get_coords");
  auto window = Gtk<void* (*)(const void*)>("gdk_event_get_window");
  auto binWindow = Gtk<void* (*)(void*)>("gtk_tree_view_get_bin_window");
  auto pathAt = Gtk<int (*)(void*, int, int, void**, void**, int*, int*)>("gtk_tree_view_get_path_at_pos");
  auto selectionOf = Gtk<void* (*)(void*)>("gtk_tree_view_get_selection");
  auto count = Gtk<int (*)(void*)>("gtk_tree_selection_count_selected_rows");
  auto isSelected = Gtk<int (*)(void*, void*)>("gtk_tree_selection_path_is_selected");
  if (!type || !button || !state || !coords || !window || !binWindow || !pathAt || !selectionOf || !count ||
      !isSelected)
    return 0;
  unsigned pressed = 0, modifiers = 0;
  double x = 0, y = 0;
  if (type(event) != kButtonPress || !button(event, &pressed) || pressed != 1 || !state(event, &modifiers) ||
      (modifiers & kSelectModifiers) != 0 || window(event) != binWindow(widget) || !coords(event, &x, &y))
    return 0;
  void* selection = selectionOf(widget);
  void* path = nullptr;
  if (count(selection) < 2 || !pathAt(widget, static_cast<int>(x), static_cast<int>(y), &path, nullptr, nullptr, nullptr))
    return 0;
  if (isSelected(selection, path)) self->pressedPath_ = path;
  else FreePath(path);
  return 0;  // the toolkit goes on: cursor, focus and the drag's start
}

int MultiRowDrag::OnRelease(void*, void*, MultiRowDrag* self) {
  self->Release();
  return 0;
}

void MultiRowDrag::Release() {
  void* path = pressedPath_;
  if (path == nullptr) return;
  pressedPath_ = nullptr;  // selecting below is allowed again
  auto selectionOf = Gtk<void* (*)(void*)>("gtk_tree_view_get_selection");
  auto unselectAll = Gtk<void (*)(void*)>("gtk_tree_selection_unselect_all");
  auto select = Gtk<void (*)(void*, void*)>("gtk_tree_selection_select_path");
  if (selectionOf && unselectAll && select) {
    void* selection = selectionOf(tree_);
    unselectAll(selection);
    select(selection, path);
  }
  FreePath(path);
}

int MultiRowDrag::MaySelect(void*, void*, void*, int, MultiRowDrag* self) {
  return self->pressedPath_ == nullptr ? 1 : 0;
}
