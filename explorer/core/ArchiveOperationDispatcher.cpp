/*
 * Sends each archive operation either to the zip adapter's function table or to the engine object,
 * depending on whether the type is a zip adapter type. Every path first passes
 * RefuseNonFileArchivePath, and adds and deletes also pass the read-only check. A missing adapter
 * function or a missing engine mostly gives AR_UNSUPPORTED. Identifying tries the adapter for
 * ZIP-named files before the engine. IdentifyAndList first tries one combined reading on each
 * side, then falls back to identify followed by list. SetSelection copies the selection in, and
 * Extract and DeleteEntries hand it to the engine.
 */
#include "ArchiveOperationDispatcher.h"

#include "ArchiveCapabilities.h"
#include "ArchivePathKind.h"
#include "ResultCodes.h"

namespace {

const char* OrNull(const std::string& text) { return text.c_str(); }

// What a change of a type the suite reads but cannot change gives, before any back end is asked.
int RefuseUnchangeable(int type, bool adding) {
  const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(type);
  if (!caps.canList) return AR_OK;  // no reader at all: the back end says so
  // A type that can list and add but not delete passes an add and gets AR_TYPE_READ_ONLY for a
  // delete.
  return (adding ? caps.canAdd : caps.canDelete) ? AR_OK : AR_TYPE_READ_ONLY;
}

}  // namespace

const ArchiveTypeRow* ArchiveOperationDispatcher::ZipAdapterKindNamed(const std::string& path) {
  // The extension is taken from the last dot, counted only when it follows the last '/'. For
  // "/x/y.zip", ".zip" is looked up. For "/a.b/c" the dot sits before the slash, so the result is
  // null, as it is for a name with no dot.
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const ArchiveTypeRow* row = FindArchiveTypeReadAs(std::string_view(path).substr(dot));
  // A known extension whose row is not read through the zip adapter also gives null.
  return row != nullptr && row->zipAdapter ? row : nullptr;
}

ArchiveOperationDispatcher::ArchiveOperationDispatcher(ZipEntryPoints zip,
                                                       EngineHostCallback callback,
                                                       IArchiveEngine* engine)
    : zip_(std::move(zip)), callback_(callback), engine_(engine) {}

