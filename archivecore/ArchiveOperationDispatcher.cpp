/*
 * Routes each archive operation to a format handler. Types whose type row marks them as
 * zip-adapter kinds go to the shared zip handler; other types go to an engine-backed handler made
 * once per type and then reused, or to none when no engine was given. Every operation first
 * refuses a path that is not an archive file, and adding or deleting also refuses a type that
 * lists but cannot change, before any handler is asked. Identification tries the zip side first
 * when the file's extension names a zip-adapter kind, then the engine. IdentifyAndList prefers one
 * reading that identifies and lists together, and calls restart after a failed pass so the caller
 * can drop the entries it already took.
 */
#include "ArchiveOperationDispatcher.h"

#include "ArchiveCapabilities.h"
#include "ArchivePathKind.h"
#include "EngineFormatHandler.h"
#include "ResultCodes.h"

namespace {

// What a change of a type the suite reads but cannot change gives, before any back end is asked.
int RefuseUnchangeable(int type, bool adding) {
  const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(type);
  if (!caps.canList) return AR_OK;  // no reader at all: the back end says so
  // A type with no reader passes, so that the back end gives its own refusal. Otherwise adding
  // needs canAdd and deleting needs canDelete, and a missing capability gives AR_TYPE_READ_ONLY.
  return (adding ? caps.canAdd : caps.canDelete) ? AR_OK : AR_TYPE_READ_ONLY;
}

}  // namespace

const ArchiveTypeRow* ArchiveOperationDispatcher::ZipAdapterKindNamed(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  // The extension counts only when the last dot comes after the last slash, so "d.v1/archive" has
  // none, while "a/b.zip" gives ".zip", dot included.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const ArchiveTypeRow* row = FindArchiveTypeReadAs(std::string_view(path).substr(dot));
  // A known extension of a kind that the zip adapter does not carry gives nullptr here too.
  return row != nullptr && row->zipAdapter ? row : nullptr;
}

ArchiveOperationDispatcher::ArchiveOperationDispatcher(std::shared_ptr<IFormatHandler> zip,
                                                       EngineHostCallback callback,
                                                       IArchiveEngine* engine)
    : zip_(std::move(zip)), callback_(callback), engine_(engine) {}

bool ArchiveOperationDispatcher::CarriedByZipAdapter(int type) {
  const ArchiveTypeRow* row = FindArchiveTypeByCode(type);
  return row != nullptr && row->zipAdapter;
}

IFormatHandler* ArchiveOperationDispatcher::HandlerFor(int type) {
  // This returns zip_.get() even when no zip handler was given, so a zip-adapter type can get
  // nullptr here.
  if (CarriedByZipAdapter(type)) return zip_.get();
  if (engine_ == nullptr) return nullptr;
  auto& handler = engineHandlers_[type];
  // operator[] adds an empty slot on the first request for a type; the handler made to fill it,
  // with callback_, is reused by every later call for that type.
  if (!handler) handler = std::make_shared<EngineFormatHandler>(engine_, type, callback_);
  return handler.get();
}

