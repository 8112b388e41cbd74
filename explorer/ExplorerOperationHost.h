// The operation host the explorer's windows give: wx boxes and the desktop.
// A file of its own, so the operation plans that call a host never reach back
// into the operations that run them.
#pragma once

#include <functional>
#include <string>

#include "OperationHost.h"

class wxWindow;

class CExplorerOperationHost : public OperationHost {
 public:
  CExplorerOperationHost(wxWindow* owner, std::function<void(const std::string&)> status,
                         std::function<void()> begin, std::function<void()> end,
                         std::function<bool()> stopRequested = {},
                         std::function<std::string(int archiveType)> failedItems = {},
                         std::function<std::string()> itemWarnings = {});
  void ShowStatus(unsigned stringId, const std::string& argument) override;
  void ShowResultError(const char* valueName, int result, int archiveType, const std::string& afterward) override;
  void ShowItemWarnings() override;
  bool AskYesNo(const std::string& text) override;
  bool OpenInShell(const std::string& path) override;
  void ShowFinishedFolder(const std::string& folder) override;
  bool StartViewer(const std::string& program, const std::string& file) override;
  void BeginOperation() override;
  void EndOperation() override;
  bool StopRequested() const override;

 private:
  wxWindow* owner_;
  std::function<void(const std::string&)> status_;
  std::function<void()> begin_, end_;
  std::function<bool()> stopRequested_;
  std::function<std::string(int archiveType)> failedItems_;
  std::function<std::string()> itemWarnings_;
};
