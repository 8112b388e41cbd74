#include "CabAdapter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <cstdlib>
#include <set>
#include <utility>

#include "CabHandler.h"
#include "DosTime.h"
#include "EntryDateText.h"
#include "EntryResults.h"
#include "EntrySelection.h"
#include "LegacyNameDecoder.h"
#include "NumberTexts.h"
#include "ResultCodes.h"
#include "SafeExtract.h"

namespace {

constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrSystem = 0x04;
constexpr uint16_t kAttrFolder = 0x10;
constexpr uint16_t kAttrArchive = 0x20;
constexpr uint16_t kAttrUtf8Name = 0x80;

void* CabAlloc(size_t size) { return std::malloc(size); }
void CabFree(void* block) { std::free(block); }

// A cabinet read through a buffer: its headers come in many small reads and
// seeks (a few per file), which the buffer answers without the kernel.
struct CabinetFile {
  static constexpr size_t kBufferSize = 64 * 1024;
  int fd = -1;
  int64_t position = 0;
  int64_t bufferStart = 0;
  size_t bufferLength = 0;
  unsigned char buffer[kBufferSize];
};

FdiHandle CabOpen(const char* path, int flags, int mode) {
  if ((flags & O_ACCMODE) != O_RDONLY) return -1;  // cabinets are only read
  const int fd = ::open(path, flags | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  auto* file = new (std::nothrow) CabinetFile;
  if (file == nullptr) {
    ::close(fd);
    return -1;
  }
  file->fd = fd;
  return reinterpret_cast<FdiHandle>(file);
}

// The errno of the last read of a cabinet this thread's walk saw fail, else 0:
// what the cabinet code then calls a cut or damaged cabinet is the disk's failure.
thread_local int t_readError = 0;

// `code` as the disk's failure when a read failed since the last look.
int WithReadError(int code) {
  const int error = std::exchange(t_readError, 0);
  if (error == 0 || (code != AR_UNEXPECTED_EOF && code != AR_BAD_STRUCTURE && code != AR_BAD_CRC)) return code;
  return ReadFailureCode(error);
}

long CabRead(FdiHandle handle, void* buffer, unsigned long count) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  auto* out = static_cast<unsigned char*>(buffer);
  unsigned long done = 0;
  while (done < count) {
    const int64_t inBuffer = file->position - file->bufferStart;
    if (inBuffer >= 0 && inBuffer < static_cast<int64_t>(file->bufferLength)) {
      const size_t take = std::min<size_t>(file->bufferLength - static_cast<size_t>(inBuffer), count - done);
      std::memcpy(out + done, file->buffer + inBuffer, take);
      done += take;
      file->position += static_cast<int64_t>(take);
      continue;
    }
    // Large reads go straight to the caller's memory.
    if (count - done >= CabinetFile::kBufferSize) {
      const ssize_t got = ::pread(file->fd, out + done, count - done, file->position);
      if (got < 0) t_readError = errno;
      if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
      if (got == 0) break;
      done += static_cast<unsigned long>(got);
      file->position += got;
      continue;
    }
    const ssize_t got = ::pread(file->fd, file->buffer, CabinetFile::kBufferSize, file->position);
    if (got < 0) t_readError = errno;
    if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
    file->bufferStart = file->position;
    file->bufferLength = static_cast<size_t>(got);
    if (got == 0) break;
  }
  return static_cast<long>(done);
}

int CabClose(FdiHandle handle) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  const int rc = ::close(file->fd);
  delete file;
  return rc;
}

int64_t CabSeek(FdiHandle handle, int64_t offset, int origin) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  int64_t target = offset;
  if (origin == SEEK_CUR) {
    target = file->position + offset;
  } else if (origin == SEEK_END) {
    const off_t end = ::lseek(file->fd, 0, SEEK_END);
    if (end < 0) return -1;
    target = end + offset;
  }
  if (target < 0) return -1;
  file->position = target;
  return target;
}
long CabWrite(FdiHandle handle, const void* buffer, unsigned long count);

