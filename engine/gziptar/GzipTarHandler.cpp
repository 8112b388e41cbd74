#include "GzipTarHandler.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <new>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "ArchiveWriteLock.h"
#include "NewArchiveCopy.h"
#include "NumberTexts.h"
#include "ProcessUmask.h"
#include "PathTexts.h"
#include "ResultCodes.h"
#include "TarListingThread.h"
#include "WholeBytes.h"

namespace {

constexpr const char* kTextExtracting = "Extracting '%s'...";  // string 101
constexpr const char* kTextAdding = "Adding '%s'...";          // string 102
constexpr const char* kTextTesting = "Testing '%s'...";        // string 265
constexpr const char* kTextFoundItem = "Found Item '%s'...";

constexpr int kOperationTest = 256;

// Add, extract, test and delete runs of the kit take turns across the process.
std::mutex& KitLock() {
  static std::mutex lock;
  return lock;
}

// The file specification of the last extract run, named by status texts that
// come without an item.
std::string& LastSpecification() {
  static std::string text;
  return text;
}

std::string Format(const char* format, const std::string& text) {
  std::string out(format);
  out.replace(out.find("%s"), 2, text);
  return out;
}

std::string Hex32(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", value);
  return buf;
}

std::string RatioText(uint64_t packed, uint64_t unpacked) {
  int64_t r =
      number_text::ComputeRatioPerMille(static_cast<int64_t>(packed), static_cast<int64_t>(unpacked));
  if (r > 1000) r = 1000;
  if (r < 0) r = 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d.%d%%", static_cast<int>(r / 10), static_cast<int>(r % 10));
  return buf;
}

std::string GzipAttributeText(uint32_t bits) {
  static const struct {
    uint32_t bit;
    char letter;
  } kLetters[] = {{0x20, 'A'}, {0x10, 'D'}, {0x08, 'V'},   {0x04, 'S'},
                  {0x02, 'H'}, {0x01, 'R'}, {0x8000, '*'}, {0x10000, 'L'}};
  std::string text;
  for (const auto& [bit, letter] : kLetters) text += (bits & bit) ? letter : '-';
  return text;
}

constexpr struct {
  uint32_t bit;
  char letter;
} kTarModeFields[] = {{0400, 'r'}, {0200, 'w'}, {0100, 'x'}, {040, 'r'}, {020, 'w'},
                      {010, 'x'},  {04, 'r'},   {02, 'w'},   {01, 'x'}};

std::string MethodText(uint16_t method) {
  if (method == 0) return "Stored";
  if (method == 8) return "Deflate";
  return "Unknown";
}

// The item list as the kit takes it: one leading blank skipped; a filter, when
// given, instead, with ", " read as a blank and trailing blanks removed.
std::string ExtractSpecification(const std::string& itemList, const std::string& filterList) {
  if (filterList.empty()) return itemList.rfind(' ', 0) == 0 ? itemList.substr(1) : itemList;
  std::string spec;
  for (size_t i = 0; i < filterList.size(); ++i) {
    if (filterList.compare(i, 2, ", ") == 0) {
      spec += ' ';
      ++i;
    } else {
      spec += filterList[i];
    }
  }
  while (spec.size() > 1 && spec.back() == ' ') spec.pop_back();
  return spec;
}

std::vector<std::string> SelectionPaths(const std::vector<ArchiveSelectionItem>& selection) {
  std::vector<std::string> paths;
  for (const auto& item : selection) paths.push_back(item.path);
  return paths;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The items of a TAR add. A relative add may name the whole base folder
// ("base/*.*") with the chosen entries in its relative list; then only those are
// taken, each found in the base folder, as the LHA writer takes them.
std::vector<std::string> TarAddItems(const AddRequest& request) {
  std::string base = request.baseFolder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (request.pathMode != 0 || base.empty() || request.relativeFiles.empty() || request.files.size() != 1 ||
      request.files[0] != base + "/*.*")
    return request.files;
  std::vector<std::string> items;
  for (const std::string& name : request.relativeFiles) items.push_back(base + "/" + name);
  return items;
}

// The file type's letter as `ls -l` shows it.
char TypeLetter(uint32_t mode, bool folder) {
  if (folder) return 'd';
  switch (mode & 0170000) {
    case 0040000: return 'd';
    case 0120000: return 'l';
    case 0020000: return 'c';
    case 0060000: return 'b';
    case 0010000: return 'p';
    case 0140000: return 's';
    default: return '-';
  }
}

// The mode as `ls -l` shows it ("drwxr-xr-x"), into `out`.
void PutTarModeText(uint32_t mode, bool folder, std::string& out) {
  char text[10];
  text[0] = TypeLetter(mode, folder);
  size_t length = 1;
  for (const auto& [bit, letter] : kTarModeFields) text[length++] = (mode & bit) ? letter : '-';
  // The set-id and sticky bits show in the execute places.
  if (mode & 04000) text[3] = (mode & 0100) ? 's' : 'S';
  if (mode & 02000) text[6] = (mode & 010) ? 's' : 'S';
  if (mode & 01000) text[9] = (mode & 01) ? 't' : 'T';
  out.assign(text, sizeof text);
}

// One tar entry (a gtkit::TarInfo, or a TarListingThread::Row: the same fields)
// as a listing row. A listing fills a million of them: the texts are written
// into the row's strings in place, without formatting calls.
template <typename Entry>
void FillTarItem(const Entry& entry, int32_t index, ArchiveItem& item) {
  item.name = entry.name;
  PutTarModeText(entry.mode, entry.isFolder, item.attributes);
  // Stored as they are, packed and original sizes are one: RatioText(size, size).
  item.ratio = entry.size == 0 ? "0.0%" : "100.0%";
  item.date = entry.dateText;
  // A tar header's checksum guards the header, not the data: a tar has no CRC to show.
  item.crc.clear();
  item.method = "Stored";
  item.originalSize = entry.size;
  item.packedSize = entry.size;
  item.isFolder = entry.isFolder ? 1 : 0;
  item.index = index;
}

// Unpacks every gzip member of `from` into the file `to`.
int Gunzip(const std::string& from, const std::string& to) {
  gzFile in = gzopen(from.c_str(), "rb");
  if (in == nullptr) return AR_CANNOT_OPEN_ARCHIVE;
  const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  int rc = out < 0 ? AR_CANNOT_CREATE_OUTPUT : AR_OK;
  static constexpr unsigned kChunk = 1 << 16;
  std::vector<char> buffer(kChunk);
  while (rc == AR_OK) {
    const int got = gzread(in, buffer.data(), kChunk);
    if (got < 0) rc = AR_BAD_STRUCTURE;
    if (got <= 0) break;
    if (!whole_bytes::Write(out, buffer.data(), static_cast<size_t>(got))) rc = WriteFailureCode(errno);
  }
  gzclose(in);
  if (out >= 0 && ::close(out) != 0 && rc == AR_OK) rc = AR_CANNOT_CREATE_OUTPUT;
  return rc;
}

// Packs the file `from` into `to` as one gzip member.
int Gzip(const std::string& from, const std::string& to, int level) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return AR_CANNOT_OPEN_ARCHIVE;
  const std::string mode = "wb" + std::to_string(level < 0 || level > 9 ? 6 : level);
  gzFile out = gzopen(to.c_str(), mode.c_str());
  int rc = out == nullptr ? AR_CANNOT_CREATE_OUTPUT : AR_OK;
  static constexpr size_t kChunk = 1 << 16;
  std::vector<char> buffer(kChunk);
  while (rc == AR_OK) {
    const ssize_t got = whole_bytes::ReadOnce(in, buffer.data(), kChunk);
    if (got < 0) rc = AR_UNEXPECTED;
    if (got <= 0) break;
    if (gzwrite(out, buffer.data(), static_cast<unsigned>(got)) != got) rc = AR_CANNOT_CREATE_OUTPUT;
  }
  ::close(in);
  if (out != nullptr && gzclose(out) != Z_OK && rc == AR_OK) rc = AR_CANNOT_CREATE_OUTPUT;
  return rc;
}

}  // namespace

