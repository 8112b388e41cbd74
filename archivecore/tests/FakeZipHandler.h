// A zip handler for tests whose operations are whatever the test sets; an
// operation left unset is unsupported.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FormatHandler.h"

// Each handler call runs the std::function field a test assigned, passing the request's path,
// password, names and callback as separate arguments; with the field empty the call returns
// AR_UNSUPPORTED, except where ListTo and ReadComment first fall back to another field.
struct FakeZipHandler : IFormatHandler {
  std::function<int(const std::string& path, unsigned* count)> countEntries;
  std::function<int(const std::string& path, std::vector<ArchiveItem>* items, unsigned* count,
                    EngineHostCallback callback)>
      listEntries;
  std::function<int(const std::string& path, const ArchiveItemSink& sink, unsigned* count,
                    EngineHostCallback callback)>
      listEntriesTo;
  std::function<int(const AddRequest& request, EngineHostCallback callback)> addFiles;
  std::function<int(const std::string& path, const std::string& password, EngineHostCallback callback)>
      testArchive;
  std::function<int(const ExtractRequest& request, EngineHostCallback callback)> extractFiles;
  std::function<int(const std::string& path, const std::string& fileSpec, bool recurse,
                    EngineHostCallback callback)>
      deleteEntries;
  std::function<int(const std::string& path, const std::vector<std::string>& names,
                    EngineHostCallback callback)>
      deleteEntryNames;
  std::function<int(const std::string& path, ArchiveTotals* totals)> getArchiveInfo;
  std::function<int(const std::string& path, std::string* comment)> readComment;

  // Handed to a dispatcher as its zip handler, as a copy.
  operator std::shared_ptr<IFormatHandler>() const { return std::make_shared<FakeZipHandler>(*this); }

  FormatCapabilities Capabilities() const override { return ArchiveCapabilitiesOf(ARCHIVE_ZIP); }
  bool Identify(const std::string& path, unsigned* count) override {
    // Any result other than AR_OK, including AR_UNSUPPORTED from an unset countEntries, turns into
    // false, so the reason code is dropped.
    return IdentifyWithReason(path, count) == AR_OK;
  }
  int IdentifyWithReason(const std::string& path, unsigned* count, EngineHostCallback = nullptr) override {
    return countEntries ? countEntries(path, count) : AR_UNSUPPORTED;
  }
  int List(const std::string& path, std::vector<ArchiveItem>& items, EngineHostCallback callback) override {
    // The entry count goes into a local and is discarded; only the items reach the caller.
    unsigned count = 0;
    return listEntries ? listEntries(path, &items, &count, callback) : AR_UNSUPPORTED;
  }
  int ListTo(const std::string& path, const ArchiveItemSink& sink, unsigned* count,
             EngineHostCallback callback) override {
    // A set listEntriesTo wins; otherwise listEntries fills a local vector and every item is moved
    // into the sink after it returns, even when rc reports a failure.
    if (listEntriesTo) return listEntriesTo(path, sink, count, callback);
    std::vector<ArchiveItem> items;
    const int rc = listEntries ? listEntries(path, &items, count, callback) : AR_UNSUPPORTED;
    for (ArchiveItem& item : items) sink(std::move(item));
    return rc;
  }
  int Test(const std::string& path, EngineHostCallback callback) override {
    // The path-only overload forwards an empty password.
    return testArchive ? testArchive(path, "", callback) : AR_UNSUPPORTED;
  }
  int Test(const TestRequest& r) override {
    return testArchive ? testArchive(r.archivePath, r.password, r.callback) : AR_UNSUPPORTED;
  }
  int Extract(const ExtractRequest& r) override {
    return extractFiles ? extractFiles(r, r.callback) : AR_UNSUPPORTED;
  }
  int Add(const AddRequest& r) override { return addFiles ? addFiles(r, r.callback) : AR_UNSUPPORTED; }
  int Delete(const DeleteRequest& r) override {
    // A non-empty entryNames list takes priority; otherwise itemList is passed as the file spec
    // together with recurse.
    if (!r.entryNames.empty())
      return deleteEntryNames ? deleteEntryNames(r.archivePath, r.entryNames, r.callback) : AR_UNSUPPORTED;
    return deleteEntries ? deleteEntries(r.archivePath, r.itemList, r.recurse, r.callback) : AR_UNSUPPORTED;
  }
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override {
    if (!getArchiveInfo) return AR_UNSUPPORTED;
    const int rc = getArchiveInfo(path, &info);
    // The comment is copied from the totals whatever rc is, so a failing getArchiveInfo still
    // hands back whatever comment it left in info.
    comment = info.comment;
    return rc;
  }
  // Without readComment this goes through Info on fresh totals carrying only the path; the
  // caller's string is assigned only when rc is 0, so on failure or AR_UNSUPPORTED it keeps its
  // earlier text.
  int ReadComment(const std::string& path, std::string* comment) override {
    if (readComment) return readComment(path, comment);
    ArchiveTotals totals;
    totals.path = path;
    const int rc = Info(path, totals, totals.comment);
    if (rc == 0) *comment = std::move(totals.comment);
    return rc;
  }
};

// The fake is taken by value and moved into the new object, so the handler keeps its own fields
// and later changes to the test's variable don't reach it.
inline std::shared_ptr<IFormatHandler> AsHandler(FakeZipHandler fake) {
  return std::make_shared<FakeZipHandler>(std::move(fake));
}