const FdiFunctions kCabFunctions = {CabAlloc, CabFree, CabOpen, CabRead, CabWrite, CabClose, CabSeek};

// Where the decompressed data of one file goes: the file being extracted, or
// nowhere while testing.
struct CabOutput {
  ExtractedFile* file = nullptr;
  int writeError = AR_OK;
};

long CabWrite(FdiHandle handle, const void* buffer, unsigned long count) {
  auto* output = reinterpret_cast<CabOutput*>(handle);
  if (output->file == nullptr) return static_cast<long>(count);
  const int rc = output->file->Write(buffer, count);
  if (rc != AR_OK) {
    output->writeError = rc;
    return -1;
  }
  return static_cast<long>(count);
}

class FdiSession {
 public:
  FdiSession() : context_(FDICreate(kCabFunctions, 1, nullptr)) {}
  ~FdiSession() { FDIDestroy(context_); }
  FdiSession(const FdiSession&) = delete;
  FdiSession& operator=(const FdiSession&) = delete;
  FdiContext* get() const { return context_; }

 private:
  FdiContext* context_;
};

// Names not flagged as UTF-8 are in the Windows writer's code page, decided
// for the cabinet from all of them; "\\" is found in the decoded text, where a
// double-byte character's second byte is part of its character.
std::string CabNameToUtf8(const char* raw, uint16_t attributes, LegacyNameDecoder& names) {
  const std::string_view stored(raw ? raw : "");
  std::string name = (attributes & kAttrUtf8Name) != 0 ? std::string(stored)
                                                       : names.Decode(stored, NameHost::Dos);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string MethodText(int method) {
  switch (method & 0x0F) {
    case FdiStored: return "-stored-";
    case FdiMszip: return "-mszip-";
    case FdiQuantum: return "-quantum-";
    case FdiLzx: return "-lzx-";
    default: return "-unknown-";
  }
}

std::string AttributeText(uint16_t a) {
  std::string text = "------";
  if (a & kAttrArchive) text[0] = 'a';
  if (a & kAttrFolder) text[1] = 'd';
  if (a & kAttrSystem) text[3] = 's';
  if (a & kAttrHidden) text[4] = 'h';
  if (a & kAttrReadOnly) text[5] = 'r';
  return text;
}

std::string WithName(const char* format, const std::string& name) {
  std::string text(format);
  text.replace(text.find("%s"), 2, name);
  return text;
}

int DataErrorResult(FdiErrorCode code, int writeError) {
  switch (code) {
    case FdiErrorCode::None: return AR_OK;
    case FdiErrorCode::BadChecksum: return AR_BAD_CRC;
    case FdiErrorCode::UnknownMethod: return AR_UNKNOWN_METHOD;
    case FdiErrorCode::OutOfMemory: return AR_OUT_OF_MEMORY;
    case FdiErrorCode::TargetFile: return writeError != AR_OK ? writeError : AR_CANNOT_CREATE_OUTPUT;
    case FdiErrorCode::CabinetNotFound: return AR_UNEXPECTED_EOF;
    case FdiErrorCode::UserAbort: return AR_CANCELLED;
    case FdiErrorCode::DamagedData: return AR_BAD_CRC;  // the data, not the cabinet's layout
    case FdiErrorCode::TruncatedData: return AR_UNEXPECTED_EOF;
    case FdiErrorCode::MissingCabinet: return AR_VOLUME_MISSING;
    default: return AR_BAD_STRUCTURE;
  }
}

int WalkErrorResult(FdiErrorCode code) {
  switch (code) {
    case FdiErrorCode::CabinetNotFound: return AR_CANNOT_OPEN_ARCHIVE;
    case FdiErrorCode::OutOfMemory: return AR_OUT_OF_MEMORY;
    case FdiErrorCode::UserAbort: return AR_CANCELLED;
    case FdiErrorCode::NotACabinet:
    case FdiErrorCode::UnknownVersion:
    case FdiErrorCode::CorruptCabinet: return AR_BAD_STRUCTURE;
    default: return DataErrorResult(code, AR_OK);
  }
}

}  // namespace