GzipTarHandler::GzipTarHandler(int type) : type_(type) {}

bool GzipTarHandler::IsGzip() const { return type_ == ARCHIVE_GZ; }

FormatCapabilities GzipTarHandler::Capabilities() const { return ArchiveCapabilitiesOf(type_); }

gtkit::Callbacks GzipTarHandler::KitCallbacks() {
  gtkit::Callbacks callbacks;
  callbacks.itemStatus = &GzipTarHandler::ItemStatus;
  callbacks.itemData = this;
  callbacks.overallStatus = &GzipTarHandler::OverallStatus;
  callbacks.overallData = this;
  callbacks.overwrite = &GzipTarHandler::Overwrite;
  callbacks.overwriteData = this;
  callbacks.itemFailed = &GzipTarHandler::ItemFailed;
  callbacks.itemFailedData = this;
  callbacks.itemWarning = &GzipTarHandler::ItemWarning;
  callbacks.itemWarningData = this;
  return callbacks;
}

int GzipTarHandler::RunLocked(gtkit::ExtractCommand& command, int kitOperation) {
  std::lock_guard<std::mutex> guard(KitLock());
  kitOperation_ = kitOperation;
  LastSpecification() = command.fileSpec;
  command.callbacks = KitCallbacks();
  const int rc = gtkit::RunExtractCommand(command);
  lastEntryCount_ = command.returnedCount;
  return rc;
}

