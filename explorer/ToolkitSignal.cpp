#include "ToolkitSignal.h"

#include "GtkGlue.h"

bool ToolkitSignal::Connect(void* widget, const char* signal, std::function<void()> handler) {
  Disconnect();
  if (widget == nullptr) return false;
  handler_ = std::move(handler);
  widget_ = widget;
  // The relay is handed this object swapped, so it comes first whatever the
  // signal's arguments are.
  id_ = gtk_glue::ConnectSignal(widget, signal,
                                reinterpret_cast<gtk_glue::SignalRelay>(+[](ToolkitSignal* self) {
                                  if (self->handler_) self->handler_();
                                }),
                                this, true);
  return id_ != 0;
}

void ToolkitSignal::Disconnect() {
  if (id_ == 0) return;
  gtk_glue::DisconnectSignal(widget_, id_);
  id_ = 0;
  widget_ = nullptr;
}
