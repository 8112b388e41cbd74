// One archive operation at a time. Operations run on the window thread and pump
// events while they run, so a second command can arrive in the middle of one;
// the gate decides what becomes of it, and of a request to close the window.
#pragma once

#include <functional>

class OperationGate {
 public:
  bool busy() const { return depth_ > 0; }
  // An operation starts (nested starts, e.g. a question inside a listing, count once).
  void Begin();
  // The operation ended; true when a close was waiting for it.
  bool End();

  // A new command while one runs: asks whether to stop the running one; Yes
  // requests the stop. Either way the new command is dropped. Returns whether
  // the command may run (only when nothing runs).
  bool AdmitCommand(const std::function<bool()>& askStop);
  // Closing: allowed at once when idle; while busy, Yes to `askStop` requests the
  // stop and leaves the close pending until End; No keeps the window open.
  bool AdmitClose(const std::function<bool()>& askStop);

  bool stopRequested() const { return stopRequested_; }
  void RequestStop() { if (busy()) stopRequested_ = true; }
  bool closePending() const { return closePending_; }

 private:
  int depth_ = 0;
  bool stopRequested_ = false;
  bool closePending_ = false;
};