int ArchiveOperationDispatcher::IdentifyArchive(const std::string& path, unsigned* entryCount,
                                                int* typeCode, EngineHostCallback callback) {
  // Missing output pointers give 1, not a result code.
  if (entryCount == nullptr || typeCode == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  if (const int refused = RefuseUnreadableArchive(path); refused != AR_OK) return refused;
  const ArchiveTypeRow* named = ZipAdapterKindNamed(path);
  int zipResult = AR_OK;
  if (named != nullptr && zip_ != nullptr) {
    zipResult = zip_->IdentifyWithReason(path, entryCount);
    // Read again with the host told, so that the missing part is named to it.
    if (zipResult == AR_VOLUME_MISSING && callback != nullptr)
      zipResult = zip_->IdentifyWithReason(path, entryCount, callback);
    // Success takes the type code from the extension's row, not from the contents.
    if (zipResult == AR_OK) {
      *typeCode = named->code;
      return AR_OK;
    }
    // A ZIP-named file the zip side cannot read may still be GZIP data.
  }
  // When neither side reads it, the zip side's reason (a damaged directory) is the one to show.
  if (engine_ == nullptr) return zipResult > 0 ? zipResult : AR_UNSUPPORTED;
  engine_->SetHostCallback(callback);
  unsigned count = 0;
  const int rc = engine_->IdentifyArchive(path.c_str(), &count, typeCode);
  *entryCount = count;
  // If the engine also fails, a positive zip code wins over the engine's.
  return rc != AR_OK && zipResult > 0 ? zipResult : rc;
}

int ArchiveOperationDispatcher::ListEntries(const std::string& path,
                                            std::vector<ArchiveItem>* items, unsigned* entryCount,
                                            const int* typeCode, EngineHostCallback callback) {
  // Entries are appended; nothing already in items is cleared.
  if (items == nullptr || typeCode == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  IFormatHandler* handler = HandlerFor(*typeCode);
  // A zip-adapter type with no zip handler is unsupported. Any other type that finds no handler
  // here lists nothing and still succeeds.
  if (handler == nullptr) return CarriedByZipAdapter(*typeCode) ? AR_UNSUPPORTED : AR_OK;
  unsigned count = 0;
  const int rc = handler->ListTo(
      path, [items](ArchiveItem&& item) { items->push_back(std::move(item)); }, &count, callback);
  if (entryCount != nullptr) *entryCount = count;
  return rc;
}

int ArchiveOperationDispatcher::ListEntriesTo(const std::string& path, const ArchiveItemSink& sink,
                                              unsigned* entryCount, const int* typeCode,
                                              EngineHostCallback callback) {
  // Unlike ListEntries, the path is checked before the type pointer.
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  if (typeCode == nullptr) return 1;
  IFormatHandler* handler = HandlerFor(*typeCode);
  // Without an engine nothing is listed, and that is no failure of the archive.
  if (handler == nullptr) return CarriedByZipAdapter(*typeCode) ? AR_UNSUPPORTED : AR_OK;
  unsigned count = 0;
  const int rc = handler->ListTo(path, sink, &count, callback);
  if (entryCount != nullptr) *entryCount = count;
  return rc;
}

int ArchiveOperationDispatcher::IdentifyAndList(const std::string& path, const ArchiveItemSink& sink,
                                                const std::function<void()>& restart,
                                                unsigned* entryCount, int* typeCode,
                                                EngineHostCallback callback) {
  if (entryCount == nullptr || typeCode == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  if (const int refused = RefuseUnreadableArchive(path); refused != AR_OK) return refused;
  const ArchiveTypeRow* named = ZipAdapterKindNamed(path);
  if (named != nullptr && zip_ != nullptr) {
    unsigned count = 0;
    const int rc = zip_->ListTo(path, sink, &count, callback);
    // A cancel ends the attempt: the engine is not tried, and the type and count of what was read
    // are still reported.
    if (rc == AR_OK || rc == AR_APP_CANCELLED || rc == AR_CANCELLED) {
      *typeCode = named->code;
      *entryCount = count;
      return rc;
    }
    // The zip pass may already have given the sink entries, and the engine's listing must not be
    // added after them.
    if (restart) restart();
  }
  const int streamed = IdentifyAndListByEngine(path, sink, restart, entryCount, typeCode, callback);
  // Only an engine without the streaming interface, or one that declines, falls back to two
  // readings: identify first, then list.
  if (streamed != IArchiveEntryStream::kNotStreamed) return streamed;
  const int rc = IdentifyArchive(path, entryCount, typeCode, callback);
  if (rc != AR_OK) return rc;
  return ListEntriesTo(path, sink, entryCount, typeCode, callback);
}

int ArchiveOperationDispatcher::IdentifyAndListByEngine(const std::string& path,
                                                        const ArchiveItemSink& sink,
                                                        const std::function<void()>& restart,
                                                        unsigned* entryCount, int* typeCode,
                                                        EngineHostCallback callback) {
  void* face = nullptr;
  if (engine_ == nullptr || engine_->QueryInterface(&IID_IArchiveEntryStream, &face) != S_OK)
    return IArchiveEntryStream::kNotStreamed;
  // QueryInterface handed out a reference, which is released once the listing call returns.
  auto* stream = static_cast<IArchiveEntryStream*>(face);
  bool handed = false;
  // The wrapper notes whether anything reached the sink, so that restart is called only when there
  // is something to drop.
  const ArchiveItemSink counted = [&](ArchiveItem&& item) {
    handed = true;
    sink(std::move(item));
  };
  engine_->SetHostCallback(callback);
  unsigned count = 0;
  int type = ARCHIVE_NONE;
  const int rc = stream->IdentifyAndListEntries(path.c_str(), &counted, &count, &type);
  stream->Release();
  // When the engine declines, entryCount and typeCode are left untouched for the two-reading path.
  if (rc == IArchiveEntryStream::kNotStreamed) {
    if (handed && restart) restart();
    return rc;
  }
  *entryCount = count;
  *typeCode = type;
  return rc;
}

int ArchiveOperationDispatcher::AddFiles(const AddRequest& request) {
  if (const int refused = RefuseNonFileArchivePath(request.archivePath); refused != AR_OK) return refused;
  if (const int refused = RefuseUnchangeable(request.type, true); refused != AR_OK) return refused;
  IFormatHandler* handler = HandlerFor(request.type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  // A copy is made so that a request without a callback gets callback_ without changing the
  // caller's request.
  AddRequest r = request;
  if (r.callback == nullptr) r.callback = callback_;
  return handler->Add(r);
}

int ArchiveOperationDispatcher::TestArchive(int type, const std::string& archivePath,
                                            const std::string& password) {
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  IFormatHandler* handler = HandlerFor(type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  TestRequest r;
  r.type = type;
  r.archivePath = archivePath;
  r.password = password;
  // Tests always use the dispatcher's callback.
  r.callback = callback_;
  return handler->Test(r);
}

int ArchiveOperationDispatcher::Extract(const ExtractRequest& request) {
  if (const int refused = RefuseNonFileArchivePath(request.archivePath); refused != AR_OK) return refused;
  IFormatHandler* handler = HandlerFor(request.type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  ExtractRequest r = request;
  if (r.callback == nullptr) r.callback = callback_;
  // The stored selection replaces whatever the request carried.
  r.selection = selection_;
  return handler->Extract(r);
}

int ArchiveOperationDispatcher::DeleteEntries(int type, const std::string& archivePath,
                                              const std::string& fileSpec, bool recurse) {
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  if (const int refused = RefuseUnchangeable(type, false); refused != AR_OK) return refused;
  IFormatHandler* handler = HandlerFor(type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  DeleteRequest r;
  r.type = type;
  r.archivePath = archivePath;
  r.itemList = fileSpec;
  r.selection = selection_;
  r.recurse = recurse;
  // Deletion by file spec also carries the stored selection and the recurse flag.
  r.callback = callback_;
  return handler->Delete(r);
}

int ArchiveOperationDispatcher::DeleteEntryNames(int type, const std::string& archivePath,
                                                 const std::vector<std::string>& names) {
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  if (const int refused = RefuseUnchangeable(type, false); refused != AR_OK) return refused;
  if (!DeletesByEntryName(type))
    return ArchiveCapabilitiesOf(type).canList ? AR_NO_EXACT_NAME_DELETE : AR_UNSUPPORTED;
  IFormatHandler* handler = HandlerFor(type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  DeleteRequest r;
  r.type = type;
  r.archivePath = archivePath;
  r.entryNames = names;
  r.callback = callback_;
  return handler->Delete(r);
}

int ArchiveOperationDispatcher::QueryInfo(int type, const std::string& archivePath,
                                          ArchiveTotals* totals) {
  if (totals == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  IFormatHandler* handler = HandlerFor(type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  // The comment is written into the comment field of the same totals.
  return handler->Info(archivePath, *totals, totals->comment);
}

int ArchiveOperationDispatcher::ReadComment(int type, const std::string& archivePath,
                                            std::string* comment) {
  if (comment == nullptr) return 1;
  // Cleared first, so a refusal or a type without comments leaves it empty.
  comment->clear();
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  // A format that keeps no comment is not read through for one.
  if (!ArchiveCapabilitiesOf(type).canReadComment) return 0;
  IFormatHandler* handler = HandlerFor(type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  return handler->ReadComment(archivePath, comment);
}

void ArchiveOperationDispatcher::SetSelection(
    const std::vector<ArchiveSelectionItem>* selection) {
  // A null pointer keeps the previous selection. Otherwise the list is copied, so the caller's
  // vector need not outlive later operations.
  if (selection != nullptr) selection_ = *selection;
}
