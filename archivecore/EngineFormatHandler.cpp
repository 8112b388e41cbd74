/*
 * Adapts one engine format, given by its type code, to the handler interface. Each operation
 * passes `type_` to the shared engine object, so that object works in this handler's format.
 * Listing, testing, extracting, adding, deleting and Info first set the host callback on that
 * object. Extract and Delete also hand the engine the request's selection before they call it.
 * Result codes from the engine are passed back unchanged, except when Delete refuses a request
 * before the engine is called.
 */
#include "EngineFormatHandler.h"

FormatCapabilities EngineFormatHandler::Capabilities() const { return ArchiveCapabilitiesOf(type_); }

bool EngineFormatHandler::Identify(const std::string& path, unsigned* entryCount) {
  unsigned count = 0;
  int type = ARCHIVE_NONE;
  // Identification holds only when the engine answers AR_OK and the type it recognised is this
  // handler's type. A file the engine reads as another format therefore yields false.
  const bool identified = engine_->IdentifyArchive(path.c_str(), &count, &type) == AR_OK && type == type_;
  // The count is passed out even when identification fails; it stays 0 if the engine leaves it
  // unset.
  if (entryCount != nullptr) *entryCount = count;
  return identified;
}

int EngineFormatHandler::List(const std::string& path, std::vector<ArchiveItem>& items,
                              EngineHostCallback callback) {
  engine_->SetHostCallback(callback);
  unsigned count = 0;
  // The engine's count is dropped here, because `items` already carries the listing.
  return engine_->ListEntries(path.c_str(), &items, &count, type_);
}

int EngineFormatHandler::ListTo(const std::string& path, const ArchiveItemSink& sink,
                                unsigned* entryCount, EngineHostCallback callback) {
  std::vector<ArchiveItem> items;
  engine_->SetHostCallback(callback);
  unsigned count = 0;
  const int rc = engine_->ListEntries(path.c_str(), &items, &count, type_);
  if (entryCount != nullptr) *entryCount = count;
  // The sink receives the items only after the engine has finished, in the engine's order. They
  // are moved out even when `rc` reports an error, so entries listed before the failure still
  // reach the sink.
  for (ArchiveItem& item : items) sink(std::move(item));
  return rc;
}

int EngineFormatHandler::Test(const std::string& path, EngineHostCallback callback) {
  engine_->SetHostCallback(callback);
  return engine_->TestArchive(type_, path.c_str());
}

int EngineFormatHandler::Test(const TestRequest& request) {
  return Test(request.archivePath, request.callback);
}

int EngineFormatHandler::Extract(const ExtractRequest& r) {
  engine_->SetHostCallback(r.callback);
  // The engine keeps a pointer into the request, so the request must outlive the engine call. The
  // pointer is set before ExtractEntries, which reads it during the extraction.
  engine_->SetSelection(&r.selection);
  return engine_->ExtractEntries(type_, r.archivePath.c_str(), r.itemList.c_str(),
                                 r.destination.c_str(), r.filterList.c_str(), r.password.c_str(),
                                 r.recurse ? 1 : 0, r.useFolderNames ? 1 : 0, r.overwriteMode);
}

int EngineFormatHandler::Add(const AddRequest& r) {
  engine_->SetHostCallback(r.callback);
  return engine_->AddFiles(type_, r.archivePath.c_str(), r.baseFolder.c_str(), &r.files,
                           &r.relativeFiles, r.comment.c_str(), r.password.c_str(),
                           r.baseFolder.c_str(), r.volumeSize.c_str(), r.addAction, r.pathMode,
                           r.level, r.recurse ? 1 : 0);
}

// A delete that names entries is refused before the engine is touched. Formats that can list get
// AR_NO_EXACT_NAME_DELETE, and the others get AR_UNSUPPORTED.
int EngineFormatHandler::Delete(const DeleteRequest& r) {
  // The engine's writers delete by file specification, whose wildcards and
  // case-blind matching could take more than the names given.
  if (!r.entryNames.empty())
    return Capabilities().canList ? AR_NO_EXACT_NAME_DELETE : AR_UNSUPPORTED;
  engine_->SetHostCallback(r.callback);
  // The engine deletes what the selection names; it receives it like an extraction does.
  engine_->SetSelection(&r.selection);
  return engine_->DeleteEntries(type_, r.archivePath.c_str(), r.itemList.c_str(), r.recurse ? 1 : 0);
}

int EngineFormatHandler::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  // Info receives no callback from its caller, so the one fixed at construction is installed.
  engine_->SetHostCallback(host_);
  const int rc = engine_->GetArchiveInfo(type_, path.c_str(), &info);
  // The comment is copied out of `info` whatever `rc` reports.
  comment = info.comment;
  return rc;
}
