// The cabinet interface over libmspack's cabinet decompressor. libmspack does
// its file access through an mspack_system; ours forwards it to the caller's
// functions, and hands the decompressor the caller's output handle when it
// opens the one output name we give it. libmspack copies the system record for
// its decoders, so the functions find their context through the walk that runs
// on this thread, not through the record.
#include "CabinetDecompression.h"

#include <fcntl.h>
#include <mspack.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "CabinetLayout.h"
#include "FolderStream.h"

namespace {

// libmspack opens this name for writing when it extracts a file.
constexpr char kOutputName[] = "\x01" "fdi-output";
// A set of more parts than this is taken for a loop of names.
constexpr size_t kMaxCabinetsInSet = 4096;

}  // namespace

struct FdiContext {
  FdiFunctions io;
  FdiError lastError;
  mspack_system system;
  FdiHandle output = 0;
  // When the decompressor takes over a file the fast road had begun: the bytes
  // of the output it already holds, and whether its next write had failed.
  uint64_t outputDrop = 0;
  bool outputFailsAfterDrop = false;
};

namespace {

struct BridgeFile {
  FdiContext* context;
  FdiHandle handle;
  bool owned;
};

// Every block carries the function that frees it, since libmspack's free has no context.
struct alignas(std::max_align_t) BlockHeader {
  void (*release)(void*);
};

thread_local FdiContext* tWalking = nullptr;

class WalkScope {
 public:
  explicit WalkScope(FdiContext* context) : previous_(tWalking) { tWalking = context; }
  ~WalkScope() { tWalking = previous_; }

 private:
  FdiContext* previous_;
};

mspack_file* BridgeOpen(mspack_system*, const char* name, int mode) {
  FdiContext* context = tWalking;
  FdiHandle handle = -1;
  bool owned = true;
  if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(name, kOutputName) == 0) {
    handle = context->output;
    owned = false;
  } else if (mode == MSPACK_SYS_OPEN_READ) {
    handle = context->io.open(name, O_RDONLY | O_CLOEXEC, 0);
  }
  if (handle == -1) return nullptr;
  auto* file = new (std::nothrow) BridgeFile{context, handle, owned};
  if (file == nullptr && owned) context->io.close(handle);
  return reinterpret_cast<mspack_file*>(file);
}

void BridgeClose(mspack_file* f) {
  auto* file = reinterpret_cast<BridgeFile*>(f);
  if (file == nullptr) return;
  if (file->owned) file->context->io.close(file->handle);
  delete file;
}

// After a data block that says it goes on in a next cabinet that is not there,
// libmspack drops the cabinet's handle yet reads through it for the next file
// of the folder: a missing handle is a failed read, not a crash.
int BridgeRead(mspack_file* f, void* buffer, int bytes) {
  auto* file = reinterpret_cast<BridgeFile*>(f);
  if (file == nullptr || bytes < 0) return -1;
  return static_cast<int>(file->context->io.read(file->handle, buffer, static_cast<unsigned long>(bytes)));
}

int BridgeWrite(mspack_file* f, void* buffer, int bytes) {
  auto* file = reinterpret_cast<BridgeFile*>(f);
  if (file == nullptr || bytes < 0) return -1;
  FdiContext* context = file->context;
  if (context->outputDrop == 0 && !context->outputFailsAfterDrop)
    return static_cast<int>(context->io.write(file->handle, buffer, static_cast<unsigned long>(bytes)));
  const auto drop = static_cast<int>(std::min<uint64_t>(context->outputDrop, static_cast<uint64_t>(bytes)));
  context->outputDrop -= static_cast<uint64_t>(drop);
  const int rest = bytes - drop;
  if (rest == 0) return bytes;
  if (context->outputFailsAfterDrop) return -1;
  const long wrote = context->io.write(file->handle, static_cast<char*>(buffer) + drop,
                                       static_cast<unsigned long>(rest));
  return wrote == rest ? bytes : -1;
}

int BridgeSeek(mspack_file* f, off_t offset, int mode) {
  auto* file = reinterpret_cast<BridgeFile*>(f);
  if (file == nullptr) return -1;
  const int origin = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
                     : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
                                                   : SEEK_END;
  return file->context->io.seek(file->handle, offset, origin) < 0 ? -1 : 0;
}

