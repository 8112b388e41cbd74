// What the archive list view needs of the window that holds it: status texts,
// the busy state, opening an archive and the add dialog's choice. The main
// frame implements it; the view never reaches into the frame itself.
#pragma once

#include <string>

class wxWindow;

class ListViewHost {
 public:
  virtual ~ListViewHost() = default;
  // The window the view's dialogs and progress windows belong to.
  virtual wxWindow* HostWindow() = 0;
  // Whether a command may run now (the user may be asked to stop the running one).
  virtual bool AdmitCommand() = 0;
  virtual bool IsBusy() const = 0;
  virtual void SetBusy(bool busy) = 0;
  // String `id` formatted with `text`, else with `number` unless it is -1.
  virtual void SetStatusText(unsigned id, const char* text, int number) = 0;
  virtual void ShowStatusText(const std::string& text) = 0;
  virtual void SetStatusBarPaneText(const std::string& text) = 0;
  virtual void SetCommentIndicator(bool present) = 0;
  virtual void ShowTreePane() = 0;
  virtual void HideTreePane() = 0;
  // 0 when opened; `warningAccepted`: Yes to the could-not-load box.
  virtual int OpenArchive(const std::string& path, const std::string& folder,
                          bool* warningAccepted = nullptr) = 0;
  virtual bool PromptOpenArchive() = 0;
  virtual bool GetUseSimpleAdd() const = 0;
  virtual void SetUseSimpleAdd(bool simple) = 0;
};
