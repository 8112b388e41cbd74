// The engine object: keeps the host callback and the selection, recognises
// archives and routes every operation by type code to its format handler.
// No exception leaves it: a throwing handler gives -1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FormatTable.h"
#include "IArchiveEngine.h"

class CArchiveEngine final : public IArchiveEngine, public IArchiveEntryStream {
 public:
  explicit CArchiveEngine(std::unique_ptr<FormatTable> formats);
  virtual ~CArchiveEngine();

  HRESULT QueryInterface(const BrontalIID* riid, void** ppv) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  int Reserved() override;
  void SetHostCallback(EngineHostCallback callback) override;
  std::vector<ArchiveSelectionItem>* SetSelection(
      const std::vector<ArchiveSelectionItem>* selection) override;
  std::vector<ArchiveSelectionItem>* GetSelection() override;
  int IdentifyArchive(const char* path, unsigned* entryCount, int* typeOut) override;
  int ListEntries(const char* path, std::vector<ArchiveItem>* items, unsigned* entryCount,
                  int type) override;
  int TestArchive(int type, const char* path) override;
  int ExtractEntries(int type, const char* path, const char* itemList, const char* destination,
                     const char* filterList, const char* password, int recurse,
                     int useFolderNames, int overwriteMode) override;
  int DeleteEntries(int type, const char* path, const char* itemList, int recurse) override;
  int AddFiles(int type, const char* archivePath, const char* baseFolder,
               const std::vector<std::string>* itemList,
               const std::vector<std::string>* relativeList, const char* comment,
               const char* password, const char* baseFolder2, const char* splitSize,
               int addAction, int pathMode, int level, int recurse) override;
  int GetArchiveInfo(int type, const char* path, ArchiveTotals* out) override;
  int IdentifyAndListEntries(const char* path, const ArchiveItemSink* sink, unsigned* entryCount,
                             int* typeOut) override;

 private:
  IFormatHandler* HandlerFor(int type) const;
  // Runs an operation on the handler of `type`: -1 without one, and -1 for any
  // exception, so nothing crosses the boundary.
  template <typename Op>
  int Route(int type, Op&& op);

  std::unique_ptr<FormatTable> formats_;
  uint32_t refCount_ = 0;
  EngineHostCallback callback_ = nullptr;
  std::vector<ArchiveSelectionItem> selection_;
  bool identifyCalled_ = false;  // CHM operations answer 1 until the first identification
  int overwriteMode_ = 0;
};