off_t BridgeTell(mspack_file* f) {
  auto* file = reinterpret_cast<BridgeFile*>(f);
  if (file == nullptr) return -1;
  return static_cast<off_t>(file->context->io.seek(file->handle, 0, SEEK_CUR));
}

// libmspack's warnings about damaged cabinets surface as results, not as text.
void BridgeMessage(mspack_file*, const char*, ...) {}

void* BridgeAlloc(mspack_system*, size_t bytes) {
  FdiContext* context = tWalking;
  void* block = context->io.alloc(sizeof(BlockHeader) + bytes);
  if (block == nullptr) return nullptr;
  static_cast<BlockHeader*>(block)->release = context->io.free;
  return static_cast<BlockHeader*>(block) + 1;
}

void BridgeFree(void* pointer) {
  if (pointer == nullptr) return;
  BlockHeader* block = static_cast<BlockHeader*>(pointer) - 1;
  block->release(block);
}

void BridgeCopy(void* source, void* destination, size_t bytes) {
  std::memmove(destination, source, bytes);
}

FdiErrorCode OpenErrorCode(int mspackError) {
  switch (mspackError) {
    case MSPACK_ERR_OPEN: return FdiErrorCode::CabinetNotFound;
    case MSPACK_ERR_SIGNATURE: return FdiErrorCode::NotACabinet;
    case MSPACK_ERR_NOMEMORY: return FdiErrorCode::OutOfMemory;
    default: return FdiErrorCode::CorruptCabinet;
  }
}

// A Quantum or LZX folder whose window size the format does not allow: libmspack
// then fails to make its decoder and says memory ran short, which it did not.
bool WindowOutOfRange(int compType) {
  const int kind = compType & 0x0F;
  const int bits = (compType >> 8) & 0x1F;
  if (kind == FdiQuantum) return bits < 10 || bits > 21;
  if (kind == FdiLzx) return bits < 15 || bits > 21;
  return false;
}

FdiErrorCode ExtractErrorCode(int mspackError) {
  switch (mspackError) {
    case MSPACK_ERR_OK: return FdiErrorCode::None;
    case MSPACK_ERR_WRITE: return FdiErrorCode::TargetFile;
    case MSPACK_ERR_CHECKSUM: return FdiErrorCode::BadChecksum;
    case MSPACK_ERR_NOMEMORY: return FdiErrorCode::OutOfMemory;
    case MSPACK_ERR_OPEN: return FdiErrorCode::CabinetNotFound;
    case MSPACK_ERR_READ: return FdiErrorCode::TruncatedData;
    default: return FdiErrorCode::DamagedData;
  }
}

uint16_t DosDate(const mscabd_file& f) {
  const int year = f.date_y < 1980 ? 0 : f.date_y - 1980;
  return static_cast<uint16_t>((year & 0x7F) << 9 | (f.date_m & 0x0F) << 5 | (f.date_d & 0x1F));
}

uint16_t DosTime(const mscabd_file& f) {
  return static_cast<uint16_t>((f.time_h & 0x1F) << 11 | (f.time_m & 0x3F) << 5 |
                               ((f.time_s / 2) & 0x1F));
}

// A part named by a cabinet is looked for beside it, never elsewhere.
std::string PartName(const char* name) {
  std::string part(name ? name : "");
  const size_t cut = part.find_last_of("/\\");
  if (cut != std::string::npos) part.erase(0, cut + 1);
  if (part == "." || part == "..") part.clear();
  return part;
}

bool ReadLayout(FdiContext* context, const std::string& path, CabinetLayout* layout) {
  const FdiHandle handle = context->io.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (handle == -1) return false;
  const bool ok = ReadCabinetLayout(context->io, handle, layout);
  context->io.close(handle);
  return ok;
}

void AddFolders(const CabinetLayout& layout, std::vector<CabinetFolderLayout>& folders) {
  size_t first = 0;
  if (layout.continuesPreviousFolder && !folders.empty() && !layout.folders.empty()) {
    folders.back().packedSize += layout.folders[0].packedSize;
    folders.back().unpackedSize += layout.folders[0].unpackedSize;
    first = 1;
  }
  folders.insert(folders.end(), layout.folders.begin() + static_cast<long>(first),
                 layout.folders.end());
}

class CabinetSet {
 public:
  CabinetSet(FdiContext* context, mscab_decompressor* cabd) : context_(context), cabd_(cabd) {}
  // Closing the first cabinet closes every part appended to it.
  ~CabinetSet() {
    if (!parts_.empty()) cabd_->close(cabd_, parts_.front());
  }

