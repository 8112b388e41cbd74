/*
 * Each function wraps one zip operation in a short-lived EntryCall, a DynaZipCommand built either
 * for the unzip side (count, comment, list, extract, test) or for the zip side (add, delete, set
 * comment). The command gets the caller's callback or none, runs once and is destroyed on return,
 * so nothing carries over between calls. The second argument of every function is unused.
 * ZipGetArchiveInfo runs a walk and then a comment read on the same command object, and
 * ZipHasEncryptedEntries builds on that result.
 */
#include "ZipAdapter.h"

#include "DynaZipCommand.h"

namespace {

// The command of one entry call, with the caller's callback.
class EntryCall {
 public:
  EntryCall(void* instance, bool isUnzip, EngineHostCallback callback)
      : command(instance, isUnzip, true) {
    // The host is set before any command runs, so status and queries of that run reach it. A
    // nullptr callback leaves the command without a host.
    command.SetHostCallback(callback);
  }
  DynaZipCommand command;
};

}  // namespace

int ZipCountEntries(void* instance, void*, const char* archivePath, int* count) {
  // Passes no callback, so the count reports nothing to the caller.
  EntryCall call(instance, true, nullptr);
  return call.command.CountEntries(archivePath, count);
}

int ZipReadComment(void* instance, void*, const char* archivePath, std::string* comment) {
  EntryCall call(instance, true, nullptr);
  return call.command.ReadComment(archivePath, comment);
}

int ZipListEntries(void* instance, void*, const char* archivePath, std::vector<ArchiveItem>* items,
                   unsigned* count, EngineHostCallback callback) {
  EntryCall call(instance, true, callback);
  // WalkZipEntries clears *items before filling it. It sets *count to the entry count, or to the
  // all-ones unsigned value when counting fails.
  return call.command.WalkZipEntries(archivePath, items, count);
}

int ZipListEntriesTo(void* instance, void*, const char* archivePath, const ArchiveItemSink& sink,
                     unsigned* count, EngineHostCallback callback) {
  EntryCall call(instance, true, callback);
  // No vector is passed, so nothing is gathered in memory and each entry goes only to sink as it
  // is read.
  return call.command.WalkZipEntries(archivePath, nullptr, count, &sink);
}

int ZipExtractFiles(void* instance, void*, const char* archivePath, const char* fileSpec,
                    const char* destination, const char* filterList, const char* password,
                    int recurse, int, int useFolderNames, int overwriteMode,
                    EngineHostCallback callback) {
  EntryCall call(instance, true, callback);
  // The unnamed int is not passed on. The kit takes the filter list and password after the
  // overwrite mode, in a different order from this signature.
  return call.command.Extract(archivePath, fileSpec, destination, recurse, useFolderNames,
                              overwriteMode, filterList, password);
}

int ZipTestArchive(void* instance, void*, const char* archivePath, const char* password,
                   EngineHostCallback callback) {
  EntryCall call(instance, true, callback);
  return call.command.TestAll(archivePath, password);
}

int ZipAddFiles(void* instance, void*, const char* archivePath,
                const std::vector<std::string>& fileList,
                const std::vector<std::string>& relativeList, const char* comment, const char* password,
                int encryptionKind, const char* baseFolder, const char* volumeSize, int addAction,
                int pathMode, int level, int recurse, int boost, EngineHostCallback callback,
                bool replaceArchive) {
  EntryCall call(instance, false, callback);
  // Password and encryption kind move after recurse in the command's argument order, so a change
  // to either signature must keep the two in step.
  return call.command.AddFiles(archivePath, fileList, relativeList, comment, baseFolder, volumeSize,
                               addAction, pathMode, level, recurse, password, encryptionKind, boost,
                               replaceArchive);
}

int ZipDeleteEntries(void* instance, void*, const char* archivePath, const char* fileSpec, int,
                     EngineHostCallback callback) {
  EntryCall call(instance, false, callback);
  // The unnamed int argument is accepted and dropped.
  return call.command.DeleteEntries(archivePath, fileSpec);
}

int ZipDeleteEntryNames(void* instance, void*, const char* archivePath,
                        const std::vector<std::string>& entryNames, EngineHostCallback callback) {
  EntryCall call(instance, false, callback);
  return call.command.DeleteEntryNames(archivePath, entryNames);
}

int ZipSetComment(void* instance, void*, const char* archivePath, const char* comment) {
  EntryCall call(instance, false, nullptr);
  // Force 1 makes FillZipCommand write the comment even when it is empty, which is how an empty
  // text removes the archive's comment.
  return call.command.SetComment(archivePath, comment, 1);
}

int ZipGetArchiveInfo(void* instance, void*, const char* archivePath, ArchiveTotals* totals) {
  if (totals == nullptr) return -1;
  EntryCall call(instance, true, nullptr);
  // The totals are those of this archive, not of whatever was listed last.
  unsigned count = 0;
  // Walks with neither a list nor a sink, only to fill the command's walk totals. The count itself
  // is discarded.
  const int walk = call.command.WalkZipEntries(archivePath, nullptr, &count);
  std::string comment;
  // The comment is read only after a successful walk. Otherwise rc keeps the walk's code and the
  // comment stays empty.
  const int rc = walk == 0 ? call.command.ReadComment(archivePath, &comment) : walk;
  totals->comment = comment;
  // Totals are copied even after a failed walk, holding what was summed from the reset values
  // (zero counts, versions 255) up to the failure.
  CopyArchiveCounts(call.command.walkTotals(), totals);
  return rc;
}

int ZipHasEncryptedEntries(void* instance, void* ignored, const char* archivePath) {
  if (archivePath == nullptr) return 0;
  ArchiveTotals totals;
  // The return code is not looked at; the answer rests on the encrypted count alone.
  ZipGetArchiveInfo(instance, ignored, archivePath, &totals);
  return totals.encrypted != 0 ? 1 : 0;
}
