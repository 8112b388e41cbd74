// The work the two in-place dialogs hand to the dispatcher: where an archive
// is unzipped, what a zip is named and holds, and which originals may go
// after zipping.
#pragma once

#include <string>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "ArchiveRecords.h"

// The folder number N unzips into: 1 the archive's folder, 2 a folder named
// after the archive beside it (both ending in "/"); empty for any other N.
std::string UnzipDestination(const std::string& archive, int number);

ExtractRequest MakeUnzipArgs(const std::string& archive, const std::string& destination,
                          bool recreateFolders, bool overwrite);

// The archive proposed for one item: its extension changed to ".zip".
std::string ArchiveNameForItem(const std::string& path);
// The parent folder of a path, ending in "/".
std::string FolderOf(const std::string& path);

struct ListNames {
  std::string archiveName;  // "<dir>/<dir name>.zip", "/NewZIP.zip" for items in "/"
  std::string baseFolder;   // ends in "/"
};
// The list's names come from its last folder, or its last path when it names
// no folder.
ListNames NamesForList(const std::vector<std::string>& paths);

struct ZipJob {
  std::string archive;
  std::vector<std::string> items;  // absolute paths
  std::string baseFolder;          // for relative paths
  bool recurse = false;
  bool relativePaths = false;
};

// Update (a missing archive is made, an existing one keeps its entries), level
// 7, no encryption, full paths or paths below the base folder; recursion only
// when chosen and a folder is listed.
AddRequest MakeZipArgs(const ZipJob& job);

// A listed file the archive now holds unchanged, with what its entry holds,
// so the file is read again just before it goes.
struct OriginalToDelete {
  std::string path;
  uint64_t size = 0;
  uint32_t crc32 = 0;
};
// A listed regular file that stays, and why, in words for the user.
struct KeptOriginal {
  std::string path;
  std::string why;
};
struct OriginalsPlan {
  std::vector<OriginalToDelete> deletable;
  std::vector<KeptOriginal> kept;
};

// The listed regular files the archive now holds unchanged (an entry of the
// name the zip gave it, with the file's size and CRC) may go; never the
// archive, a folder or a link. Every other listed regular file is kept with
// its reason.
OriginalsPlan PlanOriginalsDeletion(const ZipJob& job, const std::vector<ArchiveItem>& entries);

// Deletes each planned file that, read again now, still holds its entry's
// bytes; the others join `kept`, named with why. How many went.
size_t DeleteUnchangedOriginals(const std::vector<OriginalToDelete>& deletable,
                                std::vector<KeptOriginal>* kept);

// The words for the files kept: each with why, the first few, then how many more.
std::string KeptOriginalsText(const std::vector<KeptOriginal>& kept);

// Why the archive stays after an unzip that skipped `skipped` entries (the
// first kept existing file named).
std::string KeptArchiveText(const std::string& archive, size_t skipped, const std::string& firstKept);

// Whether an operation's result is the user's cancel.
bool IsCancelResult(int rc);

// The folders on the way to `folder` (itself included) that do not exist,
// deepest first; and their removal, each only when empty.
std::vector<std::string> MissingFolders(const std::string& folder);
void RemoveEmptyFolders(const std::vector<std::string>& deepestFirst);
