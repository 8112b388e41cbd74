// The interface every archive format of the engine implements. The engine object
// routes each operation by type code through a table of these; a format lives in
// its own folder and knows nothing of the others or of the explorer.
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

struct ExtractRequest {
  std::string archivePath;
  std::string itemList;    // the caller's file specification text
  std::string destination;
  std::string filterList;
  bool recurse = true;
  bool useFolderNames = true;
  int overwriteMode = 0;   // 0 ask, 2 skip all, 3 overwrite all
  // Entries to extract; empty means every entry. A folder is "path\*.*".
  std::vector<ArchiveSelectionItem> selection;
  EngineHostCallback callback = nullptr;
};

struct AddRequest {
  int type = 0;
  std::string archivePath;
  std::string baseFolder;
  std::vector<std::string> files;          // full paths to add
  std::vector<std::string> relativeFiles;  // the same, relative to baseFolder
  std::string comment;
  int addAction = 4;   // 4 add, 3 update, 1 freshen
  int pathMode = 0;    // 0 relative, 1 full, 2 names only
  int level = 5;       // 0..9
  bool recurse = true;
  EngineHostCallback callback = nullptr;
};

struct DeleteRequest {
  std::string archivePath;
  std::string itemList;
  std::vector<ArchiveSelectionItem> selection;  // entries to delete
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
  virtual int Test(const std::string& path, EngineHostCallback callback) = 0;
  virtual int Extract(const ExtractRequest& request) = 0;
  virtual int Add(const AddRequest&) { return AR_UNSUPPORTED; }
  virtual int Delete(const DeleteRequest&) { return AR_UNSUPPORTED; }
  // Fills the counts and totals of `info` and the archive comment.
  virtual int Info(const std::string& path, ArchiveTotals& info, std::string& comment) = 0;
};
