/*
 * Implements the engine object by resolving each type code to a handler through the FormatTable.
 * IdentifyArchive probes a file's content and name to choose a type. The other operations copy
 * their arguments, the host callback and the selection into a request for that type's handler,
 * inside Route. Route turns a missing handler or an exception into a return code, and refuses CHM
 * until IdentifyArchive or a successful IdentifyAndListEntries has set identifyCalled_.
 */
#include "ArchiveEngine.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "MemoryShortage.h"
#include "ResultCodes.h"

namespace {

// Returns the text from the last dot on, with ASCII letters upper-cased: "a.tar.gz" gives ".GZ".
// With no dot, or with the last dot before the last slash as in "v1.2/file", the result is empty.
std::string UpperExtension(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot));
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// True only for a regular file whose first magic.size() bytes equal magic; missing files,
// directories, devices and files shorter than magic all give false.
bool StartsWith(const char* path, std::string_view magic) {
  // Without blocking: a pipe at the path is no archive and is not waited on.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  std::string head(magic.size(), '\0');
  const ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? pread(fd, head.data(), head.size(), 0) : -1;
  ::close(fd);
  return n == static_cast<ssize_t>(magic.size()) && head == magic;
}

}  // namespace

// A null table becomes an empty one, so formats_ is never null and every type then simply lacks a
// handler.
CArchiveEngine::CArchiveEngine(std::unique_ptr<FormatTable> formats)
    : formats_(formats ? std::move(formats) : std::make_unique<FormatTable>()) {}

CArchiveEngine::~CArchiveEngine() = default;

// IID_IArchiveEntryStream yields the IArchiveEntryStream base, while IID_IArchiveEngine and
// IID_IUnknown yield the IArchiveEngine base; each success adds a reference.
HRESULT CArchiveEngine::QueryInterface(const BrontalIID* riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  if (riid != nullptr && *riid == IID_IArchiveEntryStream) {
    *ppv = static_cast<IArchiveEntryStream*>(this);
    AddRef();
    return S_OK;
  }
  if (riid == nullptr || !(*riid == IID_IArchiveEngine || *riid == IID_IUnknown))
    return E_NOINTERFACE;
  *ppv = static_cast<IArchiveEngine*>(this);
  AddRef();
  return S_OK;
}

uint32_t CArchiveEngine::AddRef() { return ++refCount_; }

uint32_t CArchiveEngine::Release() {
  // The count starts at zero and the export function adds none, so a Release at zero also destroys
  // the object.
  if (refCount_ == 0 || --refCount_ == 0) {
    delete this;
    return 0;
  }
  return refCount_;
}

int CArchiveEngine::Reserved() { return -1; }

void CArchiveEngine::SetHostCallback(EngineHostCallback callback) { callback_ = callback; }

// Copies the caller's vector, so the caller may change it afterwards; a null argument keeps the
// current selection. The result points at the engine's own copy.
std::vector<ArchiveSelectionItem>* CArchiveEngine::SetSelection(
    const std::vector<ArchiveSelectionItem>* selection) {
  if (selection != nullptr) selection_ = *selection;
  return &selection_;
}

std::vector<ArchiveSelectionItem>* CArchiveEngine::GetSelection() { return &selection_; }

IFormatHandler* CArchiveEngine::HandlerFor(int type) const { return formats_->Find(type); }

// The CHM gate comes before the handler lookup, so an unidentified CHM request answers 1 even
// without a CHM handler. An exception that ShortageCode maps to nonzero returns that code instead
// of AR_UNSUPPORTED.
template <typename Op>
int CArchiveEngine::Route(int type, Op&& op) {
  if (type == ARCHIVE_CHM && !identifyCalled_) return 1;
  IFormatHandler* handler = HandlerFor(type);
  if (handler == nullptr) return AR_UNSUPPORTED;
  try {
    return op(*handler);
  } catch (const std::exception& e) {
    const int shortage = ShortageCode(e);
    return shortage != 0 ? shortage : AR_UNSUPPORTED;
  } catch (...) {
    return AR_UNSUPPORTED;
  }
}

