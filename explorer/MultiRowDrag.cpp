/*
 * Holds a multi-row selection in a GtkTreeView while its rows are dragged, through gtk_glue calls.
 * The press handler stores in pressedPath_ whatever row PressedSelectedRow reports for the press.
 * While pressedPath_ is set, the select function refuses every change, so the toolkit keeps the
 * selection. The hold ends in one of two ways: a release selects that row alone, or the start of a
 * drag simply frees the stored row. pressedPath_ is the only shared state, and each path stored
 * there is freed exactly once.
 */
#include "MultiRowDrag.h"

#include "GtkGlue.h"

namespace {

// Nulls the pointer after freeing it, so repeated calls from the destructor, the drag start or the
// next press never free a path twice.
void FreePath(void*& path) {
  gtk_glue::FreePath(path);
  path = nullptr;
}

}  // namespace

// The handlers and the select function are removed before the path is freed, so no toolkit
// callback reaches this object after it is gone.
MultiRowDrag::~MultiRowDrag() {
  gtk_glue::DisconnectSignal(tree_, pressId_);
  gtk_glue::DisconnectSignal(tree_, releaseId_);
  gtk_glue::SetSelectFunction(tree_, nullptr, nullptr);
  FreePath(pressedPath_);
}

bool MultiRowDrag::Attach(void* treeView) {
  if (treeView == nullptr) return false;
  tree_ = treeView;
  pressId_ = gtk_glue::ConnectSignal(tree_, "button-press-event",
                                     reinterpret_cast<gtk_glue::SignalRelay>(&MultiRowDrag::OnPress), this, false);
  releaseId_ = gtk_glue::ConnectSignal(tree_, "button-release-event",
                                       reinterpret_cast<gtk_glue::SignalRelay>(&MultiRowDrag::OnRelease), this, false);
  gtk_glue::SetSelectFunction(tree_, reinterpret_cast<gtk_glue::SelectFunction>(&MultiRowDrag::MaySelect), this);
  // Once the drag runs, the held selection is what it carries.
  dragBegun_.Connect(tree_, "drag-begin", [this] { FreePath(pressedPath_); });
  // Success counts only the two button signals; the drag-begin connection and the select function
  // are not checked.
  return pressId_ != 0 && releaseId_ != 0;
}

int MultiRowDrag::OnPress(void* widget, void* event, MultiRowDrag* self) {
  FreePath(self->pressedPath_);
  self->pressedPath_ = gtk_glue::PressedSelectedRow(widget, event);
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
  gtk_glue::SelectOnlyRow(tree_, path);
  FreePath(path);
}

// Returns 1 (allow) only when no pressed row is held; otherwise every selection change the toolkit
// tries is refused.
int MultiRowDrag::MaySelect(void*, void*, void*, int, MultiRowDrag* self) {
  return self->pressedPath_ == nullptr ? 1 : 0;
}