int GzipTarHandler::RunLocked(gtkit::CompressCommand& command) {
  std::lock_guard<std::mutex> guard(KitLock());
  kitOperation_ = command.function;
  command.callbacks = KitCallbacks();
  return gtkit::RunCompressCommand(command);
}

bool GzipTarHandler::Identify(const std::string& path, unsigned* entryCount) {
  // A compressed tar is read as the GZIP data it is, by content.
  if (type_ == ARCHIVE_TGZ) return false;
  gtkit::ExtractCommand command;
  command.archivePath = path;
  int rc;
  if (IsGzip()) {
    gtkit::GzipInfo info;
    info.wholeContent = false;  // only the listing shows the sizes; reading it all is slow
    command.function = gtkit::kGzipInformation;
    command.gzipInfo = &info;
    rc = gtkit::RunExtractCommand(command);
    if (entryCount != nullptr) *entryCount = 1;
  } else {
    probed_.reset();
    ProbedTar probed;
    probed.path = path;
    const bool stamped = stat(path.c_str(), &probed.stamp) == 0;
    command.function = gtkit::kTarInformation;
    command.tarEntries = &probed.entries;
    // Past a bound, holding the entries costs more than reading their headers again.
    command.tarEntriesAtMost = kProbedEntriesAtMost;
    rc = gtkit::RunExtractCommand(command);
    probed.result = rc;
    probed.count = command.returnedCount;
    // A tar with damaged headers between sound entries, or cut short, is still a
    // tar: its listing and test report the damage.
    if ((rc == AR_BAD_STRUCTURE || rc == AR_UNEXPECTED_EOF) && command.returnedCount > 0) rc = AR_OK;
    lastEntryCount_ = rc == AR_OK ? command.returnedCount : -1;
    if (entryCount != nullptr) *entryCount = static_cast<unsigned>(lastEntryCount_);
    const bool whole = probed.entries.size() == static_cast<size_t>(command.returnedCount);
    if (rc == AR_OK && stamped && whole) probed_ = std::move(probed);
  }
  // Not whether it is this kind but memory ran short: the engine says so.
  if (rc == AR_OUT_OF_MEMORY) throw std::bad_alloc();
  return rc == AR_OK;
}

int GzipTarHandler::List(const std::string& path, std::vector<ArchiveItem>& items,
                         EngineHostCallback callback) {
  callback_ = callback;
  if (!IsGzip()) {
    ArchiveTotals totals;
    return ListTar(path, &items, totals);
  }
  // The header is read again here, so listing does not depend on an earlier probe.
  gtkit::GzipInfo info;
  gtkit::ExtractCommand command;
  command.function = gtkit::kGzipInformation;
  command.archivePath = path;
  command.gzipInfo = &info;
  const int rc = gtkit::RunExtractCommand(command);
  if (rc != AR_OK) return rc;
  ArchiveItem item;
  item.name = info.name;
  item.attributes = GzipAttributeText(info.attributes);
  item.method = MethodText(info.method);
  item.ratio = RatioText(info.packedSize, info.size);
  item.date = info.dateText;
  item.crc = Hex32(info.crc);
  item.originalSize = info.size;
  item.packedSize = info.packedSize;
  if (callback_ != nullptr) {
    std::string name = item.name, other;
    int reply = 0;
    callback_(EHC_FOUND_ITEM, Format(kTextFoundItem, item.name).c_str(), 100, nullptr, nullptr, 0,
              0, &name, &other, &reply);
  }
  items.push_back(std::move(item));
  // The header is listed; what follows it is no member.
  return info.damaged ? AR_BAD_STRUCTURE : AR_OK;
}

