// GTK's list gives up a selection of several rows at the press that starts a
// drag, so only the pressed row would be dragged. As the desktop's file
// managers do, a plain press on a selected row keeps the selection until the
// button comes up without a drag; then that row alone is selected, as a click
// selects it.
#pragma once

#include "ToolkitSignal.h"

class MultiRowDrag {
 public:
  MultiRowDrag() = default;
  MultiRowDrag(const MultiRowDrag&) = delete;
  MultiRowDrag& operator=(const MultiRowDrag&) = delete;
  ~MultiRowDrag();

  // `treeView` is the list's GtkTreeView. False when it cannot be watched.
  bool Attach(void* treeView);

 private:
  static int OnPress(void* widget, void* event, MultiRowDrag* self);
  static int OnRelease(void* widget, void* event, MultiRowDrag* self);
  static int MaySelect(void* selection, void* model, void* path, int selected, MultiRowDrag* self);
  void Release();

  void* tree_ = nullptr;
  void* pressedPath_ = nullptr;  // the row pressed while the selection is held
  unsigned long pressId_ = 0;
  unsigned long releaseId_ = 0;
  ToolkitSignal dragBegun_;
};
