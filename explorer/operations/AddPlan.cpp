#include "AddPlan.h"

#include <cstdio>
#include <filesystem>

#include "ArchiveCapabilities.h"
#include "ArchiveFate.h"
#include "ArchiveRecords.h"
#include "ArchiveWriteLock.h"
#include "FileFacts.h"
#include "NewArchiveCopy.h"
#include "NewArchivePlan.h"
#include "PathTexts.h"
#include "ResultCodes.h"
#include "OperationOptions.h"
#include "OperationTexts.h"

AddSelection BuildAddSelection(std::string_view folder, const std::vector<std::string>& chosen,
                               const std::function<bool(const std::string&)>& isFolder) {
  AddSelection selection;
  selection.folder = std::string(folder);
  if (!selection.folder.empty()) path_text::EnsureTrailingBackslash(selection.folder);
  for (std::string path : chosen) {
    if (path.empty()) continue;
    // The caller's isFolder decides when it is given; otherwise the disk is asked.
    const bool folderItem = isFolder ? isFolder(path) : file_facts::FolderExists(path);
    while (folderItem && path.size() > 1 && path.back() == '/') path.pop_back();
    std::string relative = path_text::GetRelativePath(path, selection.folder);
    // When no relative form comes back, the path's file-name part stands in.
    if (relative.empty()) relative = path_text::GetFileNamePart(path, true);
    if (folderItem) {
      ++selection.folderCount;
      path += path.back() == '/' ? "*.*" : "/*.*";
      relative += "/*.*";
    } else {
      ++selection.fileCount;
    }
    selection.files.push_back(std::move(path));
    selection.relativeFiles.push_back(std::move(relative));
  }
  return selection;
}

int NormalizeAddType(int archiveType, int givenType) {
  const int type = givenType > 0 ? givenType : archiveType;
  // A given type above 0 wins over the archive's own; an unknown type falls back to zip.
  return IsKnownArchiveType(type) ? type : ARCHIVE_ZIP;
}

AddPlan BuildAddPlan(int type, const std::string& archivePath, const AddSelection& selection,
                     const AddOptions& options, const AddEncryption* encryption) {
  AddPlan plan;
  AddRequest& args = plan.args;
  args.type = type;
  args.archivePath = archivePath;
  args.addAction = options.addAction;
  args.pathMode = options.pathMode;
  args.level = options.level;
  args.recurse = options.recurse;
  args.boost = options.boost;
  args.replaceArchive = options.replaceArchive;
  if (options.multiVolume) args.volumeSize = options.volumeSize;
  // Adding in the clear while encryption is chosen would leave the user
  // believing the files are protected: such an add does not run.
  plan.addedInTheClear = encryption != nullptr && encryption->kind == ENC_NONE && encryption->passwordDeclined;
  // A kind the type cannot encrypt with, or an empty password, sets a refusal and leaves the
  // request unencrypted; RunAdd then reports the refusal without adding.
  if (encryption != nullptr && encryption->kind != ENC_NONE) {
    if (!IsValidEncryptionKind(encryption->kind) || !ArchiveCapabilitiesOf(type).CanEncryptWith(encryption->kind)) {
      plan.refusal = TXT_CANNOT_ENCRYPT;
    } else if (encryption->password.empty()) {
      plan.refusal = TXT_NO_ENCRYPTION_PASSWORD;
    } else {
      args.encryption = encryption->kind;
      args.password = encryption->password;
    }
  }
  // Relative mode needs relative names, the relative path option and a chosen folder that is not a
  // drive root.
  const bool relativeMode = !selection.relativeFiles.empty() && options.pathMode == ARCHIVE_PATHS_RELATIVE &&
                            !selection.folder.empty() &&
                            file_facts::ClassifyPathWithRoot(selection.folder) != PATH_DRIVE_ROOT;
  // Single-file types get the files, their relative names and the base folder; relative mode adds
  // the folder's whole contents, limited by the relative names; otherwise only the full paths go.
  if (ArchiveCapabilitiesOf(type).holdsOneFile) {
    args.baseFolder = selection.folder;
    args.files = selection.files;
    args.relativeFiles = selection.relativeFiles;
  } else if (relativeMode) {
    args.baseFolder = selection.folder;
    args.files = {selection.folder + "*.*"};
    args.relativeFiles = selection.relativeFiles;
  } else {
    args.files = selection.files;
  }
  return plan;
}

std::string WrittenGzipFilesText(const AddRequest& args) {
  // At most three .gz names are listed and the rest are counted: five files give "'a.gz', 'b.gz',
  // 'c.gz' and 2 more in '<folder>'".
  constexpr size_t kNamed = 3;
  std::vector<std::string> names;
  size_t count = 0;
  const auto note = [&](const std::filesystem::path& file) {
    if (++count <= kNamed) names.push_back("'" + file.filename().string() + ".gz'");
  };
  std::error_code ec;
  for (std::string item : args.files) {
    const bool folder = item.size() >= 4 && item.compare(item.size() - 4, 4, "/*.*") == 0;
    if (!folder) {
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(item, ec))) note(item);
      continue;
    }
    item.resize(item.size() - 4);
    // Symlinks are skipped, and the first error ends the walk of that folder without being
    // reported.
    for (std::filesystem::recursive_directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && !it->is_symlink(ec)) note(it->path());
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  if (count > names.size()) text += " and " + std::to_string(count - names.size()) + " more";
  return text + " in '" + path_text::GetFolderPart(args.archivePath) + "'";
}

