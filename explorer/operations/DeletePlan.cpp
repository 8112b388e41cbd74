#include "DeletePlan.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "ArchiveCapabilities.h"
#include "ArchiveFate.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "PathTexts.h"
#include "StringTable.h"

namespace {

// Without leading "/" or "./", case kept: "Docs" and "docs" are two folders. A
// "\" is part of a name, as listed.
std::string ExactName(std::string_view name) {
  std::string out(name);
  size_t start = 0;
  while (start < out.size() && (out[start] == '/' || out.compare(start, 2, "./") == 0))
    start += out[start] == '/' ? 1 : 2;
  return out.substr(start);
}

bool IsFolderSpec(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, "\\*.*") == 0;
}

void AddExact(DeletePlan& plan, std::set<std::string>& seen, const std::string& name) {
  if (!seen.insert(ExactName(name)).second) return;
  plan.names.push_back(name);
  EntrySpecification& spec = plan.spec;
  ArchiveSelectionItem item;
  item.path = name;
  spec.selection.push_back(item);
  std::string quoted = " \"";
  for (const char c : name) quoted += c == '/' ? '\\' : c;
  spec.fileSpec += quoted + '"';
  spec.exact = spec.exact && IsExactSpecName(name);
}

}  // namespace

DeletePlan BuildDeletePlan(int type, const EntrySpecification& selected, int rowCount,
                           const EntryTable& entries) {
  DeletePlan plan;
  plan.rowCount = rowCount;
  if (selected.empty()) return plan;
  if (rowCount == 1) {
    // "docs/sub\*.*" is the folder "docs/sub/".
    const std::string& path = selected.selection.front().path;
    plan.rowName = ExactName(IsFolderSpec(path) ? path.substr(0, path.size() - 3) : path);
    if (IsFolderSpec(path)) plan.rowName.back() = '/';
  }
  if (!ArchiveCapabilitiesOf(type).canDelete) {
    plan.refusal = TXT_CANNOT_DELETE;
    return plan;
  }
  std::set<std::string> seen;
  // Every entry's exact name, made once: a selection of many rows in a large
  // archive then costs one pass, not one pass per row.
  std::vector<std::string> exact;
  std::unordered_map<std::string_view, size_t> firstByExact;
  const auto index = [&] {
    if (!exact.empty() || entries.empty()) return;
    exact.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) exact.push_back(ExactName(entries.name(i)));
    for (size_t i = 0; i < exact.size(); ++i) firstByExact.emplace(exact[i], i);
  };
  for (const auto& item : selected.selection) {
    index();
    if (!IsFolderSpec(item.path)) {
      // The entry's name as listed, not the path the view joined for it.
      const std::string wanted = ExactName(item.path);
      const auto found = firstByExact.find(wanted);
      AddExact(plan, seen, found != firstByExact.end() ? std::string(entries.name(found->second)) : wanted);
      continue;
    }
    // "docs/sub\*.*": the folder "docs/sub/" and all below it.
    std::string folder = ExactName(item.path.substr(0, item.path.size() - 3));
    folder.back() = '/';
    for (size_t i = 0; i < exact.size(); ++i) {
      const std::string& name = exact[i];
      const bool folderEntry = name.size() + 1 == folder.size() && folder.back() == '/' &&
                               folder.compare(0, name.size(), name) == 0;
      if (name.compare(0, folder.size(), folder) == 0 || folderEntry)
        AddExact(plan, seen, std::string(entries.name(i)));
    }
  }
  if (!plan.spec.exact && !ArchiveOperationDispatcher::DeletesByEntryName(type)) plan.refusal = TXT_NOT_EXACT_NAMES;
  return plan;
}

OperationOutcome RunDelete(OperationProgress& progress, ArchiveOperationDispatcher* dispatcher, int type,
                           const std::string& archivePath, const DeletePlan& plan) {
  OperationOutcome outcome;
  outcome.archiveType = type;
  outcome.result = 1;
  // One row is named; several are counted.
  const bool oneNamed = plan.rowCount == 1 && !plan.rowName.empty();
  if (oneNamed) progress.ShowStatus(TXT_DELETE_READY_ONE, plan.rowName);
  else progress.ShowStatus(TXT_DELETE_READY, std::to_string(plan.rowCount));
  if (plan.empty()) return outcome;
  if (plan.refusal != 0) {
    outcome.status = plan.refusal;
    return outcome;
  }
  if (!progress.AskYesNo(oneNamed ? FormatString(TXT_DELETE_QUESTION_ONE, plan.rowName)
                                  : FormatString(TXT_DELETE_QUESTION, plan.rowCount))) {
    outcome.status = TXT_USER_CANCELED;
    return outcome;
  }
  progress.ShowStatus(TXT_DELETE_WAIT);
  outcome.result = -1;
  bool stopped = false;
  if (dispatcher != nullptr) {
    dispatcher->SetSelection(&plan.spec.selection);
    const ArchiveBefore before = ArchiveBeforeChange(archivePath);
    progress.BeginOperation();
    outcome.result = ArchiveOperationDispatcher::DeletesByEntryName(type)
                         ? dispatcher->DeleteEntryNames(type, archivePath, plan.names)
                         : dispatcher->DeleteEntries(type, archivePath, plan.spec.fileSpec, true);
    outcome.ran = true;
    stopped = outcome.result != 0 && (progress.StopRequested() || IsCancelResult(outcome.result));
    if (outcome.result != 0) outcome.afterward = FailedChangeText(archivePath, before);
    progress.EndOperation();
  }
  if (outcome.result == 0) {
    // Shown again first: the listing's own texts would cover the result.
    outcome.showArchiveAgain = true;
    outcome.status = TXT_DELETE_DONE;
    outcome.statusArgument = path_text::GetFileNamePart(archivePath, true);
  } else if (stopped) {
    // A Stop (also while another program held the archive) is the user's, not an error.
    outcome.status = TXT_OPERATION_CANCELED;
  } else {
    // The reason, and what became of the archive, in the box.
    if (outcome.ran) outcome.errorBox = "FollowingErrorOccured";
    outcome.status = TXT_DELETE_FAILED;
  }
  return outcome;
}
