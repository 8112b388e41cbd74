// The one place that decides which format handler carries out an archive
// operation: every type is asked through the handler interface, ZIP and JAR
// through the zip adapter's handler, every other type through the engine object.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "EngineHostCallback.h"
#include "FormatHandler.h"
#include "IArchiveEngine.h"

class ArchiveOperationDispatcher {
 public:
  static bool ReplacesByItself(int type) { return ArchiveCapabilitiesOf(type).replacesByItself; }
  static bool DeletesByEntryName(int type) { return ArchiveCapabilitiesOf(type).deletesByEntryName; }
  // The zip adapter's kind a file's name gives it, or null when its name is not one.
  static const ArchiveTypeRow* ZipAdapterKindNamed(const std::string& path);

 public:
  // `zip`: the handler of the types the zip adapter carries (ZIP, JAR); null
  // leaves them unsupported.
  ArchiveOperationDispatcher(std::shared_ptr<IFormatHandler> zip, EngineHostCallback callback,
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
  // The request's callback is the dispatcher's when it names none.
  int AddFiles(const AddRequest& request);
  int TestArchive(int type, const std::string& archivePath, const std::string& password);
  int Extract(const ExtractRequest& request);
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
  void setEngine(IArchiveEngine* engine) {
    engine_ = engine;
    engineHandlers_.clear();
  }
  IArchiveEngine* engine() const { return engine_; }

 private:
  // The engine's one-reading identify and list, where it offers one for the file;
  // IArchiveEntryStream::kNotStreamed otherwise, after `restart` when entries were handed over.
  int IdentifyAndListByEngine(const std::string& path, const ArchiveItemSink& sink,
                              const std::function<void()>& restart, unsigned* entryCount,
                              int* typeCode, EngineHostCallback callback);

  static bool CarriedByZipAdapter(int type);
  // The handler of a type; null when nothing here carries it.
  IFormatHandler* HandlerFor(int type);

  std::shared_ptr<IFormatHandler> zip_;
  std::map<int, std::shared_ptr<IFormatHandler>> engineHandlers_;
  EngineHostCallback callback_;
  IArchiveEngine* engine_;  // not owned
  std::vector<ArchiveSelectionItem> selection_;
};