OperationOutcome RunAdd(OperationProgress& progress, ArchiveOperationDispatcher* dispatcher,
                        const AddPlan& plan) {
  OperationOutcome outcome;
  outcome.archiveType = plan.args.type;
  // A refused plan returns its refusal as the status, with ran false and no result set here.
  if (plan.refusal != 0) {
    outcome.status = plan.refusal;
    return outcome;
  }
  bool stopped = false;
  if (dispatcher != nullptr && !plan.args.files.empty()) {
    AddRequest args = plan.args;
    // The zip kit replaces by itself; the engine's writers add to what is there.
    const bool aside = args.replaceArchive && !ArchiveOperationDispatcher::ReplacesByItself(args.type) &&
                       !ArchiveCapabilitiesOf(args.type).holdsOneFile &&
                       file_facts::FileExists(args.archivePath);
    // Written whole beside the archive: the archive's lock is held until the
    // new one replaces it, and what a kill leaves there follows that lock.
    ArchiveWriteLock asideLock;
    int locked = AR_OK;
    if (aside) {
      args.archivePath = ReplacementPathFor(plan.args.archivePath);
      // The stop check lets a wait for the lock end when the user stops the operation.
      locked = asideLock.Acquire(plan.args.archivePath, [&progress] { return !progress.StopRequested(); });
    }
    progress.ShowStatus(TXT_ADDING, path_text::GetFileNamePart(plan.args.archivePath, true));
    const ArchiveBefore before = ArchiveBeforeChange(plan.args.archivePath);
    progress.BeginOperation();
    // A failed lock, or an empty replacement path, becomes the result and the back end is not
    // called.
    outcome.result = locked != AR_OK               ? locked
                     : args.archivePath.empty() ? static_cast<int>(AR_CANNOT_CREATE_OUTPUT)
                                                : dispatcher->AddFiles(args);
    // Asked now: showing the archive again is an operation of its own.
    stopped = outcome.result != 0 && (progress.StopRequested() || IsCancelResult(outcome.result));
    progress.EndOperation();
    if (aside && locked == AR_OK && !args.archivePath.empty()) {
      // A file that could not be read or stored is left out and named, one that
      // changed while it was read is stored as read and named; the new archive
      // with everything else still takes the old one's place.
      const bool named = outcome.result == AR_FILE_NOT_FOUND || outcome.result == AR_NOT_STORABLE ||
                         outcome.result == AR_FILE_CHANGED;
      // An archive counts as written on success, or on a result that names a skipped or changed
      // file when the user did not stop and the new file exists.
      const bool written =
          outcome.result == 0 || (named && !stopped && file_facts::FileExists(args.archivePath));
      // The new archive is renamed over the old one; if the rename fails, the add reports that it
      // cannot create the output.
      if (written && std::rename(args.archivePath.c_str(), plan.args.archivePath.c_str()) != 0)
        outcome.result = AR_CANNOT_CREATE_OUTPUT;
      else if (written)
        UnmarkCopyAt(plan.args.archivePath);
      // On any non-zero result, whatever is still at the replacement path is deleted; after a
      // successful rename nothing is there.
      if (outcome.result != 0) std::remove(args.archivePath.c_str());
    }
    // GZIP writes each file's .gz beside it, not the archive named.
    if (outcome.result != 0 && !ArchiveCapabilitiesOf(plan.args.type).holdsOneFile)
      outcome.afterward = FailedChangeText(plan.args.archivePath, before);
    outcome.ran = true;
    outcome.showArchiveAgain = true;
  }
  if (outcome.result == 0 && ArchiveCapabilitiesOf(plan.args.type).holdsOneFile) {
    // Nothing went into the archive: each file became a .gz of its own beside it.
    outcome.status = TXT_GZIP_FILES_WRITTEN;
    outcome.statusArgument = WrittenGzipFilesText(plan.args);
    outcome.openInShell = path_text::GetFolderPart(plan.args.archivePath);
  } else if (outcome.result == 0) {
    outcome.status = plan.addedInTheClear ? TXT_ADDED_UNENCRYPTED : TXT_ADD_DONE;
    outcome.statusArgument = path_text::GetFileNamePart(plan.args.archivePath, true);
  } else if (stopped) {
    outcome.status = TXT_OPERATION_CANCELED;
  } else {
    // The error box appears only when the back end actually ran.
    if (outcome.ran) outcome.errorBox = "FollowingErrorOccured";
    outcome.status = TXT_ADD_FAILED;
  }
  return outcome;
}
