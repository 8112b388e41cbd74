// Signals of the desktop toolkit's own widgets that wx does not pass on (a
// drag's end, a column moved in the header).
#pragma once

#include <functional>

class ToolkitSignal {
 public:
  ToolkitSignal() = default;
  ToolkitSignal(const ToolkitSignal&) = delete;
  ToolkitSignal& operator=(const ToolkitSignal&) = delete;
  ~ToolkitSignal() { Disconnect(); }

  // Calls `handler` whenever `widget` (a toolkit object) emits `signal`; the
  // signal's own arguments are not passed on. False when it cannot be connected.
  bool Connect(void* widget, const char* signal, std::function<void()> handler);
  void Disconnect();

 private:
  void* widget_ = nullptr;
  unsigned long id_ = 0;
  std::function<void()> handler_;
};