  FdiErrorCode Open(const std::string& folder, const std::string& name, FdiNotify notify,
                    void* userData) {
    const std::string& path = KeepPath(folder + name);
    mscabd_cabinet* cab = cabd_->open(cabd_, path.c_str());
    if (cab == nullptr) return OpenErrorCode(cabd_->last_error(cabd_));
    parts_.push_back(cab);
    CabinetLayout layout;
    if (ReadLayout(context_, path, &layout)) {
      AddFolders(layout, folders_);
      dataReserve_ = layout.dataReserve;
      alone_ = !layout.info.hasPrevious && !layout.info.hasNext && !layout.spansCabinets;
    }
    std::set<std::string> seen{name};
    if (Notify(notify, FdiNotificationType::CabinetInfo, name, folder, *cab, userData) == -1)
      return FdiErrorCode::UserAbort;

    // Later parts of the set are appended while they are found beside the first.
    for (mscabd_cabinet* last = cab; last->nextname != nullptr;) {
      const std::string next = PartName(last->nextname);
      if (next.empty() || !seen.insert(next).second || parts_.size() >= kMaxCabinetsInSet) break;
      if (Notify(notify, FdiNotificationType::NextCabinet, next, folder, *last, userData) == -1)
        return FdiErrorCode::UserAbort;
      const std::string& partPath = KeepPath(folder + next);
      mscabd_cabinet* part = cabd_->open(cabd_, partPath.c_str());
      if (part == nullptr) {
        if (::access(partPath.c_str(), F_OK) != 0 && errno == ENOENT) missing_ = next;
        break;
      }
      if (cabd_->append(cabd_, last, part) != MSPACK_ERR_OK) {
        cabd_->close(cabd_, part);
        break;
      }
      parts_.push_back(part);
      CabinetLayout partLayout;
      if (ReadLayout(context_, partPath, &partLayout)) AddFolders(partLayout, folders_);
      last = part;
    }
    // The folder list after merging matches ours only when both agree on its length.
    size_t index = 0;
    for (mscabd_folder* f = cab->folders; f != nullptr; f = f->next) folderIndex_[f] = index++;
    if (index != folders_.size()) folderIndex_.clear();
    return FdiErrorCode::None;
  }

  mscabd_cabinet* first() const { return parts_.front(); }
  // The part after the last one found, when it is not there; else empty.
  const std::string& missing() const { return missing_; }
  // Whether the file's data goes on past the last part found, into the missing one.
  bool RunsIntoMissing(const mscabd_file& file) const {
    if (missing_.empty() || file.folder == nullptr) return false;
    const mscabd_folder* last = parts_.front()->folders;
    while (last != nullptr && last->next != nullptr) last = last->next;
    return file.folder == last;
  }
  const std::string& firstPath() const { return paths_.front(); }
  // A cabinet that is not part of a set: its folders lie in it whole.
  bool alone() const { return alone_ && parts_.size() == 1 && !folderIndex_.empty(); }

  // Where the data of a file's folder lies, when the fast road can decode it.
  bool FolderPlaceOf(const mscabd_file& file, FolderPlace* place, size_t* index) const {
    if (!alone() || file.folder == nullptr) return false;
    const auto it = folderIndex_.find(file.folder);
    if (it == folderIndex_.end()) return false;
    const CabinetFolderLayout& folder = folders_[it->second];
    const int method = file.folder->comp_type & 0x0F;
    if (!FolderStream::Handles(method) || method != (folder.method & 0x0F) ||
        folder.blockCount != file.folder->num_blocks)
      return false;
    *place = {method, folder.dataOffset, folder.blockCount, dataReserve_};
    *index = it->second;
    return true;
  }

  void DescribeFolder(const mscabd_file& file, FdiNotification* n) const {
    n->method = file.folder ? file.folder->comp_type : 0;
    const auto it = folderIndex_.find(file.folder);
    if (it == folderIndex_.end()) return;
    n->folderIndex = static_cast<unsigned>(it->second);
    n->folderPackedSize = folders_[it->second].packedSize;
    n->folderUnpackedSize = folders_[it->second].unpackedSize;
  }

 private:
  // libmspack keeps the name it opened a cabinet by and reopens it to read data.
  const std::string& KeepPath(std::string path) { return paths_.emplace_back(std::move(path)); }