struct CCabAdapter::Walk {
  // Names: a first walk over the headers that takes every stored name into
  // `names`, so the walk that follows reads them all in one encoding.
  enum class Mode { Names, List, Test, Extract };
  Mode mode = Mode::List;
  EngineHostCallback callback = nullptr;
  unsigned fileCount = 0;
  unsigned filesSeen = 0;
  EntryResults results{[this](const std::string& name, int rc) { ReportItemFailed(callback, name, rc); }};
  bool cancelled = false;
  bool missingCabinetTold = false;
  LegacyNameDecoder names;

  // Listing
  std::vector<ArchiveItem>* items = nullptr;
  ArchiveTotals totals;
  std::set<unsigned> foldersCounted;

  // Testing and extraction
  EntrySelection selection;
  SafeExtractor* extractor = nullptr;
  ExtractedFile file;
  CabOutput output;

  int Percent() const {
    const unsigned count = fileCount == 0 ? 1 : fileCount;
    const unsigned p = filesSeen * 100 / count;
    return static_cast<int>(p > 100 ? 100 : p);
  }

  // Sends a progress or found-item message; a non-zero host result stops the walk.
  bool Report(int code, const std::string& text, int percent) {
    if (callback == nullptr) return true;
    std::string a, b;
    int reply = 0;
    if (callback(code, text.c_str(), percent, nullptr, nullptr, 0, 0, &a, &b, &reply) == 0)
      return true;
    cancelled = true;
    return false;
  }

  // Local time conversions look at the zone file each time; cabinets mostly
  // repeat one stamp.
  uint16_t lastDate = 0, lastTime = 0;
  int64_t lastStamp = 0;
  bool stampKnown = false;
  int64_t StampOf(uint16_t date, uint16_t time) {
    if (!stampKnown || date != lastDate || time != lastTime) {
      lastDate = date;
      lastTime = time;
      lastStamp = DosStampToUnixTime(date, time);
      stampKnown = true;
    }
    return lastStamp;
  }

  // The status line names the entry and what went wrong with it; false when
  // the walk ends here.
  bool NoteEntry(int rc, const std::string& name) {
    if (rc != AR_OK && rc != AR_SKIPPED && rc != AR_CANCELLED)
      Report(EHC_NOTICE, std::string(ExtractionErrorText(rc)) + " '" + name + "'", Percent());
    return results.Note(name, rc);
  }

  FdiHandle OnCopyFile(const FdiNotification& n);
  FdiHandle OnCloseFile(const FdiNotification& n);
  FdiHandle ListFile(const FdiNotification& n, const std::string& name);
};

FdiHandle CCabAdapter::Walk::ListFile(const FdiNotification& n, const std::string& name) {
  ArchiveItem item;
  item.name = name;
  item.originalSize = n.size;
  // A folder packs its files together: a file's share of it is an estimate,
  // exact only for a file alone in its folder or stored as it is.
  const bool stored = (n.method & 0x0F) == FdiStored;
  if (stored)
    item.packedSize = n.size;
  else if (n.folderUnpackedSize > 0)
    item.packedSize = static_cast<uint64_t>(static_cast<unsigned __int128>(n.folderPackedSize) *
                                            n.size / n.folderUnpackedSize);
  const bool estimate = !stored && n.folderUnpackedSize != n.size;
  int64_t ratio = number_text::ComputeRatioPerMille(static_cast<int64_t>(item.packedSize),
                                                 static_cast<int64_t>(item.originalSize));
  if (ratio > 1000) ratio = 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%s%d.%d%%", estimate ? "~" : "", static_cast<int>(ratio / 10),
                static_cast<int>(ratio % 10));
  item.ratio = text;
  item.method = MethodText(n.method);
  item.attributes = AttributeText(n.attributes);
  item.date = EntryDateTextFromDos(n.date, n.time);

  totals.files += 1;
  if (n.attributes & kAttrFolder) totals.folders += 1;
  totals.originalTotal += static_cast<int64_t>(n.size);
  if (n.folderIndex != kFdiNoFolder && foldersCounted.insert(n.folderIndex).second)
    totals.packedTotal += static_cast<int64_t>(n.folderPackedSize);

  const int percent = Percent();
  filesSeen += 1;
  if (!Report(EHC_FOUND_ITEM, WithName("Found Item '%s'...", name), percent)) return -1;
  items->push_back(std::move(item));
  return 0;
}

