// The one place that decides which back end carries out an archive operation:
// ZIP and JAR go to the zip adapter, every other type to the engine object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "EngineHostCallback.h"
#include "IArchiveEngine.h"

struct AddFilesArgs {
  int type = 0;
  std::string archivePath;
  std::string baseFolder;
  std::vector<std::string> files;          // full paths
  std::vector<std::string> relativeFiles;  // the same, relative to baseFolder
  std::string comment;
  std::string password;
  int encryption = 0;  // 0 none, 1 traditional ZIP, 2/3/4 AES 128/192/256
  std::string volumeSize;
  int addAction = 4;   // 4 add, 3 update, 1 freshen
  int pathMode = 0;    // 0 relative, 1 full, 2 names only
  int level = 5;
  bool recurse = true;
  bool boost = false;
  bool replaceArchive = false;  // a new archive replaces an existing file once complete
};

struct ExtractArgs {
  int type = 0;
  std::string archivePath;
  std::string fileSpec;
  std::string destination;
  std::string filterList;
  std::string password;
  bool recurse = true;
  bool useFolderNames = true;
  int overwriteMode = 0;  // 0 ask, 2 skip all, 3 overwrite all
};

// The zip adapter's entry points as the dispatcher calls them.
struct ZipEntryPoints {
  std::function<int(const std::string& path, unsigned* count)> countEntries;
  std::function<int(const std::string& path, std::vector<ArchiveItem>* items, unsigned* count,
                    EngineHostCallback callback)>
      listEntries;
  // Optional: the listing entry by entry.
  std::function<int(const std::string& path, const ArchiveItemSink& sink, unsigned* count,
                    EngineHostCallback callback)>
      listEntriesTo;
  std::function<int(const AddFilesArgs& args, EngineHostCallback callback)> addFiles;
  std::function<int(const std::string& path, const std::string& password,
                    EngineHostCallback callback)>
      testArchive;
  std::function<int(const ExtractArgs& args, EngineHostCallback callback)> extractFiles;
  std::function<int(const std::string& path, const std::string& fileSpec, bool recurse,
                    EngineHostCallback callback)>
      deleteEntries;
  std::function<int(const std::string& path, const std::vector<std::string>& names,
                    EngineHostCallback callback)>
      deleteEntryNames;
  std::function<int(const std::string& path, ArchiveTotals* totals)> getArchiveInfo;
  // Optional: the comment alone, without reading the entries.
  std::function<int(const std::string& path, std::string* comment)> readComment;
};

class ArchiveOperationDispatcher {
 public:
  // The zip side replaces an archive by itself; the engine's writers add to what is there.
  static bool ReplacesByItself(int type) { return IsZipAdapterType(type); }
  // The zip side deletes the entries named; the engine deletes by file specification.
  static bool DeletesByEntryName(int type) { return IsZipAdapterType(type); }
  // The zip adapter's kind a file's name gives it, or null when its name is not one.
  static const ArchiveTypeRow* ZipAdapterKindNamed(const std::string& path);

 public:
  ArchiveOperationDispatcher(ZipEntryPoints zip, EngineHostCallback callback,
                             IArchiveEngine* engine);
  virtual ~ArchiveOperationDispatcher() = default;

  int IdentifyArchive(const std::string& path, unsigned* entryCount, int* typeCode,
                      EngineHostCallback callback);
  int ListEntries(const std::string& path, std::vector<ArchiveItem>* items, unsigned* entryCount,
                  const int* typeCode, EngineHostCallback callback);
  // The same, each entry handed to `sink` (as it is read where the back end can).
  int ListEntriesTo(const std::string& path, const ArchiveItemSink& sink, unsigned* entryCount,
                    const int* typeCode, EngineHostCallback callback);
  // IdentifyArchive and ListEntriesTo in one reading where it can be done: a ZIP-
  // or JAR-named file is listed at once, since the listing refuses exactly what
  // identifying refuses; a file the engine lists while identifying it (a TAR) is
  // read once the same way. Only when that listing fails (not when it is stopped) is
  // the file identified the usual way, after `restart` has told the caller to
  // drop the entries it was handed. Sets the type; returns the listing's result.
  int IdentifyAndList(const std::string& path, const ArchiveItemSink& sink,
                      const std::function<void()>& restart, unsigned* entryCount, int* typeCode,
                      EngineHostCallback callback);
  int AddFiles(const AddFilesArgs& args);
  int TestArchive(int type, const std::string& archivePath, const std::string& password);
  int Extract(const ExtractArgs& args);
  int DeleteEntries(int type, const std::string& archivePath, const std::string& fileSpec,
                    bool recurse);
  // The entries of exactly these names, as listed (ZIP and JAR).
  int DeleteEntryNames(int type, const std::string& archivePath,
                       const std::vector<std::string>& names);
  int QueryInfo(int type, const std::string& archivePath, ArchiveTotals* totals);
  // The archive's comment: where the back end can, without reading every entry.
  int ReadComment(int type, const std::string& archivePath, std::string* comment);
  void SetSelection(const std::vector<ArchiveSelectionItem>* selection);

  const std::vector<ArchiveSelectionItem>& selection() const { return selection_; }
  void setEngine(IArchiveEngine* engine) { engine_ = engine; }
  IArchiveEngine* engine() const { return engine_; }

 private:
  // The engine's one-reading identify and list, where it offers one for the file;
  // IArchiveEntryStream::kNotStreamed otherwise, after `restart` when entries were handed over.
  int IdentifyAndListByEngine(const std::string& path, const ArchiveItemSink& sink,
                              const std::function<void()>& restart, unsigned* entryCount,
                              int* typeCode, EngineHostCallback callback);

  ZipEntryPoints zip_;
  EngineHostCallback callback_;
  IArchiveEngine* engine_;  // not owned
  std::vector<ArchiveSelectionItem> selection_;
};