int GzipTarHandler::ListTar(const std::string& path, std::vector<ArchiveItem>* items,
                            ArchiveTotals& totals) {
  totals.madeByVersion = 10;
  totals.neededVersion = 10;
  std::vector<gtkit::TarInfo> entries;
  const int rc = TarEntries(path, entries, &lastEntryCount_);
  // Damaged headers were passed over: the sound entries are listed, then the damage reported.
  if (rc != AR_OK && rc != AR_BAD_STRUCTURE && rc != AR_UNEXPECTED_EOF) return rc;
  const size_t count = entries.size();
  int lastPercent = -1;
  for (size_t i = 0; i < count; ++i) {
    const gtkit::TarInfo& entry = entries[i];
    totals.files += 1;
    totals.originalTotal += static_cast<int64_t>(entry.size);
    totals.packedTotal += static_cast<int64_t>(entry.size);
    if (items == nullptr) continue;
    if (!FoundItem(entry.name, static_cast<int>(100 * i / count), &lastPercent))
      return AR_CANCELLED;
    ArchiveItem item;
    FillTarItem(entry, static_cast<int32_t>(i), item);
    items->push_back(std::move(item));
  }
  return rc;
}

bool GzipTarHandler::FoundItem(std::string_view name, int percent, int* lastPercent) {
  if (percent == *lastPercent || callback_ == nullptr) return true;
  *lastPercent = percent;
  std::string shown(name), other;
  int reply = 0;
  return callback_(EHC_FOUND_ITEM, Format(kTextFoundItem, shown).c_str(), percent, nullptr, nullptr,
                   0, 0, &shown, &other, &reply) == 0;
}

int GzipTarHandler::IdentifyAndList(const std::string& path, const ArchiveItemSink& sink,
                                    unsigned* entryCount, EngineHostCallback callback) {
  if (type_ != ARCHIVE_TAR) return kNotListedWhileIdentifying;
  probed_.reset();
  callback_ = callback;
  // The sink and the host are served here while the next headers are read.
  TarListingThread reading(path);
  int lastPercent = -1;
  int64_t count = 0;
  // One item carries every entry: its texts keep their room from entry to entry.
  ArchiveItem item;
  int32_t index = 0;
  while (const TarListingThread::Row* row = reading.Next()) {
    if (!FoundItem(row->name, row->percent, &lastPercent)) {
      *entryCount = static_cast<unsigned>(index + 1);
      reading.Finish(&count);
      return AR_CANCELLED;
    }
    FillTarItem(*row, index++, item);
    sink(std::move(item));
  }
  const int rc = reading.Finish(&count);
  *entryCount = static_cast<unsigned>(count);
  if (rc == AR_CANCELLED || rc == AR_OUT_OF_MEMORY) return rc;
  // As Identify decides: damage behind sound entries still makes a tar.
  const bool damagedPart = rc == AR_BAD_STRUCTURE || rc == AR_UNEXPECTED_EOF;
  const bool isTar = rc == AR_OK || (damagedPart && count > 0);
  if (!isTar) return kNotListedWhileIdentifying;
  lastEntryCount_ = count;
  return rc;
}