  static FdiHandle Notify(FdiNotify notify, FdiNotificationType type, const std::string& name,
                          const std::string& folder, const mscabd_cabinet& cab, void* userData) {
    FdiNotification n;
    n.userData = userData;
    n.name = name.c_str();
    n.path = folder.c_str();
    n.setId = cab.set_id;
    n.cabinetIndex = cab.set_index;
    return notify(type, &n);
  }

  FdiContext* context_;
  mscab_decompressor* cabd_;
  std::deque<std::string> paths_;
  std::vector<mscabd_cabinet*> parts_;
  std::vector<CabinetFolderLayout> folders_;
  std::unordered_map<const mscabd_folder*, size_t> folderIndex_;
  unsigned dataReserve_ = 0;
  bool alone_ = false;
  std::string missing_;
};

// Decodes the files of MSZIP and stored folders of a lone cabinet in one pass
// per folder, writing to each output what the decompressor would, in the same
// pieces (a frame's share at a time). At the first thing the stream cannot vouch
// for, the decompressor takes over from the start of that file (dropping what
// the output already holds) and keeps every later file, so it decides each
// result as it always did.
class FastRoad {
 public:
  FastRoad(FdiContext* context, const CabinetSet& set) : context_(context), set_(set) {
    if (!set.alone()) return;
    cabinet_ = context->io.open(set.firstPath().c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (cabinet_ != -1) stream_ = std::make_unique<FolderStream>(context->io, cabinet_);
  }
  ~FastRoad() {
    if (cabinet_ != -1) context_->io.close(cabinet_);
  }
  FastRoad(const FastRoad&) = delete;
  FastRoad& operator=(const FastRoad&) = delete;

  // The decompressor has decoded something: from here on it decodes everything.
  void Retire() { stream_.reset(); }

  // False when the file is not for this road; else its result.
  bool Extract(mscab_decompressor* cabd, mscabd_file* file, FdiHandle output,
               FdiErrorCode* result) {
    FolderPlace place;
    size_t index = 0;
    if (stream_ == nullptr || !set_.FolderPlaceOf(*file, &place, &index)) return false;
    const uint64_t offset = file->offset;
    const uint64_t length = file->length;
    // What lies past the folder's blocks is the decompressor's to refuse.
    if (offset + length > uint64_t{place.blockCount} * kFrameSize)
      return HandOver(cabd, file, 0, false, result);
    if (length == 0) {
      *result = FdiErrorCode::None;
      return true;
    }
    if (!stream_->started() || stream_->placeIndex() != index || stream_->position() > offset)
      stream_->Start(place, index);
    uint64_t written = 0;
    FolderStream::Outcome outcome = stream_->Pass(offset - stream_->position(), 0, &written);
    if (outcome == FolderStream::Outcome::Done) outcome = stream_->Pass(length, output, &written);
    if (outcome == FolderStream::Outcome::Done) {
      *result = FdiErrorCode::None;
      return true;
    }
    return HandOver(cabd, file, written, outcome == FolderStream::Outcome::WriteFailed, result);
  }

 private:
  static constexpr uint64_t kFrameSize = 32768;

  bool HandOver(mscab_decompressor* cabd, mscabd_file* file, uint64_t written, bool writeFailed,
                FdiErrorCode* result) {
    Retire();
    context_->outputDrop = written;
    context_->outputFailsAfterDrop = writeFailed;
    *result = ExtractErrorCode(cabd->extract(cabd, file, kOutputName));
    context_->outputDrop = 0;
    context_->outputFailsAfterDrop = false;
    return true;
  }

  FdiContext* context_;
  const CabinetSet& set_;
  FdiHandle cabinet_ = -1;
  std::unique_ptr<FolderStream> stream_;
};

bool Fail(FdiContext* context, FdiErrorCode code) {
  context->lastError = {code, true};
  return false;
}

// Walks every file of an opened set; the first failure is kept, damaged files do
// not stop the walk, a stop from the caller does.
FdiErrorCode CopyFiles(FdiContext* context, mscab_decompressor* cabd, const CabinetSet& set,
                       FdiNotify notify, void* userData) {
  FdiErrorCode firstError = FdiErrorCode::None;
  const mscabd_cabinet* cab = set.first();
  FastRoad road(context, set);
  for (mscabd_file* file = cab->files; file != nullptr; file = file->next) {
    FdiNotification n;
    n.userData = userData;
    n.name = file->filename;
    n.size = file->length;
    n.date = DosDate(*file);
    n.time = DosTime(*file);
    n.attributes = static_cast<uint16_t>(file->attribs);
    n.setId = cab->set_id;
    n.cabinetIndex = cab->set_index;
    set.DescribeFolder(*file, &n);

    const FdiHandle handle = notify(FdiNotificationType::CopyFile, &n);
    if (handle == -1) return FdiErrorCode::UserAbort;
    if (handle == 0) continue;

    const int kind = n.method & 0x0F;
    if (kind > FdiLzx) {
      n.dataError = FdiErrorCode::UnknownMethod;
    } else if (WindowOutOfRange(n.method)) {
      n.dataError = FdiErrorCode::CorruptCabinet;  // the folder's header, not its data
    } else {
      context->output = handle;
      if (!road.Extract(cabd, file, handle, &n.dataError)) {
        road.Retire();
        n.dataError = ExtractErrorCode(cabd->extract(cabd, file, kOutputName));
      }
      context->output = 0;
    }
    if (n.dataError != FdiErrorCode::None && set.RunsIntoMissing(*file)) {
      n.dataError = FdiErrorCode::MissingCabinet;
      n.missingCabinet = set.missing().c_str();
    }
    n.handle = handle;
    if (notify(FdiNotificationType::CloseFileInfo, &n) == 0) return FdiErrorCode::TargetFile;
    if (n.dataError != FdiErrorCode::None && firstError == FdiErrorCode::None)
      firstError = n.dataError;
  }
  return firstError;
}

}  // namespace

