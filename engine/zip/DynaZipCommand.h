// One zip kit command of the zip adapter: fills the kit's request from plain
// arguments, runs it and post-processes the result. Lives for one entry call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "FormatHandler.h"
#include "ZipCallbackTranslators.h"
#include "ZipKit.h"

// The values a zip command is filled from.
struct ZipFillValues {
  const char* archivePath = nullptr;
  int function = ZIP_ADD;
  std::vector<std::string> items;          // one path or pattern each
  bool exactNames = false;                 // delete: entry names, no wildcards
  std::vector<std::string> relativeItems;  // relative mode: the names to take
  const char* volumeSize = nullptr;
  int level = 5;
  int recurse = 0;
  bool relativeMode = false;
  bool namesOnly = false;
  const char* comment = nullptr;
  bool forceComment = false;
  const char* password = nullptr;
  int encryptionKind = 0;  // 0 none, 1 traditional, 2/3/4 AES 128/192/256
  bool boost = false;
  bool replaceArchive = false;  // add: a new archive replaces an existing file when complete
};

class DynaZipCommand {
 public:
  DynaZipCommand(void* instance, bool isUnzip, bool ownsKitInstance);
  virtual ~DynaZipCommand();
  DynaZipCommand(const DynaZipCommand&) = delete;
  DynaZipCommand& operator=(const DynaZipCommand&) = delete;

  // One operation from its request; the request's callback is not used: the
  // command's host is (SetHostCallback).
  int Add(const AddRequest& request);
  int Extract(const ExtractRequest& request);
  int Test(const TestRequest& request);
  int Delete(const DeleteRequest& request);

  // `forListing`: next-entry calls follow, which then reuse what the count read.
  int CountEntries(const char* archivePath, int* count, bool forListing = false);
  // Entries go to `sink` when given, else into `items`.
  int WalkZipEntries(const char* archivePath, std::vector<ArchiveItem>* items, unsigned* count,
                     const ArchiveItemSink* sink = nullptr);
  int TestAll(const char* archivePath, const char* password);
  int Extract(const char* archivePath, const char* fileSpec, const char* destination, int recurse,
              int useFolderNames, int overwriteMode, const char* filterList, const char* password);
  int ReadComment(const char* archivePath, std::string* comment);
  int AddFiles(const char* archivePath, const std::vector<std::string>& fileList,
               const std::vector<std::string>& relativeList, const char* comment,
               const char* baseFolder, const char* volumeSize, int addAction, int pathMode,
               int level, int recurse, const char* password, int encryptionKind, int boost,
               bool replaceArchive = false);
  // By file specification: blank-separated patterns, double quotes allowed.
  int DeleteEntries(const char* archivePath, const char* fileSpec);
  // By the entries' own names, each deleting that entry alone.
  int DeleteEntryNames(const char* archivePath, const std::vector<std::string>& names);
  int SetComment(const char* archivePath, const char* comment, int force);

  // Fills `zipCommand` by the kit's rules and runs it. The caller's texts are
  // never changed.
  int FillZipCommand(const ZipFillValues& values);

  // Fills `unzipCommand` and runs it. Null texts count as empty; the caller's texts
  // are never changed.
  int FillUnzipCommand(const char* archivePath, const char* destination, int function,
                       std::string* returnString, int64_t* count, const char* fileSpec,
                       const char* filterList, const char* password, int recurse,
                       int useFolderNames);

  // The host this command's callbacks reach; none asks nobody.
  void SetHostCallback(EngineHostCallback callback) { callState_.callback = callback; }
  EngineHostCallback hostCallback() const { return callState_.callback; }
  // The counts of the last listing walk of this command.
  const ArchiveTotals& walkTotals() const { return walkTotals_; }

  void* instance() const { return instance_; }
  int functionCode() const { return functionCode_; }
  int64_t resultCount() const { return resultCount_; }
  int overwriteMode() const { return overwriteMode_; }
  bool kitReady() const { return kitReady_; }
  const UnzipRequest& unzipCommand() const { return unzipCommand_; }
  const ZipRequest& zipCommand() const { return zipCommand_; }
  const ZipEntryInfo& entryInfo() const { return entryInfo_; }
  void SetTestFlag(bool test) { unzipCommand_.testFlag = test; }

 private:
  void ClearUnzipCommand();

  void* instance_;
  int functionCode_ = 0;
  int64_t resultCount_ = 0;
  int overwriteMode_ = 0;
  // Our kit has no process-level set-up or teardown to own; the flag is kept as given.
  [[maybe_unused]] bool ownsKitInstance_;
  bool isUnzip_;
  ZipRequest zipCommand_;
  UnzipRequest unzipCommand_;
  ZipEntryInfo entryInfo_;
  ZipCallState callState_;
  ArchiveTotals walkTotals_;
  bool kitReady_ = false;
  std::unique_ptr<UnzipKit> unzipKit_;
  ZipOutput* output_ = nullptr;  // set by Extract for its run
};

// A volume-size text as a byte count: leading blanks and a sign allowed, reading
// stops at the first non-digit; at least 65,536.
uint64_t ZipVolumeSizeOf(const char* text);
// Names in the kit's specification form: each in double quotes, separated by
// one blank (for extraction and pattern deletes; adds take lists).
std::string ZipListText(const std::vector<std::string>& paths);

// The kit's filter list as a file specification: ", " becomes " " and trailing
// blanks are cut.
std::string ZipFilterToFileSpec(const std::string& filterList);
// A text without its leading blank and one trailing blank.
std::string ZipTrimListText(const std::string& text);