int GzipTarHandler::TarEntries(const std::string& path, std::vector<gtkit::TarInfo>& entries,
                               int64_t* count) {
  std::optional<ProbedTar> probed = std::move(probed_);
  probed_.reset();
  struct stat now {};
  if (probed && probed->path == path && stat(path.c_str(), &now) == 0 &&
      now.st_dev == probed->stamp.st_dev && now.st_ino == probed->stamp.st_ino &&
      now.st_size == probed->stamp.st_size &&
      now.st_mtim.tv_sec == probed->stamp.st_mtim.tv_sec &&
      now.st_mtim.tv_nsec == probed->stamp.st_mtim.tv_nsec &&
      now.st_ctim.tv_sec == probed->stamp.st_ctim.tv_sec &&
      now.st_ctim.tv_nsec == probed->stamp.st_ctim.tv_nsec) {
    entries = std::move(probed->entries);
    *count = probed->count;
    return probed->result;
  }
  gtkit::ExtractCommand command;
  command.function = gtkit::kTarInformation;
  command.archivePath = path;
  command.tarEntries = &entries;
  const int rc = gtkit::RunExtractCommand(command);
  *count = command.returnedCount;
  return rc;
}

int GzipTarHandler::Test(const std::string& path, EngineHostCallback callback) {
  probed_.reset();  // only a listing takes it
  callback_ = callback;
  gtkit::ExtractCommand command;
  command.function = IsGzip() ? gtkit::kGzipExtract : gtkit::kTarExtract;
  command.archivePath = path;
  command.fileSpec = "*";
  command.test = true;
  command.recurse = true;
  return RunLocked(command, kOperationTest);
}

int GzipTarHandler::Extract(const ExtractRequest& request) {
  probed_.reset();  // only a listing takes it
  callback_ = request.callback;
  overwriteMode_ = request.overwriteMode;
  gtkit::ExtractCommand command;
  command.function = IsGzip() ? gtkit::kGzipExtract : gtkit::kTarExtract;
  command.archivePath = request.archivePath;
  command.fileSpec = ExtractSpecification(request.itemList, request.filterList);
  command.selection = SelectionPaths(request.selection);
  command.destination = request.destination;
  command.noFolderNames = !request.useFolderNames;
  command.recurse = IsGzip() ? true : request.recurse;
  return RunLocked(command, kOperationTest + command.function);
}

int GzipTarHandler::Add(const AddRequest& request) {
  probed_.reset();  // only a listing takes it
  callback_ = request.callback;
  gtkit::CompressCommand command;
  command.items = request.files;
  command.relativePaths = request.pathMode == 0;
  command.namesOnly = request.pathMode == 2;
  if (IsGzip()) {
    // Each file becomes a .gz of its own in the archive's folder.
    command.function = gtkit::kGzipAdd;
    command.outputFolder = FolderOf(request.archivePath);
    command.level = request.level;
    command.comment = request.comment;
    command.recurse = true;
  } else {
    command.function = gtkit::kTarAdd;
    command.items = TarAddItems(request);
    command.archivePath = request.archivePath;
    command.relativeNames = request.relativeFiles;
    command.baseFolder = request.baseFolder;
    command.level = 5;
    command.recurse = request.recurse;
  }
  if (type_ == ARCHIVE_TGZ) return AddToCompressedTar(request, command);
  const int rc = RunLocked(command);
  if (IsGzip()) TellWhereGzipWrote(request);
  return rc;
}

// A GZIP file holds one file and is named after it: a file given whose .gz
// is not the archive named is told where it went.
void GzipTarHandler::TellWhereGzipWrote(const AddRequest& request) const {
  const std::string folder = FolderOf(request.archivePath);
  const std::string archiveName = path_text::GetFileNamePart(request.archivePath);
  for (const std::string& file : request.files) {
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::string written = path_text::GetFileNamePart(file) + ".gz";
    if (written == archiveName) continue;
    const std::string place = folder == "." ? written : path_text::CombinePath(folder, written);
    if (::lstat(place.c_str(), &st) != 0) continue;  // not written: its failure is told
    ReportItemWarning(request.callback, "'" + file + "' was compressed into '" + place +
                                            "': a GZIP file holds one file and takes its name");
  }
}

