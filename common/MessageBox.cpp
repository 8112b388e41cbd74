/*
 * Routes message boxes to the one installed handler, or prints them to stderr and answers
 * cautiously when no handler is set.
 */
#include "MessageBox.h"

#include <cstdio>

namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

int ShowMessageBox(wxWindow* owner, const std::string& text, const std::string& caption,
                   unsigned type) {
  if (Handler()) return Handler()(owner, text, caption, type);
  std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
  // Only the button bits choose the answer: MB_YESNO | MB_ICONQUESTION is 0x24, masked to 0x04,
  // which gives IDNO.
  switch (type & kMessageBoxButtonsMask) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL: case MB_YESNOCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}
