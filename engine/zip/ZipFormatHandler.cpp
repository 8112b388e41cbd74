/*
 * Serves ZIP through the format-handler interface by running one DynaZipCommand per operation.
 * Reading runs on the unzip side, changes on the zip side, and the request's callback serves as
 * host. Each operation that touches an archive runs inside Guarded, so a memory shortage becomes a
 * result code while any other exception passes on. Info goes through ZipGetArchiveInfo rather than
 * through a command of its own.
 */
#include "ZipFormatHandler.h"

#include "ArchiveKinds.h"
#include "DynaZipCommand.h"
#include "MemoryShortage.h"
#include "ResultCodes.h"
#include "ZipAdapter.h"

namespace {

// One kit command for one operation, reporting to `callback`.
struct Command {
  // The command gets no module instance.
  Command(bool isUnzip, EngineHostCallback callback) : kit(nullptr, isUnzip, true) {
    kit.SetHostCallback(callback);
  }
  DynaZipCommand kit;
};

// An operation's result, or AR_OUT_OF_MEMORY when memory ran out on the way:
// a shortage is told as one, never left to end the program.
template <typename Operation>
int Guarded(Operation&& operation) {
  try {
    return operation();
  } catch (const std::exception& e) {
    const int shortage = ShortageCode(e);
    // ShortageCode yields 0 for an exception that is not a shortage, and such an exception is
    // rethrown unchanged.
    if (shortage == 0) throw;
    return shortage;
  }
}

constexpr bool kUnzipSide = true;
constexpr bool kZipSide = false;

}  // namespace

ZipFormatHandler::ZipFormatHandler(int type) : type_(type) {}

// The capabilities come from the type given at construction, which MakeZipFormatHandler sets to
// ARCHIVE_ZIP.
FormatCapabilities ZipFormatHandler::Capabilities() const { return ArchiveCapabilitiesOf(type_); }

bool ZipFormatHandler::Identify(const std::string& path, unsigned* entryCount) {
  // Every failure code, whatever it is, reads as "not identified".
  return IdentifyWithReason(path, entryCount) == AR_OK;
}

int ZipFormatHandler::IdentifyWithReason(const std::string& path, unsigned* entryCount,
                                         EngineHostCallback callback) {
  return Guarded([&] {
    Command call(kUnzipSide, callback);
    int n = 0;
    const int rc = call.kit.CountEntries(path.c_str(), &n);
    // The count is stored even when counting fails, and a negative count becomes 0.
    if (entryCount != nullptr) *entryCount = n < 0 ? 0u : static_cast<unsigned>(n);
    return rc;
  });
}

int ZipFormatHandler::List(const std::string& path, std::vector<ArchiveItem>& items,
                           EngineHostCallback callback) {
  return Guarded([&] {
    Command call(kUnzipSide, callback);
    unsigned count = 0;
    std::vector<ArchiveItem> listed;
    const int rc = call.kit.WalkZipEntries(path.c_str(), &listed, &count);
    // The walk clears the vector it fills, so listing goes into a local vector and is then
    // appended, and items already in the caller's vector are kept.
    for (ArchiveItem& item : listed) items.push_back(std::move(item));
    return rc;
  });
}

int ZipFormatHandler::ListTo(const std::string& path, const ArchiveItemSink& sink,
                             unsigned* entryCount, EngineHostCallback callback) {
  return Guarded([&] {
    Command call(kUnzipSide, callback);
    unsigned count = 0;
    const int rc = call.kit.WalkZipEntries(path.c_str(), nullptr, &count, &sink);
    // The caller receives the walk's count, which is the all-ones value when counting failed.
    if (entryCount != nullptr) *entryCount = count;
    return rc;
  });
}

int ZipFormatHandler::Test(const std::string& path, EngineHostCallback callback) {
  TestRequest request;
  request.archivePath = path;
  request.callback = callback;
  return Test(request);
}

int ZipFormatHandler::Test(const TestRequest& request) {
  return Guarded([&] {
    Command call(kUnzipSide, request.callback);
    return call.kit.Test(request);
  });
}

int ZipFormatHandler::Extract(const ExtractRequest& request) {
  return Guarded([&] {
    Command call(kUnzipSide, request.callback);
    return call.kit.Extract(request);
  });
}

int ZipFormatHandler::Add(const AddRequest& request) {
  return Guarded([&] {
    Command call(kZipSide, request.callback);
    return call.kit.Add(request);
  });
}

int ZipFormatHandler::Delete(const DeleteRequest& request) {
  return Guarded([&] {
    Command call(kZipSide, request.callback);
    return call.kit.Delete(request);
  });
}

int ZipFormatHandler::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  return Guarded([&] {
    // ZipGetArchiveInfo builds its own command with no callback, so nothing is reported while it
    // runs.
    const int rc = ZipGetArchiveInfo(nullptr, nullptr, path.c_str(), &info);
    // The comment is copied even on failure; it is then empty.
    comment = info.comment;
    return rc;
  });
}

int ZipFormatHandler::ReadComment(const std::string& path, std::string* comment) {
  return Guarded([&] {
    Command call(kUnzipSide, nullptr);
    return call.kit.ReadComment(path.c_str(), comment);
  });
}

std::shared_ptr<IFormatHandler> MakeZipFormatHandler() {
  return std::make_shared<ZipFormatHandler>(ARCHIVE_ZIP);
}