int ArchiveOperationDispatcher::IdentifyArchive(const std::string& path, unsigned* entryCount,
                                                int* typeCode, EngineHostCallback callback) {
  // Null outputs give 1 before anything is read or written.
  if (entryCount == nullptr || typeCode == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  const ArchiveTypeRow* named = ZipAdapterKindNamed(path);
  int zipResult = AR_OK;
  // Only a ZIP-named file, with a counting function present, tries the adapter; on success the
  // type comes from the name's row.
  if (named != nullptr && zip_.countEntries) {
    zipResult = zip_.countEntries(path, entryCount);
    if (zipResult == AR_OK) {
      *typeCode = named->code;
      return AR_OK;
    }
    // A ZIP-named file the zip side cannot read may still be GZIP data.
  }
  // When neither side reads it, the zip side's reason (a damaged directory) is the one to show.
  if (engine_ == nullptr) return zipResult > 0 ? zipResult : AR_UNSUPPORTED;
  engine_->SetHostCallback(callback);
  // The count goes through a local and is written out even when identifying fails.
  unsigned count = 0;
  const int rc = engine_->IdentifyArchive(path.c_str(), &count, typeCode);
  *entryCount = count;
  // An engine failure is replaced by a positive adapter failure code; zipResult keeps AR_OK when
  // the adapter was not tried, so the engine's code stands then.
  return rc != AR_OK && zipResult > 0 ? zipResult : rc;
}

int ArchiveOperationDispatcher::ListEntries(const std::string& path,
                                            std::vector<ArchiveItem>* items, unsigned* entryCount,
                                            const int* typeCode, EngineHostCallback callback) {
  if (items == nullptr || typeCode == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  unsigned count = 0;
  int rc;
  // The given type, not the file's name, picks the back end here.
  if (IsZipAdapterType(*typeCode)) {
    rc = zip_.listEntries ? zip_.listEntries(path, items, &count, callback) : AR_UNSUPPORTED;
  } else {
    // Without an engine, a non-adapter type reports AR_OK and leaves items and entryCount
    // untouched.
    if (engine_ == nullptr) return AR_OK;
    engine_->SetHostCallback(callback);
    rc = engine_->ListEntries(path.c_str(), items, &count, *typeCode);
  }
  if (entryCount != nullptr) *entryCount = count;
  return rc;
}

int ArchiveOperationDispatcher::ListEntriesTo(const std::string& path, const ArchiveItemSink& sink,
                                              unsigned* entryCount, const int* typeCode,
                                              EngineHostCallback callback) {
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  // Entries are streamed only for adapter types that have listEntriesTo. Otherwise the full list
  // is built first and each entry is moved to the sink in order. What ListEntries collected is
  // handed on even when rc reports a failure.
  if (typeCode != nullptr && IsZipAdapterType(*typeCode) && zip_.listEntriesTo) {
    unsigned count = 0;
    const int rc = zip_.listEntriesTo(path, sink, &count, callback);
    if (entryCount != nullptr) *entryCount = count;
    return rc;
  }
  std::vector<ArchiveItem> items;
  const int rc = ListEntries(path, &items, entryCount, typeCode, callback);
  for (ArchiveItem& item : items) sink(std::move(item));
  return rc;
}

int ArchiveOperationDispatcher::IdentifyAndList(const std::string& path, const ArchiveItemSink& sink,
                                                const std::function<void()>& restart,
                                                unsigned* entryCount, int* typeCode,
                                                EngineHostCallback callback) {
  if (entryCount == nullptr || typeCode == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(path); refused != AR_OK) return refused;
  const ArchiveTypeRow* named = ZipAdapterKindNamed(path);
  if (named != nullptr && zip_.listEntriesTo) {
    unsigned count = 0;
    const int rc = zip_.listEntriesTo(path, sink, &count, callback);
    // A stopped listing counts as finished: the type comes from the name and no other reading is
    // tried.
    if (rc == AR_OK || rc == AR_APP_CANCELLED || rc == AR_CANCELLED) {
      *typeCode = named->code;
      *entryCount = count;
      return rc;
    }
    // Any other result means the adapter could not read the file. restart tells the caller to drop
    // the entries already handed over before the engine reads from the start.
    if (restart) restart();
  }
  const int streamed = IdentifyAndListByEngine(path, sink, restart, entryCount, typeCode, callback);
  // kNotStreamed means the engine offered no combined reading for this file; only then does the
  // two-step path run. In that path IdentifyArchive asks the adapter again through countEntries.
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
  // Without the stream interface, nothing is touched and the caller takes the two-step path.
  if (engine_ == nullptr || engine_->QueryInterface(&IID_IArchiveEntryStream, &face) != S_OK)
    return IArchiveEntryStream::kNotStreamed;
  auto* stream = static_cast<IArchiveEntryStream*>(face);
  bool handed = false;
  // Notes whether any entry reached the sink, so restart is asked for only when the caller holds
  // entries to drop.
  const ArchiveItemSink counted = [&](ArchiveItem&& item) {
    handed = true;
    sink(std::move(item));
  };
  engine_->SetHostCallback(callback);
  unsigned count = 0;
  int type = ARCHIVE_NONE;
  const int rc = stream->IdentifyAndListEntries(path.c_str(), &counted, &count, &type);
  // The interface obtained by QueryInterface is released right after the single call.
  stream->Release();
  // The outputs stay untouched when the engine declined to stream.
  if (rc == IArchiveEntryStream::kNotStreamed) {
    if (handed && restart) restart();
    return rc;
  }
  *entryCount = count;
  *typeCode = type;
  return rc;
}

int ArchiveOperationDispatcher::AddFiles(const AddFilesArgs& args) {
  if (const int refused = RefuseNonFileArchivePath(args.archivePath); refused != AR_OK) return refused;
  // The read-only check comes before routing, so adapter types are checked too.
  if (const int refused = RefuseUnchangeable(args.type, true); refused != AR_OK) return refused;
  if (IsZipAdapterType(args.type))
    return zip_.addFiles ? zip_.addFiles(args, callback_) : AR_UNSUPPORTED;
  if (engine_ == nullptr) return AR_UNSUPPORTED;
  engine_->SetHostCallback(callback_);
  // recurse becomes 1 or 0 for the engine's integer parameter.
  return engine_->AddFiles(args.type, args.archivePath.c_str(), OrNull(args.baseFolder),
                           &args.files, &args.relativeFiles, OrNull(args.comment),
                           OrNull(args.password), OrNull(args.baseFolder),
                           OrNull(args.volumeSize), args.addAction, args.pathMode, args.level,
                           args.recurse ? 1 : 0);
}

int ArchiveOperationDispatcher::TestArchive(int type, const std::string& archivePath,
                                            const std::string& password) {
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  // The password reaches only the adapter; the engine's test takes the type and path alone.
  if (IsZipAdapterType(type))
    return zip_.testArchive ? zip_.testArchive(archivePath, password, callback_) : AR_UNSUPPORTED;
  if (engine_ == nullptr) return AR_UNSUPPORTED;
  engine_->SetHostCallback(callback_);
  return engine_->TestArchive(type, archivePath.c_str());
}

int ArchiveOperationDispatcher::Extract(const ExtractArgs& args) {
  if (const int refused = RefuseNonFileArchivePath(args.archivePath); refused != AR_OK) return refused;
  if (IsZipAdapterType(args.type))
    return zip_.extractFiles ? zip_.extractFiles(args, callback_) : AR_UNSUPPORTED;
  if (engine_ == nullptr) return AR_UNSUPPORTED;
  engine_->SetHostCallback(callback_);
  // The engine gets a pointer to the dispatcher's own copy of the selection, set by an earlier
  // SetSelection.
  engine_->SetSelection(&selection_);
  return engine_->ExtractEntries(args.type, args.archivePath.c_str(), args.fileSpec.c_str(),
                                 args.destination.c_str(), args.filterList.c_str(),
                                 args.password.c_str(), args.recurse ? 1 : 0,
                                 args.useFolderNames ? 1 : 0, args.overwriteMode);
}

int ArchiveOperationDispatcher::DeleteEntries(int type, const std::string& archivePath,
                                              const std::string& fileSpec, bool recurse) {
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  if (const int refused = RefuseUnchangeable(type, false); refused != AR_OK) return refused;
  if (IsZipAdapterType(type))
    return zip_.deleteEntries ? zip_.deleteEntries(archivePath, fileSpec, recurse, callback_)
                              : AR_UNSUPPORTED;
  if (engine_ == nullptr) return AR_UNSUPPORTED;
  engine_->SetHostCallback(callback_);
  // The engine deletes what the selection names; it receives it like an extraction does.
  engine_->SetSelection(&selection_);
  return engine_->DeleteEntries(type, archivePath.c_str(), fileSpec.c_str(), recurse ? 1 : 0);
}

int ArchiveOperationDispatcher::DeleteEntryNames(int type, const std::string& archivePath,
                                                 const std::vector<std::string>& names) {
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  if (const int refused = RefuseUnchangeable(type, false); refused != AR_OK) return refused;
  // The engine's writers delete by file specification, whose wildcards and
  // case-blind matching could take more than the names given.
  if (!IsZipAdapterType(type))
    return ArchiveCapabilitiesOf(type).canList ? AR_NO_EXACT_NAME_DELETE : AR_UNSUPPORTED;
  if (!zip_.deleteEntryNames) return AR_UNSUPPORTED;
  return zip_.deleteEntryNames(archivePath, names, callback_);
}

int ArchiveOperationDispatcher::QueryInfo(int type, const std::string& archivePath,
                                          ArchiveTotals* totals) {
  if (totals == nullptr) return 1;
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  if (IsZipAdapterType(type))
    return zip_.getArchiveInfo ? zip_.getArchiveInfo(archivePath, totals) : AR_UNSUPPORTED;
  if (engine_ == nullptr) return AR_UNSUPPORTED;
  engine_->SetHostCallback(callback_);
  return engine_->GetArchiveInfo(type, archivePath.c_str(), totals);
}

int ArchiveOperationDispatcher::ReadComment(int type, const std::string& archivePath,
                                            std::string* comment) {
  if (comment == nullptr) return 1;
  // Cleared first, so every failing return leaves the comment empty.
  comment->clear();
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  // An adapter type without readComment falls through to the capability check and a full
  // QueryInfo.
  if (IsZipAdapterType(type) && zip_.readComment) return zip_.readComment(archivePath, comment);
  // A format that keeps no comment is not read through for one.
  if (!ArchiveCapabilitiesOf(type).canReadComment) return 0;
  ArchiveTotals totals;
  totals.type = type;
  totals.path = archivePath;
  const int rc = QueryInfo(type, archivePath, &totals);
  // The comment is moved out only when QueryInfo returns 0.
  if (rc == 0) *comment = std::move(totals.comment);
  return rc;
}

void ArchiveOperationDispatcher::SetSelection(
    const std::vector<ArchiveSelectionItem>* selection) {
  // A null selection keeps the previous one; otherwise the vector is copied, so the caller's
  // vector need not outlive the call.
  if (selection != nullptr) selection_ = *selection;
}