FdiHandle CCabAdapter::Walk::OnCopyFile(const FdiNotification& n) {
  if (mode == Mode::Names) {
    if ((n.attributes & kAttrUtf8Name) == 0) names.Add(n.name ? n.name : "", NameHost::Dos);
    return 0;
  }
  const std::string name = CabNameToUtf8(n.name, n.attributes, names);
  if (mode == Mode::List) return ListFile(n, name);

  const int percent = Percent();
  filesSeen += 1;
  if (!selection.Contains(name)) return 0;
  if (mode == Mode::Test) {
    if (!Report(EHC_ITEM_DONE, WithName("Testing '%s'...", name), percent)) return -1;
    output = CabOutput{};
    return reinterpret_cast<FdiHandle>(&output);
  }

  if (!Report(EHC_ITEM_DONE, WithName("Extracting '%s'...", name), percent)) return -1;
  if ((n.attributes & kAttrFolder) != 0 && n.size == 0) {
    return NoteEntry(extractor->MakeFolder(name), name) ? 0 : -1;
  }
  // A name with nothing usable left is a fault of the cabinet, not of the destination.
  const int rc = SanitizeEntryPath(name).empty()
                     ? AR_BAD_STRUCTURE
                     : extractor->BeginFile(name, file, n.size, StampOf(n.date, n.time));
  if (rc == AR_CANCELLED) {
    cancelled = true;
    return -1;
  }
  if (rc == AR_SKIPPED) return 0;  // the user's choice
  if (rc != AR_OK) return NoteEntry(rc, name) ? 0 : -1;
  output = CabOutput{&file, AR_OK};
  return reinterpret_cast<FdiHandle>(&output);
}

FdiHandle CCabAdapter::Walk::OnCloseFile(const FdiNotification& n) {
  int rc = WithReadError(DataErrorResult(n.dataError, output.writeError));
  // The missing part is named once, however many files go on in it.
  if (n.missingCabinet != nullptr && !missingCabinetTold) {
    missingCabinetTold = true;
    ReportItemFailed(callback, n.missingCabinet, AR_VOLUME_MISSING);
  }
  if (mode == Mode::Extract) {
    if (rc == AR_OK) {
      const mode_t permissions = (n.attributes & kAttrReadOnly) ? 0444 : 0666;
      rc = file.Commit(StampOf(n.date, n.time), permissions);
    } else {
      file.Discard();
    }
  }
  output = CabOutput{};
  return NoteEntry(rc, CabNameToUtf8(n.name, n.attributes, names)) ? 1 : 0;
}

FdiHandle CCabAdapter::OnCabinetNotify(FdiNotificationType type, FdiNotification* notification) {
  auto* walk = static_cast<Walk*>(notification->userData);
  switch (type) {
    case FdiNotificationType::CopyFile: return walk->OnCopyFile(*notification);
    case FdiNotificationType::CloseFileInfo: return walk->OnCloseFile(*notification);
    default: return 0;
  }
}