// identifyCalled_ is set before the null-path check, so even a failed call unlocks CHM operations;
// null out-pointers are redirected to locals.
int CArchiveEngine::IdentifyArchive(const char* path, unsigned* entryCount, int* typeOut) {
  int dummyType = 0;
  unsigned dummyCount = 0;
  if (typeOut == nullptr) typeOut = &dummyType;
  if (entryCount == nullptr) entryCount = &dummyCount;
  *typeOut = -1;
  identifyCalled_ = true;
  if (path == nullptr) return 1;
  const std::string file(path);
  const std::string ext = UpperExtension(file);

  auto probe = [&](int type) {
    IFormatHandler* handler = HandlerFor(type);
    if (handler == nullptr) return false;
    unsigned count = 0;
    if (!handler->Identify(file, &count)) return false;
    *entryCount = count;
    return true;
  };

  // The kind the name gives, where this engine has a handler for it.
  const ArchiveTypeRow* named = FindArchiveTypeReadAs(ext);
  // GZ is left out because the GZIP probe below runs for every name; a .gz name is decided after
  // the probes.
  const bool namedHere = named != nullptr && named->code != ARCHIVE_GZ && HandlerFor(named->code);
  int shortage = 0;
  try {
    // GZIP is known by content whatever the name; a later match by extension wins.
    if (probe(ARCHIVE_GZ)) *typeOut = ARCHIVE_GZ;
    // Holds the count after the GZIP probe, or the caller's value if that probe failed, and is
    // restored when the named probe is skipped or fails.
    const unsigned gzipCount = *entryCount;
    if (namedHere && (named->signature == nullptr || StartsWith(path, named->signature)) &&
        probe(named->code)) {
      *typeOut = named->code;
    } else if (*typeOut == ARCHIVE_GZ) {
      // A failed probe by extension must not leave its count behind.
      *entryCount = gzipCount;
    }
  } catch (const std::exception& e) {
    // A throwing probe means "not this format"; what was found so far stands,
    // but one that ran short of memory or threads decided nothing, and that is the answer.
    shortage = ShortageCode(e);
  } catch (...) {
  }
  if (*typeOut != -1) return 0;
  // With nothing recognised, a shortage under a name this engine reads reports that named type
  // with the shortage code rather than -1.
  if (shortage != 0 && namedHere) {
    *typeOut = named->code;
    return shortage;
  }
  if (named != nullptr && named->code == ARCHIVE_GZ && HandlerFor(ARCHIVE_GZ) != nullptr) {
    // A .gz that holds no gzip member is a damaged GZIP file, an empty one a cut one.
    *typeOut = ARCHIVE_GZ;
    std::error_code ec;
    // A file_size error counts as a non-empty file and gives AR_BAD_STRUCTURE.
    return std::filesystem::file_size(file, ec) == 0 && !ec ? AR_UNEXPECTED_EOF : AR_BAD_STRUCTURE;
  }
  // Unknown name, no handler for the named kind, or a .gz name without a GZIP handler: *typeOut
  // stays -1.
  if (!namedHere) return -1;
  // Named as a kind read here but not one inside: that kind's damage, not an
  // unknown type.
  *typeOut = named->code;
  return AR_BAD_STRUCTURE;
}

// Unlike IdentifyArchive, no GZIP probe runs here: only the named kind is tried, so a .gz name
// goes straight to the GZIP handler.
int CArchiveEngine::IdentifyAndListEntries(const char* path, const ArchiveItemSink* sink,
                                           unsigned* entryCount, int* typeOut) {
  if (path == nullptr || sink == nullptr || entryCount == nullptr || typeOut == nullptr) return 1;
  // Only a kind its name gives is listed this way. IdentifyArchive lets that kind
  // win over GZIP content, so trying it first decides the same.
  const ArchiveTypeRow* named = FindArchiveTypeReadAs(UpperExtension(path));
  IFormatHandler* handler = named != nullptr ? HandlerFor(named->code) : nullptr;
  if (handler == nullptr || (named->signature != nullptr && !StartsWith(path, named->signature)))
    return kNotStreamed;
  try {
    unsigned count = 0;
    const int rc = handler->IdentifyAndList(path, *sink, &count, callback_);
    // This code and any exception become kNotStreamed, leaving identifyCalled_ and the outputs
    // untouched; any other code, errors included, counts as identified.
    if (rc == IFormatHandler::kNotListedWhileIdentifying) return kNotStreamed;
    identifyCalled_ = true;
    *typeOut = named->code;
    *entryCount = count;
    return rc;
  } catch (...) {
    return kNotStreamed;
  }
}

