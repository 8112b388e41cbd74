// What the archive list view needs of the window that holds it: status texts,
// the busy state, opening an archive and the add dialog's choice. The owner
// fills in every member when it makes the view; the view reaches its owner
// through nothing else.
#pragma once

#include <functional>
#include <string>

class wxWindow;

struct ListViewHost {
  // The window the view's dialogs and progress windows belong to.
  wxWindow* window = nullptr;
  // Whether a command may run now (the user may be asked to stop the running one).
  std::function<bool()> admitCommand;
  std::function<bool()> isBusy;
  std::function<void(bool busy)> setBusy;
  // String `id` formatted with `text`, else with `number` unless it is -1.
  std::function<void(unsigned id, const char* text, int number)> sayStatus;
  std::function<void(const std::string& text)> showStatus;
  std::function<void(const std::string& text)> showPaneText;
  std::function<void(bool present)> showCommentIndicator;
  std::function<void(bool shown)> showTreePane;
  // 0 when opened; `warningAccepted`: Yes to the could-not-load box.
  std::function<int(const std::string& path, const std::string& folder, bool* warningAccepted)> openArchive;
  // The open dialog, then the opening; true when an archive was opened.
  std::function<bool()> promptOpenArchive;
  std::function<bool()> usesSimpleAdd;
  std::function<void(bool simple)> chooseSimpleAdd;
};