// The tar inside is unpacked beside the archive, added to as a TAR and packed
// again; the archive is replaced only once all of that has worked.
int GzipTarHandler::AddToCompressedTar(const AddRequest& request, gtkit::CompressCommand& command) {
  const std::string& archive = request.archivePath;
  // The suite's other writers stay out from the reading of the old archive to the rename.
  ArchiveWriteLock lock;
  const EngineHostCallback callback = request.callback;
  const int locked = lock.Acquire(archive, [callback] {
    if (callback == nullptr) return true;
    std::string a, b;
    int reply = 0;
    return callback(EHC_ITEM_STATUS, kArchiveLockWaitingText, 0, nullptr, nullptr, 0, 0, &a, &b, &reply) == 0;
  });
  if (locked != AR_OK) return locked == AR_APP_CANCELLED ? AR_CANCELLED : locked;
  struct stat old {};
  const bool hasOld = ::stat(archive.c_str(), &old) == 0 && old.st_size > 0;
  // Work in progress beside the archive, each a marked copy (NewArchiveCopy.h).
  // The tar holds a lock of its own, as every copy does: a copy that followed
  // the archive or its folder stayed alive to the next change of that archive,
  // whose own lock held them.
  MarkedCopyFile tar;
  if (tar.Create(NewCopyTemplate(archive, ".tar"), 4, "") != 0) return AR_CANNOT_CREATE_OUTPUT;
  MarkedCopyFile packed;  // made once the tar is complete, so no add takes it in
  int rc = AR_OK;
  if (hasOld) {
    rc = Gunzip(archive, tar.path());
  } else {
    // An empty tar to add to: the tar writer then locks that file, not the folder this lock holds.
    const std::string empty = ArchiveCapabilitiesOf(ARCHIVE_TAR).EmptyArchiveBytes();
    std::FILE* file = std::fopen(tar.path().c_str(), "wb");
    if (file == nullptr || std::fwrite(empty.data(), 1, empty.size(), file) != empty.size()) {
      rc = AR_CANNOT_CREATE_OUTPUT;
    }
    if (file != nullptr && std::fclose(file) != 0) rc = AR_CANNOT_CREATE_OUTPUT;
  }
  // A source left out (missing, refused, unreadable, not storable, changed
  // while read) is named by the tar writer, which still wrote the rest: that
  // tar is packed all the same. A tar not written is no tar to pack.
  int leftOut = AR_OK;
  if (rc == AR_OK) {
    command.archivePath = tar.path();
    const ArchiveIdentity before = ArchiveIdentity::Of(tar.path());
    rc = RunLocked(command);
    // The tar writer put a new file at that name: it becomes this run's copy.
    tar.TakeOverNewFile();
    if (rc != AR_OK && !(ArchiveIdentity::Of(tar.path()) == before)) {
      leftOut = rc;
      rc = AR_OK;
    }
  }
  if (rc == AR_OK) {
    rc = packed.Create(NewCopyTemplate(archive, ".tgz"), 4) != 0 ? AR_CANNOT_CREATE_OUTPUT
                                                                  : Gzip(tar.path(), packed.path(), request.level);
  }
  if (rc == AR_OK) {
    const mode_t mode = hasOld ? (old.st_mode & 07777) : (0666 & ~ProcessUmask());
    ::fchmod(packed.fd(), mode);
    if (!lock.ArchiveUnchanged()) {
      rc = AR_ARCHIVE_CHANGED;
    } else if (packed.Publish(archive) != 0) {
      rc = AR_CANNOT_CREATE_OUTPUT;
    }
  }
  return rc != AR_OK ? rc : leftOut;
}

int GzipTarHandler::Delete(const DeleteRequest& request) {
  probed_.reset();  // only a listing takes it
  if (IsGzip()) return AR_UNSUPPORTED;
  callback_ = request.callback;
  gtkit::CompressCommand command;
  command.function = gtkit::kTarDelete;
  command.archivePath = request.archivePath;
  command.fileSpec = request.itemList;
  if (path_text::EndsWithChar(command.fileSpec, ' ')) command.fileSpec.pop_back();
  command.selection = SelectionPaths(request.selection);
  command.recurse = request.recurse;
  return RunLocked(command);
}

int GzipTarHandler::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  if (!IsGzip()) return ListTar(path, nullptr, info);
  gtkit::ExtractCommand command;
  command.function = gtkit::kGzipCommentSize;
  command.archivePath = path;
  command.fileSpec = "*.*";
  int rc = gtkit::RunExtractCommand(command);
  if (rc != AR_OK) return rc;
  const int64_t size = command.returnedCount;
  if (size == 0 || size >= static_cast<int64_t>(gtkit::kMaxCommentSize)) return AR_OK;
  command.function = gtkit::kGzipComment;
  command.comment = &comment;
  return gtkit::RunExtractCommand(command);
}

