/*
 * Counts nested Begin/End pairs in depth_. Only the outermost Begin clears an earlier stop
 * request, and only the outermost End clears the stop and hands back any close that AdmitClose
 * left pending.
 */
#include "OperationGate.h"

void OperationGate::Begin() {
  if (depth_++ == 0) stopRequested_ = false;
}

bool OperationGate::End() {
  if (depth_ == 0 || --depth_ > 0) return false;
  stopRequested_ = false;
  const bool close = closePending_;
  closePending_ = false;
  return close;
}

bool OperationGate::AdmitCommand(const std::function<bool()>& askStop) {
  if (!busy()) return true;
  if (askStop && askStop()) RequestStop();
  return false;
}

bool OperationGate::AdmitClose(const std::function<bool()>& askStop) {
  if (!busy()) return true;
  // A close that is already pending is refused without asking again.
  if (closePending_) return false;
  if (askStop && askStop()) {
    RequestStop();
    closePending_ = true;
  }
  return false;
}
