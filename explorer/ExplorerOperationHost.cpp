/*
 * Implements the operation host on wx message boxes and desktop actions. Each member turns a host
 * request into a box owned by owner_, a desktop call, or one of the callbacks the window passed
 * in. Every callback is optional. An empty one makes its member do nothing, return false or add no
 * text. Error and warning boxes are warning boxes keyed by a value name, so each kind of box has
 * its own stored state.
 */
#include "ExplorerOperationHost.h"

#include "DesktopActions.h"
#include "MessageBox.h"
#include "OperationTexts.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"

CExplorerOperationHost::CExplorerOperationHost(wxWindow* owner,
                                               std::function<void(const std::string&)> status,
                                               std::function<void()> begin, std::function<void()> end,
                                               std::function<bool()> stopRequested,
                                               std::function<std::string(int)> failedItems,
                                               std::function<std::string()> itemWarnings)
    : owner_(owner),
      status_(std::move(status)),
      begin_(std::move(begin)),
      end_(std::move(end)),
      stopRequested_(std::move(stopRequested)),
      failedItems_(std::move(failedItems)),
      itemWarnings_(std::move(itemWarnings)) {}

void CExplorerOperationHost::ShowStatus(unsigned stringId, const std::string& argument) {
  // The string id is formatted with the argument before the callback sees it. With no status
  // callback, the text is dropped.
  if (status_) status_(FormatString(stringId, argument));
}

void CExplorerOperationHost::ShowResultError(const char* valueName, int result, int archiveType,
                                             const std::string& afterward) {
  // String 671 wraps the result text in its "error reported" sentence. For example, a failed
  // result with one failed entry and an afterward note gives three lines: the error, the entry,
  // then the note.
  std::string message = FormatString(671, OperationResultText(result, archiveType));
  // The entry that failed (or how many did, and the first), as the operation told it.
  const std::string failed = failedItems_ ? failedItems_(archiveType) : std::string();
  if (!failed.empty()) message += "\n" + failed;
  if (!afterward.empty()) message += "\n" + afterward;
  CWarnMessageBoxOnOff box(LoadString(6012), message, valueName, owner_, false);
  // Only an OK button is offered, so the result of DoModal is not read.
  box.ShowOkOnly();
  box.DoModal();
}

void CExplorerOperationHost::ShowItemWarnings() {
  const std::string warnings = itemWarnings_ ? itemWarnings_() : std::string();
  // When there are no warnings, or there is no callback, no box is shown at all.
  if (warnings.empty()) return;
  CWarnMessageBoxOnOff box(LoadString(6012), "Extracted, with these changes:\n" + warnings,
                           "ExtractionWarnings", owner_, false);
  box.ShowOkOnly();
  box.DoModal();
}

bool CExplorerOperationHost::AskYesNo(const std::string& text) {
  // Only Yes counts as agreement. Choosing No or closing the box returns false.
  return ShowMessageBox(owner_, text, LoadString(6012), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CExplorerOperationHost::OpenInShell(const std::string& path) { return desktop_actions::OpenPath(path); }

void CExplorerOperationHost::ShowFinishedFolder(const std::string& folder) {
  desktop_actions::ShowFinishedFolder(folder);
}

bool CExplorerOperationHost::StartViewer(const std::string& program, const std::string& file) {
  // The viewer gets no extra parameters, only the file.
  return desktop_actions::OpenWithParameters(program, {}, file);
}

void CExplorerOperationHost::BeginOperation() {
  if (begin_) begin_();
}

void CExplorerOperationHost::EndOperation() {
  if (end_) end_();
}

// With no stop callback, the operation is never told to stop.
bool CExplorerOperationHost::StopRequested() const { return stopRequested_ && stopRequested_(); }