FdiContext* FDICreate(const FdiFunctions& functions, int /*cpuType*/, FdiError* error) {
  if (functions.alloc == nullptr || functions.free == nullptr || functions.open == nullptr ||
      functions.read == nullptr || functions.write == nullptr || functions.close == nullptr ||
      functions.seek == nullptr) {
    if (error != nullptr) *error = {FdiErrorCode::OutOfMemory, true};
    return nullptr;
  }
  auto* context = new (std::nothrow) FdiContext{};
  if (context == nullptr) {
    if (error != nullptr) *error = {FdiErrorCode::OutOfMemory, true};
    return nullptr;
  }
  context->io = functions;
  mspack_system& sys = context->system;
  sys.open = BridgeOpen;
  sys.close = BridgeClose;
  sys.read = BridgeRead;
  sys.write = BridgeWrite;
  sys.seek = BridgeSeek;
  sys.tell = BridgeTell;
  sys.message = BridgeMessage;
  sys.alloc = BridgeAlloc;
  sys.free = BridgeFree;
  sys.copy = BridgeCopy;
  sys.null_ptr = nullptr;
  if (error != nullptr) *error = {};
  return context;
}

bool FDIIsCabinet(FdiContext* context, FdiHandle handle, FdiCabinetInfo* info) {
  if (context == nullptr) return false;
  context->lastError = {};
  if (!ReadCabinetInfo(context->io, handle, info)) return Fail(context, FdiErrorCode::NotACabinet);
  return true;
}

bool FDICopy(FdiContext* context, const char* cabinetName, const char* cabinetPath, int /*flags*/,
             FdiNotify notify, void* userData) {
  if (context == nullptr) return false;
  context->lastError = {};
  if (cabinetName == nullptr || notify == nullptr)
    return Fail(context, FdiErrorCode::CabinetNotFound);
  std::string folder = cabinetPath ? cabinetPath : "";
  if (!folder.empty() && folder.back() != '/') folder += '/';

  WalkScope scope(context);
  mscab_decompressor* cabd = mspack_create_cab_decompressor(&context->system);
  if (cabd == nullptr) return Fail(context, FdiErrorCode::OutOfMemory);
  FdiErrorCode result;
  {
    CabinetSet set(context, cabd);
    result = set.Open(folder, cabinetName, notify, userData);
    if (result == FdiErrorCode::None) result = CopyFiles(context, cabd, set, notify, userData);
  }
  mspack_destroy_cab_decompressor(cabd);
  if (result != FdiErrorCode::None) return Fail(context, result);
  return true;
}

bool FDIDestroy(FdiContext* context) {
  if (context == nullptr) return false;
  delete context;
  return true;
}

FdiError FDILastError(const FdiContext* context) {
  return context != nullptr ? context->lastError : FdiError{FdiErrorCode::None, true};
}
