#include "ToolkitSignal.h"

#include <dlfcn.h>

namespace {

using Callback = void (*)();
using ConnectData = unsigned long (*)(void* instance, const char* signal, Callback handler,
                                      void* data, void* destroyData, int flags);
using HandlerDisconnect = void (*)(void* instance, unsigned long id);

}  // namespace

bool ToolkitSignal::Connect(void* widget, const char* signal, std::function<void()> handler) {
  Disconnect();
  auto connect = reinterpret_cast<ConnectData>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
  if (widget == nullptr || connect == nullptr) return false;
  handler_ = std::move(handler);
  widget_ = widget;
  // The relay is handed this object with G_CONNECT_SWAPPED (2), so it comes
  // first whatever the signal's arguments are.
  id_ = connect(widget, signal,
                reinterpret_cast<Callback>(+[](ToolkitSignal* self) {
                  if (self->handler_) self->handler_();
                }),
                this, nullptr, 2);
  return id_ != 0;
}

void ToolkitSignal::Disconnect() {
  if (id_ == 0) return;
  if (auto disconnect = reinterpret_cast<HandlerDisconnect>(dlsym(RTLD_DEFAULT, "g_signal_handler_disconnect")))
    disconnect(widget_, id_);
  id_ = 0;
  widget_ = nullptr;
}
