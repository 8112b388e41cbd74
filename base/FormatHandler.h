// The interface every archive format implements, and the one request object of
// each operation that a dialog or command line builds and a handler carries
// out. The engine object routes by type code through a table of these, and the
// dispatcher through the same interface for ZIP and JAR; a format lives in its
// own folder and knows nothing of the others or of the explorer.
#pragma once

#include <string>
#include <vector>

#include "ArchiveCapabilities.h"
#include "ArchiveRecords.h"
#include "EngineHostCallback.h"
#include "ResultCodes.h"

// A handler answers with its type's row of the shared capability table; the
// format tests hold each row to what the handler's code does.
using FormatCapabilities = ArchiveCapabilities;

// What an add does with entries of the same name.
enum ArchiveAddAction : int {
  ARCHIVE_ADD_FRESHEN = 1,  // replace entries whose file is newer, add nothing new
  ARCHIVE_ADD_UPDATE = 3,   // add new files, replace entries whose file is newer
  ARCHIVE_ADD_ALL = 4,      // add or replace every file
};

// The names files are stored under.
enum ArchivePathMode : int {
  ARCHIVE_PATHS_RELATIVE = 0,  // relative to the base folder
  ARCHIVE_PATHS_FULL = 1,
  ARCHIVE_PATHS_NAMES_ONLY = 2,
};

// What happens when an extracted item's target exists.
enum ArchiveOverwriteMode : int {
  ARCHIVE_OVERWRITE_ASK = 0,
  ARCHIVE_OVERWRITE_SKIP_ALL = 2,
  ARCHIVE_OVERWRITE_ALL = 3,
};

struct ExtractRequest {
  int type = 0;
  std::string archivePath;
  std::string itemList;    // the caller's file specification text
  std::string destination;
  std::string filterList;  // non-empty: replaces the file specification
  std::string password;
  bool recurse = true;
  bool useFolderNames = true;
  int overwriteMode = ARCHIVE_OVERWRITE_ASK;
  // Entries to extract; empty means every entry. A folder is "path\*.*".
  std::vector<ArchiveSelectionItem> selection;
  EngineHostCallback callback = nullptr;
};

struct TestRequest {
  int type = 0;
  std::string archivePath;
  std::string password;
  EngineHostCallback callback = nullptr;
};

struct AddRequest {
  int type = 0;
  std::string archivePath;
  std::string baseFolder;
  std::vector<std::string> files;          // paths of files and folders to add
  std::vector<std::string> relativeFiles;  // the same, relative to baseFolder
  std::string comment;
  std::string password;
  int encryption = 0;  // ArchiveEncryptionKind, 0 none; only with a password
  std::string volumeSize;  // non-empty: a split set of volumes this large (adding only)
  int addAction = ARCHIVE_ADD_ALL;
  int pathMode = ARCHIVE_PATHS_RELATIVE;
  int level = 5;       // 0..9
  bool recurse = true;
  bool boost = false;  // the enhanced deflate where the format has one
  bool replaceArchive = false;  // a new archive replaces an existing file once complete
  EngineHostCallback callback = nullptr;
};

struct DeleteRequest {
  int type = 0;
  std::string archivePath;
  std::string itemList;
  std::vector<ArchiveSelectionItem> selection;  // entries to delete
  // Non-empty: exactly these entries by their listed names, no wildcards.
  std::vector<std::string> entryNames;
  bool recurse = true;
  EngineHostCallback callback = nullptr;
};

class IFormatHandler {
 public:
  virtual ~IFormatHandler() = default;
  virtual FormatCapabilities Capabilities() const = 0;

  // The format's probe: true when the file is of this format; entryCount gets the
  // number of entries the probe counted.
  virtual bool Identify(const std::string& path, unsigned* entryCount) = 0;
  // The same with the reason a file is not of this format (a damaged directory);
  // what it names (a missing volume) goes to `callback` when given.
  virtual int IdentifyWithReason(const std::string& path, unsigned* entryCount,
                                 EngineHostCallback /*callback*/ = nullptr) {
    return Identify(path, entryCount) ? AR_OK : AR_UNSUPPORTED;
  }

  // Appends one record per entry; results are ArchiveResult codes.
  virtual int List(const std::string& path, std::vector<ArchiveItem>& items,
                   EngineHostCallback callback) = 0;
  // Identify and List in one reading, each entry handed to `sink` as it is read:
  // the listing's result, or kNotListedWhileIdentifying when the file is not of
  // this format or the format is not listed this way (entries handed over then do
  // not stand).
  static constexpr int kNotListedWhileIdentifying = -1;
  virtual int IdentifyAndList(const std::string&, const ArchiveItemSink&, unsigned*,
                              EngineHostCallback) {
    return kNotListedWhileIdentifying;
  }
  // Each entry handed to `sink` as it is read where the format can; entryCount
  // gets the number listed.
  virtual int ListTo(const std::string& path, const ArchiveItemSink& sink, unsigned* entryCount,
                     EngineHostCallback callback) {
    std::vector<ArchiveItem> items;
    const int rc = List(path, items, callback);
    if (entryCount != nullptr) *entryCount = static_cast<unsigned>(items.size());
    for (ArchiveItem& item : items) sink(std::move(item));
    return rc;
  }
  virtual int Test(const std::string& path, EngineHostCallback callback) = 0;
  // A password the format can use for its encrypted entries comes with the request.
  virtual int Test(const TestRequest& request) { return Test(request.archivePath, request.callback); }
  virtual int Extract(const ExtractRequest& request) = 0;
  virtual int Add(const AddRequest&) { return AR_UNSUPPORTED; }
  virtual int Delete(const DeleteRequest&) { return AR_UNSUPPORTED; }
  // Fills the counts and totals of `info` and the archive comment.
  virtual int Info(const std::string& path, ArchiveTotals& info, std::string& comment) = 0;
  // The archive's comment; where the format can, without reading every entry.
  virtual int ReadComment(const std::string& path, std::string* comment) {
    ArchiveTotals info;
    return Info(path, info, *comment);
  }
};
