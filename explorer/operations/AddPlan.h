// Adding files without a display: the chosen paths as full and relative lists
// (vectors, so any name survives), the stored options, the add call they make
// and the flow that runs it and reports the result.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "OperationOutcome.h"

// What an add dialog hands back: its folder (with a trailing "/"), the chosen
// files and folders as full paths and the same relative to the folder. A folder
// stands for everything in it as "folder/*.*".
struct AddSelection {
  std::string folder;
  std::vector<std::string> files;
  std::vector<std::string> relativeFiles;
  int fileCount = 0;
  int folderCount = 0;
  bool empty() const { return files.empty(); }
};

// Builds the lists from paths chosen in `folder`. `isFolder` tells folders from
// files (the disk by default).
AddSelection BuildAddSelection(std::string_view folder, const std::vector<std::string>& chosen,
                               const std::function<bool(const std::string&)>& isFolder = {});

// The stored add options (Settings\OptionsPanels and MultiVolumeOptions).
struct AddOptions {
  int pathMode = ARCHIVE_PATHS_RELATIVE;
  int addAction = ARCHIVE_ADD_ALL;
  int level = 5;
  bool recurse = true;
  bool multiVolume = false;
  bool boost = false;
  bool dosNames = false;
  std::string volumeSize;
  // Not stored: the add makes a new archive in place of an existing file, which
  // is replaced only once the new archive is complete.
  bool replaceArchive = false;
};

// The encryption of one add: a kind and the password to use with it (a kind
// without a password adds nothing).
struct AddEncryption {
  int kind = 0;  // 1 traditional ZIP, 2/3/4 AES 128/192/256
  std::string password;
  // Encryption was asked for and the user went on without a password: the
  // files go in the clear, and the status must say so.
  bool passwordDeclined = false;
};

// The type an add works with: the open archive's, replaced by a given code above
// 0; anything outside the table of kinds is ZIP.
int NormalizeAddType(int archiveType, int givenType);

struct AddPlan {
  AddRequest args;
  unsigned refusal = 0;  // non-zero: the number of the text that says why no add runs
  bool addedInTheClear = false;  // encryption was asked for but no password given
};

// The add call. In relative mode (relative paths, a base folder that is not the
// root, a relative list) the back end walks the base folder and takes the listed
// entries; otherwise it gets the full paths. GZIP keeps its own lists.
AddPlan BuildAddPlan(int type, const std::string& archivePath, const AddSelection& selection,
                     const AddOptions& options, const AddEncryption* encryption);

// The .gz files a GZIP add writes, one for each regular file (those of the
// chosen folders included), named as the kit names them: the first few and how
// many more, and the folder they are in.
std::string WrittenGzipFilesText(const AddRequest& args);

// Runs the add; its outcome reports it: status 262 (for GZIP the .gz files
// written instead) or 320, the
// "FollowingErrorOccured" box for a failure, and for GZIP the archive's folder
// opened on success; the archive is to be shown again whenever the add ran. A
// replacing add of a type the engine writes goes to a free name beside the
// archive first and is renamed over it on success.
OperationOutcome RunAdd(OperationProgress& progress, ArchiveOperationDispatcher* dispatcher,
                        const AddPlan& plan);