int GzipTarHandler::ItemStatus(const char* text, int percent, int, void* handler) {
  auto* self = static_cast<GzipTarHandler*>(handler);
  std::string name = text != nullptr ? text : "";
  if (name.empty()) name = path_text::StripQuotes(LastSpecification());
  if (self->callback_ == nullptr) return 0;
  std::string message = text != nullptr ? text : "";
  switch (self->kitOperation_) {
    case gtkit::kGzipAdd:
    case gtkit::kTarAdd:
      message = Format(kTextAdding, name);
      break;
    case kOperationTest:
      message = Format(kTextTesting, name);
      break;
    case kOperationTest + gtkit::kGzipExtract:
    case kOperationTest + gtkit::kTarExtract:
      message = Format(kTextExtracting, name);
      break;
    default:
      break;
  }
  std::string a, b;
  int reply = 0;
  return self->callback_(EHC_ITEM_STATUS, message.c_str(), percent, nullptr, nullptr, 0, 0, &a, &b,
                         &reply);
}

int GzipTarHandler::OverallStatus(const char* text, int percent, int, void* handler) {
  auto* self = static_cast<GzipTarHandler*>(handler);
  if (self->callback_ == nullptr) return 0;
  std::string a, b;
  int reply = 0;
  return self->callback_(EHC_TOTAL_STATUS, text != nullptr ? text : "", percent, nullptr, nullptr,
                         0, 0, &a, &b, &reply);
}

int GzipTarHandler::Overwrite(gtkit::FileRecord* record, void* handler) {
  auto* self = static_cast<GzipTarHandler*>(handler);
  if (self->callback_ == nullptr || record == nullptr) return gtkit::kAnswerSkip;
  self->overwriteReply_ = 0;
  if (self->overwriteMode_ == 2) return self->overwriteReply_ = gtkit::kAnswerSkip;
  if (self->overwriteMode_ == 3) return self->overwriteReply_ = gtkit::kAnswerAll;
  if (self->overwriteMode_ != 0) return self->overwriteReply_;

  OverwriteQueryInfo info;
  info.entryName = record->entryName.c_str();
  info.targetPath = &record->targetPath;
  info.entrySize = record->entrySize;
  info.targetSize = record->targetSize;
  info.entryTime = record->entryTime;
  info.targetTime = record->targetTime;
  std::string answerName;
  if (self->callback_(EHC_QUERY_RENAME, nullptr, 0, nullptr, &info, 0, 0, &answerName, &answerName,
                      &self->overwriteReply_) != 0)
    self->overwriteReply_ = gtkit::kAnswerCancel;
  if (self->overwriteReply_ == gtkit::kAnswerAll) self->overwriteMode_ = 3;
  if (!record->targetPath.empty() && !answerName.empty() &&
      self->overwriteReply_ == gtkit::kAnswerYes) {
    // The new name replaces the file name; the folder stays.
    const size_t cut = answerName.find_last_of("/\\");
    const std::string leaf = cut == std::string::npos ? answerName : answerName.substr(cut + 1);
    const size_t slash = record->targetPath.find_last_of('/');
    if (!leaf.empty()) record->targetPath = record->targetPath.substr(0, slash + 1) + leaf;
  }
  return self->overwriteReply_;
}

void GzipTarHandler::ItemFailed(const char* name, int code, void* handler) {
  ReportItemFailed(static_cast<GzipTarHandler*>(handler)->callback_, name != nullptr ? name : "", code);
}

void GzipTarHandler::ItemWarning(const char* text, void* handler) {
  ReportItemWarning(static_cast<GzipTarHandler*>(handler)->callback_, text);
}

std::unique_ptr<IFormatHandler> MakeGzipHandler() {
  return std::make_unique<GzipTarHandler>(ARCHIVE_GZ);
}

std::unique_ptr<IFormatHandler> MakeTarHandler() {
  return std::make_unique<GzipTarHandler>(ARCHIVE_TAR);
}

std::unique_ptr<IFormatHandler> MakeCompressedTarHandler() {
  return std::make_unique<GzipTarHandler>(ARCHIVE_TGZ);
}
