// Message boxes for code that knows no window toolkit: the box types and answers
// keep their classic numbers, and the GUI library installs the handler that
// shows them. Without one (tools, tests) the text goes to stderr and the box
// takes its cautious answer: OK, No or Cancel.
#pragma once

#include <functional>
#include <string>

class wxWindow;

enum MessageBoxType : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_YESNOCANCEL = 0x03,
  MB_YESNO = 0x04,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
constexpr unsigned kMessageBoxButtonsMask = 0x0F;
constexpr unsigned kMessageBoxIconMask = 0xF0;

enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// An empty caption means the program's title.
using MessageBoxHandler = std::function<int(wxWindow* owner, const std::string& text,
                                            const std::string& caption, unsigned type)>;

void SetMessageBoxHandler(MessageBoxHandler handler);
int ShowMessageBox(wxWindow* owner, const std::string& text, const std::string& caption,
                   unsigned type);