bool CCabAdapter::Identify(const std::string& path, unsigned* entryCount) {
  FdiSession fdi;
  if (fdi.get() == nullptr) return false;
  t_readError = 0;
  const FdiHandle cabinet = CabOpen(path.c_str(), O_RDONLY, 0);
  // One the system would not open or read is taken as named: opening it tells why.
  if (cabinet == -1) return SystemErrorCode(errno, AR_OK) != AR_OK;
  FdiCabinetInfo info;
  const bool isCabinet = FDIIsCabinet(fdi.get(), cabinet, &info);
  CabClose(cabinet);
  if (isCabinet && entryCount != nullptr) *entryCount = info.fileCount;
  return isCabinet || std::exchange(t_readError, 0) != 0;
}

int CCabAdapter::RunWalk(const std::string& path, Walk& walk) {
  FdiSession fdi;
  if (fdi.get() == nullptr) return AR_OUT_OF_MEMORY;
  t_readError = 0;
  const FdiHandle cabinet = CabOpen(path.c_str(), O_RDONLY, 0);
  if (cabinet == -1) return ReadFailureCode(errno);
  FdiCabinetInfo info;
  const bool isCabinet = FDIIsCabinet(fdi.get(), cabinet, &info);
  CabClose(cabinet);
  if (!isCabinet) return WithReadError(AR_BAD_STRUCTURE);
  walk.fileCount = info.fileCount;

  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A first walk takes in every stored name; a cabinet it cannot walk fails in
  // the walk that follows, with its reason.
  const Walk::Mode wanted = walk.mode;
  walk.mode = Walk::Mode::Names;
  FDICopy(fdi.get(), name.c_str(), folder.c_str(), 0, &CCabAdapter::OnCabinetNotify, &walk);
  walk.mode = wanted;
  t_readError = 0;
  if (!FDICopy(fdi.get(), name.c_str(), folder.c_str(), 0, &CCabAdapter::OnCabinetNotify, &walk)) {
    const FdiError error = FDILastError(fdi.get());
    if (walk.results.ended()) return walk.results.result();
    if (walk.cancelled) return AR_CANCELLED;
    walk.results.NoteArchive(WithReadError(WalkErrorResult(error.code)));
  }
  if (walk.cancelled) return AR_CANCELLED;
  return walk.results.result();
}

int CCabAdapter::List(const std::string& path, std::vector<ArchiveItem>& items,
                      EngineHostCallback callback) {
  Walk walk;
  walk.mode = Walk::Mode::List;
  walk.callback = callback;
  walk.items = &items;
  const int rc = RunWalk(path, walk);
  if (rc == AR_OK && walk.filesSeen == 0) return AR_UNEXPECTED;
  return rc;
}

int CCabAdapter::Test(const std::string& path, EngineHostCallback callback) {
  Walk walk;
  walk.mode = Walk::Mode::Test;
  walk.callback = callback;
  return RunWalk(path, walk);
}

int CCabAdapter::Extract(const ExtractRequest& request) {
  SafeExtractor extractor(request.destination, request.overwriteMode, request.callback,
                          request.useFolderNames);
  const int rc = extractor.Open();
  if (rc != AR_OK) return rc;
  Walk walk;
  walk.mode = Walk::Mode::Extract;
  walk.callback = request.callback;
  walk.selection = EntrySelection(request.selection);
  walk.extractor = &extractor;
  return RunWalk(request.archivePath, walk);
}

int CCabAdapter::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  std::vector<ArchiveItem> items;
  Walk walk;
  walk.mode = Walk::Mode::List;
  walk.items = &items;
  const int rc = RunWalk(path, walk);
  info.madeByVersion = 16;
  info.neededVersion = 16;
  info.files = walk.totals.files;
  info.folders = walk.totals.folders;
  info.originalTotal = walk.totals.originalTotal;
  info.packedTotal = walk.totals.packedTotal;
  info.encrypted = 0;
  comment.clear();
  return rc;
}

std::unique_ptr<IFormatHandler> MakeCabHandler() { return std::make_unique<CCabAdapter>(); }