// *entryCount counts only what this call appended, including items appended before a handler
// threw: 3 items on entry and 5 after gives 2.
int CArchiveEngine::ListEntries(const char* path, std::vector<ArchiveItem>* items,
                                unsigned* entryCount, int type) {
  if (path == nullptr || items == nullptr) return 1;
  const size_t before = items->size();
  const int rc = Route(type, [&](IFormatHandler& h) { return h.List(path, *items, callback_); });
  if (entryCount != nullptr) *entryCount = static_cast<unsigned>(items->size() - before);
  return rc;
}

int CArchiveEngine::TestArchive(int type, const char* path) {
  if (path == nullptr) return 1;
  return Route(type, [&](IFormatHandler& h) { return h.Test(path, callback_); });
}

int CArchiveEngine::ExtractEntries(int type, const char* path, const char* itemList,
                                   const char* destination, const char* filterList,
                                   const char* /*password*/, int recurse, int useFolderNames,
                                   int overwriteMode) {
  // Recorded before the argument check, so it changes even when the call returns 1; the password
  // is not used.
  overwriteMode_ = overwriteMode;
  if (path == nullptr || destination == nullptr) return 1;
  return Route(type, [&](IFormatHandler& h) {
    ExtractRequest request;
    request.archivePath = path;
    request.itemList = itemList ? itemList : "";
    request.destination = destination;
    request.filterList = filterList ? filterList : "";
    request.recurse = recurse != 0;
    request.useFolderNames = useFolderNames != 0;
    request.overwriteMode = overwriteMode;
    request.selection = selection_;
    request.callback = callback_;
    return h.Extract(request);
  });
}

int CArchiveEngine::DeleteEntries(int type, const char* path, const char* itemList, int recurse) {
  if (path == nullptr) return 1;
  return Route(type, [&](IFormatHandler& h) {
    // Checked inside Route, after the CHM gate and the handler lookup; Delete is not called when
    // the handler cannot delete.
    if (!h.Capabilities().canDelete) return static_cast<int>(AR_UNSUPPORTED);
    DeleteRequest request;
    request.archivePath = path;
    request.itemList = itemList ? itemList : "";
    request.selection = selection_;
    request.recurse = recurse != 0;
    request.callback = callback_;
    return h.Delete(request);
  });
}

int CArchiveEngine::AddFiles(int type, const char* archivePath, const char* baseFolder,
                             const std::vector<std::string>* itemList,
                             const std::vector<std::string>* relativeList, const char* comment,
                             const char* password, const char* /*baseFolder2*/,
                             const char* /*splitSize*/, int addAction, int pathMode, int level,
                             int recurse) {
  if (archivePath == nullptr) return 1;
  return Route(type, [&](IFormatHandler& h) {
    const FormatCapabilities caps = h.Capabilities();
    // Both refusals come before Add is reached; a null or empty password skips the encryption
    // check.
    if (!caps.canAdd) return static_cast<int>(AR_UNSUPPORTED);
    // Adding in the clear when a password was given would leave the user unprotected.
    if (password != nullptr && *password != '\0' && !caps.CanEncrypt())
      return static_cast<int>(AR_UNSUPPORTED);
    AddRequest request;
    request.type = type;
    request.archivePath = archivePath;
    request.baseFolder = baseFolder ? baseFolder : "";
    if (itemList) request.files = *itemList;
    if (relativeList) request.relativeFiles = *relativeList;
    request.comment = comment ? comment : "";
    request.addAction = addAction;
    request.pathMode = pathMode;
    request.level = level;
    request.recurse = recurse != 0;
    request.callback = callback_;
    return h.Add(request);
  });
}

// Filling a local ArchiveTotals, then copying the comment plus the fields CopyArchiveCounts takes,
// keeps the caller's other fields; the tests expect type, path and reserved to come back
// unchanged.
int CArchiveEngine::GetArchiveInfo(int type, const char* path, ArchiveTotals* out) {
  if (path == nullptr || out == nullptr) return 1;
  return Route(type, [&](IFormatHandler& h) {
    ArchiveTotals info;
    std::string comment;
    const int rc = h.Info(path, info, comment);
    out->comment = comment;
    CopyArchiveCounts(info, out);
    return rc;
  });
}
