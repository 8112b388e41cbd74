// The tar commands of the compression half: add and delete.
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DiskWalk.h"
#include "EntryFilter.h"
#include "KitCommands.h"
#include "KitRun.h"
#include "ResultCodes.h"
#include "SafeExtract.h"
#include "TarRewriter.h"

namespace gtkit {
namespace {

// The stored name of an added path: relative to the base folder (or as the
// caller's relative list says), else the full path; never absolute, never "..".
std::string StoredName(const CompressCommand& command, size_t index, const std::string& path) {
  // Without a base folder (one chosen in "/") relative names are full ones.
  if (!command.relativePaths || command.baseFolder.empty()) return SanitizeEntryPath(path, false);
  if (index < command.relativeNames.size() &&
      command.relativeNames.size() == command.items.size()) {
    std::string relative = command.relativeNames[index];
    StripFolderMask(relative);
    return SanitizeEntryPath(relative, false);
  }
  std::string base = command.baseFolder;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!base.empty() && path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
      path[base.size()] == '/')
    return SanitizeEntryPath(path.substr(base.size() + 1), false);
  return SanitizeEntryPath(BaseName(path), false);
}

std::string WithoutTrailingSlash(std::string name) {
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

}  // namespace

int TarAdd(CompressCommand& command) {
  KitRun run(command.callbacks);
  std::vector<DiskItem> items;
  std::vector<UnlistedFolder> unlisted;
  int result = AR_OK;
  for (size_t i = 0; i < command.items.size(); ++i) {
    std::string path = command.items[i];
    StripFolderMask(path);
    const std::string name = StoredName(command, i, path);
    const int collected = CollectDiskItems(path, name, command.recurse, items, unlisted);
    // A source that is not there is named; the rest is written, as zip does.
    if (collected != AR_OK) {
      const int error = errno;
      ReportItemFailed(KitRun::FailureReporter(), path + ": " + std::strerror(error), collected);
    }
    result = WorseResult(result, collected);
  }
  for (const UnlistedFolder& folder : unlisted) {
    ReportItemFailed(KitRun::FailureReporter(), folder.named, folder.code);
    result = WorseResult(result, folder.code);
  }
  if (command.namesOnly) {
    // File names alone: folders give their files, never an entry of their own.
    std::erase_if(items, [](const DiskItem& item) { return S_ISDIR(item.st.st_mode); });
    for (DiskItem& item : items) item.name = SanitizeEntryPath(BaseName(item.path), false);
  }
  if (items.empty()) return result != AR_OK ? result : AR_NOTHING_TO_DO;

  TarRewriter rewrite(run);
  int rc = rewrite.Begin(command.archivePath, false);
  if (rc != AR_OK) return rc;
  // An added name replaces the entry shown under that name in the archive
  // (its backslashes as the archive's names show them).
  std::set<std::string> added;
  for (const auto& item : items) added.insert(WithoutTrailingSlash(rewrite.ShownAs(item.name)));
  rc = rewrite.CopyEntries(
      [&](const std::string& name, bool, bool* keep) {
        *keep = added.count(WithoutTrailingSlash(SanitizeEntryPath(name, false))) == 0;
        return static_cast<int>(AR_OK);
      },
      nullptr);
  if (rc != AR_OK) return rc;
  std::vector<std::string> changed;
  for (size_t i = 0; i < items.size(); ++i) {
    if ((rc = run.Item(items[i].name, 0)) != AR_OK) return rc;
    std::string why;
    bool leftOut = false;
    rc = rewrite.AddItem(items[i], &why, &leftOut);
    // A file that vanished, may not be read or that no tar holds is named and
    // left out; one that changed while it was read is stored as read and named
    // once the archive is written; a failed read or write loses the whole new archive.
    if (rc == AR_FILE_CHANGED) {
      changed.push_back(why);
      result = WorseResult(result, rc);
    } else if (leftOut) {
      ReportItemFailed(KitRun::FailureReporter(),
                       items[i].path + (rc == AR_NOT_STORABLE ? ": a socket, not stored" : ""), rc);
      result = WorseResult(result, rc);
    } else if (rc != AR_OK) {
      return rc;
    }
    if ((rc = run.Item(items[i].name, 100)) != AR_OK) return rc;
    if ((rc = run.Overall(command.archivePath, Percent(i + 1, items.size()))) != AR_OK) return rc;
  }
  rc = rewrite.Finish();
  if (rc != AR_OK) return rc;
  for (const std::string& named : changed) ReportItemFailed(KitRun::FailureReporter(), named, AR_FILE_CHANGED);
  return result;
}

int TarDelete(CompressCommand& command) {
  KitRun run(command.callbacks);
  // Unlike an extraction, an empty request takes nothing.
  if (SplitFileSpec(command.fileSpec).empty() && command.selection.empty()) return AR_NOTHING_TO_DO;
  const EntryFilter filter(command.fileSpec, command.selection, command.recurse);
  // The chosen entries when there are, else the specification's names: each
  // one still waiting for an entry it names.
  const std::vector<std::string> names =
      command.selection.empty() ? SplitFileSpec(command.fileSpec) : command.selection;
  std::vector<std::pair<std::string, EntryFilter>> unmatched;
  for (const std::string& name : names)
    unmatched.emplace_back(name, command.selection.empty() ? EntryFilter("\"" + name + "\"", {}, command.recurse)
                                                           : EntryFilter("", {name}, command.recurse));
  TarRewriter rewrite(run);
  int rc = rewrite.Begin(command.archivePath, true);
  if (rc != AR_OK) return rc;
  int64_t dropped = 0;
  rc = rewrite.CopyEntries(
      [&](const std::string& name, bool isFolder, bool* keep) {
        *keep = !filter.Matches(name, isFolder);
        if (*keep) return static_cast<int>(AR_OK);
        std::erase_if(unmatched, [&](const auto& named) { return named.second.Matches(name, isFolder); });
        return run.Item(name, 100);
      },
      &dropped);
  if (rc != AR_OK) return rc;
  // The archive stays as it is.
  if (dropped == 0) return ReportNamesNotMatched(KitRun::FailureReporter(), names);
  if ((rc = rewrite.Finish()) != AR_OK) return rc;
  // The rest was deleted; the names that matched nothing are told, as zip tells them.
  if (!unmatched.empty()) {
    std::vector<std::string> told;
    for (const auto& named : unmatched) told.push_back(named.first);
    ReportItemWarning(KitRun::FailureReporter(), NamesNotMatchedWarning(told));
  }
  return AR_OK;
}

}  // namespace gtkit
