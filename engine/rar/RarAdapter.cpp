/*
 * Puts an unrar library, loaded at run time through library_, behind the IFormatHandler calls
 * Identify, List, Test, Extract and Info. Every call opens the archive through Open, which
 * registers OnRarCallback with a Walk as its user data; the Walk carries the host callback, the
 * password, the file being written, progress counts and error state, and turns library codes into
 * AR_ codes. Each call then reads headers in a loop and skips, tests or writes each entry, with
 * file data reaching the output only through the callback. Identify stores the entry count in
 * lastEntryCount_, which later calls use for their percentages.
 */
#include "RarAdapter.h"

#include <new>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "EntryDateText.h"
#include "EntryResults.h"
#include "EntrySelection.h"
#include "NumberTexts.h"
#include "RarHandler.h"

namespace {

// Bytes offered to the library for the archive comment; the buffer is made only when a caller
// wants the comment.
constexpr size_t kCommentSize = 16384;
// Each message holds one %s, filled by WithName with a file name.
constexpr const char* kNoFirstVolume = "The first volume of the set, '%s', is missing";
constexpr const char* kLaterVolumeUnnamed =
    "'%s' is a later volume of a set, and the name of the set's first volume cannot be told from it";

// Indexed by the header's Method minus '0'; a method outside 0 to 5 gets an empty text.
const char* const kMethodTexts[] = {"Stored(m0)", "Fastest(m1)", "Fast(m2)",
                                    "Normal(m3)", "Good(m4)",    "Best(m5)"};

// The name and link target whole: FileName and RedirName end at a NUL and at
// the buffer's size.
std::string FullName(const RARHeaderDataEx& h) {
  return h.FullFileName != nullptr ? std::string(h.FullFileName, h.FullFileNameSize) : h.FileName;
}
std::string FullTarget(const RARHeaderDataEx& h) {
  return h.FullRedirName != nullptr ? std::string(h.FullRedirName, h.FullRedirNameSize) : h.RedirName;
}

// Only the first %s is replaced, and the format must hold one; unlike snprintf, a % inside the
// name is copied as it is.
std::string WithName(const char* format, const std::string& name) {
  std::string text(format);
  text.replace(text.find("%s"), 2, name);
  return text;
}

// Eight columns: the letters a d v s h r for the DOS bits 0x20 down to 0x01, then E for encrypted
// and L for a link. An unset bit keeps its '-' or space; for example, 0x21 gives "a----r  ".
std::string AttributeText(uint32_t a) {
  std::string text = "------  ";
  const char letters[] = "advshr";
  const uint32_t bits[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  for (int i = 0; i < 6; ++i)
    if (a & bits[i]) text[i] = letters[i];
  if (a & UNRAR_ATTR_ENCRYPTED) text[6] = 'E';
  if (a & UNRAR_ATTR_LINK) text[7] = 'L';
  return text;
}

// Joins the two 32-bit halves the header keeps; for example, low 16 and high 1 give 4294967312.
uint64_t Join(unsigned low, unsigned high) { return static_cast<uint64_t>(high) << 32 | low; }

}  // namespace

// seen counts the entries taken so far and entryCount comes from the last Identify. A zero count
// is treated as one so nothing divides by zero, and the cap holds when a stale count is smaller
// than seen; for example, 3 of 4 gives 75.
int CRarAdapter::Walk::Percent() const {
  const unsigned p = seen * 100 / (entryCount == 0 ? 1 : entryCount);
  return static_cast<int>(p > 100 ? 100 : p);
}

// True means go on. A nonzero callback answer sets cancelled, which each loop checks after closing
// the archive; the answer strings and reply are not used here.
bool CRarAdapter::Walk::Report(int code, const std::string& text, int percent, int itemPercent,
                               int totalPercent) {
  if (callback == nullptr) return true;
  std::string a, b;
  int reply = 0;
  if (callback(code, text.c_str(), percent, nullptr, nullptr, itemPercent, totalPercent, &a, &b,
               &reply) == 0)
    return true;
  cancelled = true;
  return false;
}

int CRarAdapter::Walk::Result(int libraryResult) const {
  // A system error is passed on as its low eight bits, not mapped through the table below.
  if (UNRAR_IS_SYSTEM_ERROR(libraryResult)) return libraryResult & 0xFF;
  switch (libraryResult) {
    case UNRAR_OK:
    case UNRAR_END_OF_ARCHIVE: return AR_OK;
    case UNRAR_NO_MEMORY: return AR_OUT_OF_MEMORY;
    case UNRAR_BAD_DATA: return AR_BAD_CRC;
    case UNRAR_OPEN_ERROR: return AR_CANNOT_OPEN_ARCHIVE;
    case UNRAR_CREATE_ERROR: return AR_CANNOT_CREATE_OUTPUT;
    // A write failure or a cancel that follows the output's own failed Write reports that output's
    // code, which OnRarCallback stored before refusing the data.
    case UNRAR_WRITE_ERROR: return writeError != AR_OK ? writeError : AR_CANNOT_CREATE_OUTPUT;
    case UNRAR_ENCRYPTED: return AR_SKIPPED_ENCRYPTED;
    case UNRAR_BAD_PASSWORD: return AR_BAD_PASSWORD;
    case UNRAR_NO_FIRST_VOLUME: return AR_FIRST_VOLUME_MISSING;
    case UNRAR_NO_NEXT_VOLUME: return AR_VOLUME_MISSING;
    case UNRAR_UNSUPPORTED: return AR_UNKNOWN_METHOD;
    case UNRAR_CANCELLED: return writeError != AR_OK ? writeError : AR_CANCELLED;
    default: return AR_BAD_STRUCTURE;
  }
}

// Folds one library result into the worst result so far through WorseResult.
int CRarAdapter::Walk::Record(int worst, int libraryResult) {
  // The missing volume is named once, however many files go on in it.
  if (libraryResult == UNRAR_NO_NEXT_VOLUME && !missingVolume.empty() && !missingVolumeTold) {
    missingVolumeTold = true;
    ReportItemFailed(callback, std::filesystem::path(missingVolume).filename().string(), AR_VOLUME_MISSING);
  }
  return WorseResult(worst, Result(libraryResult));
}

CRarAdapter::CRarAdapter(std::string libraryPath) : library_(std::move(libraryPath)) {}

// Replying -1 refuses the library's request. A volume the library asks for is remembered by name
// and refused, so the failure that follows can name that file. Data for an entry is written to
// walk->output when one is set and dropped otherwise, which is how testing decodes without
// writing.
int CRarAdapter::OnRarCallback(unsigned message, intptr_t userData, intptr_t p1, intptr_t p2) {
  auto* walk = reinterpret_cast<Walk*>(userData);
  if (walk == nullptr) return 0;
  if (message == UNRAR_MSG_CHANGE_VOLUME && p2 == UNRAR_VOL_ASK && p1 != 0) {
    walk->missingVolume = reinterpret_cast<const char*>(p1);
    return -1;
  }
  if (message == UNRAR_MSG_PROCESS_DATA) {
    if (walk->output == nullptr) return 0;
    const int rc = walk->output->Write(reinterpret_cast<const void*>(p1), static_cast<size_t>(p2));
    if (rc == AR_OK) return 0;
    walk->writeError = rc;
    return -1;
  }
  if (message == UNRAR_MSG_NEED_PASSWORD) {
    if (walk->password.empty() && walk->callback == nullptr) return -1;  // nobody to ask
    if (walk->password.empty()) {
      std::string answer, scratch;
      int reply = 0;
      // The host is asked only when no password is held; the answer is kept in the Walk and reused
      // for later requests in the same call.
      if (walk->callback(EHC_QUERY_PASSWORD, nullptr, 0, nullptr, nullptr, 0, 0, &answer, &scratch,
                         &reply) != 0 || reply == EHR_CANCEL)
        return -1;
      walk->password = std::move(answer);
    }
    // The library's buffer holds p2 bytes with the terminator.
    if (p1 == 0 || p2 <= 0) return -1;
    // One byte is left for the terminator and a longer password is cut to fit; for example, p2 of
    // 128 lets at most 127 characters through.
    const size_t room = static_cast<size_t>(p2) - 1;
    const size_t n = walk->password.size() < room ? walk->password.size() : room;
    std::memcpy(reinterpret_cast<char*>(p1), walk->password.data(), n);
    reinterpret_cast<char*>(p1)[n] = '\0';
    return 0;
  }
  // Any other message is accepted with 0.
  return 0;
}

// Loads the library on first use, then opens the archive with the callback already set in the open
// data. On any failure the handle, if one came back, is closed, the code goes through walk->Record
// into *result, and nullptr is returned. On success the caller owns the handle and must close it
// with closeArchive.
void* CRarAdapter::Open(const std::string& path, unsigned mode, Walk* walk, std::string* comment,
                        int* result, unsigned* flags) {
  if (!library_.Load()) {
    *result = library_.FailureCode(AR_UNEXPECTED);
    return nullptr;
  }
  std::vector<char> commentBuffer(comment ? kCommentSize : 0);
  RAROpenArchiveDataEx data{};
  data.ArcName = path.c_str();
  data.OpenMode = mode;
  data.Callback = &CRarAdapter::OnRarCallback;  // encrypted headers ask while opening
  data.UserData = reinterpret_cast<intptr_t>(walk);
  if (comment != nullptr) {
    data.CmtBuf = commentBuffer.data();
    data.CmtBufSize = static_cast<unsigned>(commentBuffer.size());
  }
  void* handle = library_.openArchive(&data);
  if (handle == nullptr || data.OpenResult != UNRAR_OK) {
    if (handle != nullptr) library_.closeArchive(handle);
    // A missing handle with an OK open result still counts as an open error.
    const int code = data.OpenResult != UNRAR_OK ? static_cast<int>(data.OpenResult) : UNRAR_OPEN_ERROR;
    *result = walk->Record(AR_OK, code);
    if (code == UNRAR_NO_FIRST_VOLUME) {
      // The code alone would not say which file: the notice and the failure report do.
      walk->firstVolumeMissing = true;
      // A later volume whose set cannot be named from it (one called like a
      // first volume) is never said to be its own missing first volume.
      const bool named = !walk->missingVolume.empty() &&
                         std::filesystem::path(walk->missingVolume).filename() !=
                             std::filesystem::path(path).filename();
      const std::string name =
          std::filesystem::path(named ? walk->missingVolume : path).filename().string();
      walk->Report(EHC_NOTICE, WithName(named ? kNoFirstVolume : kLaterVolumeUnnamed, name), 0);
      if (named) ReportItemFailed(walk->callback, name, AR_FIRST_VOLUME_MISSING);
    }
    return nullptr;
  }
  // When the library offers setCallback, the same callback and Walk are registered again on the
  // open handle.
  if (library_.setCallback != nullptr)
    library_.setCallback(handle, &CRarAdapter::OnRarCallback, reinterpret_cast<intptr_t>(walk));
  if (flags != nullptr) *flags = data.Flags;
  // Any nonzero comment state copies the buffer up to its first NUL or its full size, whichever
  // comes first.
  if (comment != nullptr && data.CmtState != 0)
    comment->assign(commentBuffer.data(), strnlen(commentBuffer.data(), commentBuffer.size()));
  *result = AR_OK;
  return handle;
}

// Counts entries by reading each header and skipping its data. A failed skip ends the count early,
// and the count is kept in lastEntryCount_ for the progress of later calls.
bool CRarAdapter::Identify(const std::string& path, unsigned* entryCount) {
  Walk walk;
  int rc = AR_OK;
  unsigned flags = 0;
  void* handle = Open(path, UNRAR_OPEN_LIST, &walk, nullptr, &rc, &flags);
  // Not whether it is a RAR but memory ran short: the engine says so.
  if (handle == nullptr && rc == AR_OUT_OF_MEMORY) throw std::bad_alloc();
  if (handle == nullptr) {
    // A later volume is a RAR archive: opening it says what is missing; so is
    // one the system would not read, whose reading tells the system's reason.
    lastEntryCount_ = 0;
    if (entryCount != nullptr) *entryCount = 0;
    return walk.firstVolumeMissing || rc == AR_IO_ERROR || rc == AR_PERMISSION_DENIED || rc == AR_NO_RESOURCES;
  }
  auto header = std::make_unique<RARHeaderDataEx>();
  unsigned count = 0;
  int read;
  while ((read = library_.readHeader(handle, header.get())) == UNRAR_OK) {
    ++count;
    if (library_.processFile(handle, UNRAR_SKIP, nullptr, nullptr) != UNRAR_OK) break;
  }
  library_.closeArchive(handle);
  lastEntryCount_ = count;
  if (entryCount != nullptr) *entryCount = count;
  // Encrypted headers are counted once the listing has the password.
  const bool locked = count == 0 && read == UNRAR_ENCRYPTED && (flags & 0x80) != 0;
  // Headers read to a sound end without files (a recovery record alone, say) make an
  // empty archive, as other readers list it.
  const bool empty = count == 0 && read == UNRAR_END_OF_ARCHIVE;
  return count > 0 || locked || empty;
}

int CRarAdapter::ListInto(const std::string& path, std::vector<ArchiveItem>& items,
                          EngineHostCallback callback, ArchiveTotals& totals, std::string& comment) {
  // The totals start over with made-by 30 and needed 20; each header then sets neededVersion to
  // its UnpVer, so the last entry's value is the one kept.
  totals = ArchiveTotals{};
  totals.madeByVersion = 30;
  totals.neededVersion = 20;
  comment.clear();
  Walk walk;
  walk.callback = callback;
  walk.entryCount = lastEntryCount_;
  int result = AR_OK;
  void* handle = Open(path, UNRAR_OPEN_LIST, &walk, &comment, &result);
  if (handle == nullptr) return result;

  auto h = std::make_unique<RARHeaderDataEx>();
  const size_t before = items.size();
  int rc;
  while ((rc = library_.readHeader(handle, h.get())) == UNRAR_OK) {
    ArchiveItem item;
    item.name = ShownEntryName(FullName(*h));
    if (h->Flags & UNRAR_FILE_DIRECTORY) {
      item.name += '/';
      item.isFolder = 1;
    }
    item.originalSize = Join(h->UnpSize, h->UnpSizeHigh);
    item.packedSize = Join(h->PackSize, h->PackSizeHigh);
    // The per-mille ratio is capped at 1000, so an entry packed larger than its original shows
    // 100.0%; for example, 456 per mille prints "45.6%".
    int64_t ratio = number_text::ComputeRatioPerMille(static_cast<int64_t>(item.packedSize),
                                                   static_cast<int64_t>(item.originalSize));
    if (ratio > 1000) ratio = 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d%%", static_cast<int>(ratio / 10), static_cast<int>(ratio % 10));
    item.ratio = text;
    item.attributes = AttributeText(h->FileAttr);
    // The subtraction is unsigned, so a method byte below '0' wraps to a large value and gets no
    // text; '3' gives "Normal(m3)".
    const unsigned method = h->Method - '0';
    item.method = method < 6 ? kMethodTexts[method] : "";
    // The DOS date is in the high sixteen bits of FileTime and the time is in the low sixteen.
    item.date = EntryDateTextFromDos(static_cast<uint16_t>(h->FileTime >> 16), static_cast<uint16_t>(h->FileTime & 0xFFFF));
    std::snprintf(text, sizeof text, "0x%08X", h->FileCRC);
    item.crc = text;

    if (item.isFolder) totals.folders += 1;
    else totals.files += 1;
    totals.originalTotal += static_cast<int64_t>(item.originalSize);
    totals.packedTotal += static_cast<int64_t>(item.packedSize);
    if (h->Flags & UNRAR_FILE_ENCRYPTED) totals.encrypted += 1;
    totals.neededVersion = static_cast<int32_t>(h->UnpVer);

    // The percent is taken before seen grows, so the first entry reports 0.
    const int percent = walk.Percent();
    walk.seen += 1;
    // On a cancel the loop breaks before the item is added, so the listing holds only the entries
    // that were reported.
    if (!walk.Report(EHC_FOUND_ITEM, WithName("Found Item '%s'...", ShownEntryName(FullName(*h))), percent)) break;
    items.push_back(std::move(item));
    // A failed skip ends the loop with its code in rc, which Record then turns into the result.
    rc = library_.processFile(handle, UNRAR_SKIP, nullptr, nullptr);
    if (rc != UNRAR_OK) break;
  }
  library_.closeArchive(handle);
  if (walk.cancelled) return AR_CANCELLED;
  // A header that cannot be read is damage, not the end of the archive.
  result = walk.Record(result, rc);
  // Only headers read to their sound end may list nothing.
  if (result == AR_OK && items.size() == before && rc != UNRAR_END_OF_ARCHIVE) return AR_UNEXPECTED;
  return result;
}

int CRarAdapter::List(const std::string& path, std::vector<ArchiveItem>& items,
                      EngineHostCallback callback) {
  ArchiveTotals totals;
  std::string comment;
  // List drops the totals and the comment that ListInto gathers.
  return ListInto(path, items, callback, totals, comment);
}

// Each entry is processed in test mode with no output set, so its data is decoded and checked but
// written nowhere. Each entry's result goes to EntryResults, which can stop the loop, and the
// final read code (end of archive gives AR_OK) is then noted for the archive as a whole.
int CRarAdapter::Test(const std::string& path, EngineHostCallback callback) {
  Walk walk;
  walk.callback = callback;
  walk.entryCount = lastEntryCount_;
  int result = AR_OK;
  void* handle = Open(path, UNRAR_OPEN_EXTRACT, &walk, nullptr, &result);
  if (handle == nullptr) return result;
  auto h = std::make_unique<RARHeaderDataEx>();
  EntryResults results(callback);
  int rc;
  while ((rc = library_.readHeader(handle, h.get())) == UNRAR_OK) {
    const int percent = walk.Percent();
    walk.seen += 1;
    if (!results.Note(FullName(*h),
                      walk.Record(AR_OK, library_.processFile(handle, UNRAR_TEST, nullptr, nullptr))))
      break;
    if (!walk.Report(EHC_ITEM_DONE, WithName("Testing '%s'...", ShownEntryName(FullName(*h))), percent)) break;
  }
  library_.closeArchive(handle);
  if (walk.cancelled) return AR_CANCELLED;
  if (results.ended()) return results.result();
  results.NoteArchive(walk.Result(rc));
  return results.result();
}

// The extractor is opened before the archive, so an unusable destination fails without touching
// the archive. Folders and links are made from their headers and their data is skipped. A file's
// data comes through OnRarCallback into file while walk.output points at it, and it is then
// committed or discarded.
int CRarAdapter::Extract(const ExtractRequest& request) {
  SafeExtractor extractor(request.destination, request.overwriteMode, request.callback,
                          request.useFolderNames);
  int result = extractor.Open();
  if (result != AR_OK) return result;
  const EntrySelection selection(request.selection);
  Walk walk;
  walk.callback = request.callback;
  walk.entryCount = lastEntryCount_;
  void* handle = Open(request.archivePath, UNRAR_OPEN_EXTRACT, &walk, nullptr, &result);
  if (handle == nullptr) return result;

  auto h = std::make_unique<RARHeaderDataEx>();
  ExtractedFile file;
  EntryResults results(request.callback);
  int rc;
  while ((rc = library_.readHeader(handle, h.get())) == UNRAR_OK) {
    const std::string name = FullName(*h);
    const int percent = walk.Percent();
    walk.seen += 1;
    const auto skip = [&] { return library_.processFile(handle, UNRAR_SKIP, nullptr, nullptr); };
    if (!selection.Contains(ShownEntryName(name))) {
      // An unselected entry is skipped, but a failing skip still counts against the archive.
      results.NoteArchive(walk.Result(skip()));
      continue;
    }
    int item = AR_OK;
    if (h->Flags & UNRAR_FILE_DIRECTORY) {
      item = WorseResult(item, extractor.MakeFolder(name, h->MTime, h->UnixMode));
      item = walk.Record(item, skip());
    } else if (h->RedirType == UNRAR_REDIR_SYMLINK) {
      item = WorseResult(item, extractor.MakeSymlink(name, FullTarget(*h)));
      item = walk.Record(item, skip());
    } else if (h->RedirType == UNRAR_REDIR_HARDLINK) {
      item = WorseResult(item, extractor.MakeHardlink(name, FullTarget(*h)));
      item = walk.Record(item, skip());
    } else {
      const int begun = extractor.BeginFile(name, file, Join(h->UnpSize, h->UnpSizeHigh), h->MTime);
      // A cancel chosen while starting a file stops the whole extraction, not just this entry.
      if (begun == AR_CANCELLED) {
        walk.cancelled = true;
        break;
      }
      if (begun != AR_OK) {
        if (begun != AR_SKIPPED) item = WorseResult(item, begun);  // a chosen skip is no failure
        item = walk.Record(item, skip());
      } else {
        walk.output = &file;
        // writeError is cleared for each file so a failure on an earlier file does not change this
        // one's result.
        walk.writeError = AR_OK;
        const int processed = library_.processFile(handle, UNRAR_TEST, nullptr, nullptr);
        // The output is unset at once so that no later data message can write into a finished
        // file.
        walk.output = nullptr;
        if (processed == UNRAR_OK) {
          item = WorseResult(item, file.Commit(h->MTime, h->UnixMode));
        } else {
          file.Discard();
          item = walk.Record(item, processed);
        }
      }
    }
    if (!results.Note(name, item)) break;
    // Reports this item at 100 percent along with the archive's overall percent.
    if (!walk.Report(EHC_NOTICE, WithName("Extracting '%s'...", ShownEntryName(name)), 0, 100, percent)) break;
  }
  library_.closeArchive(handle);
  if (walk.cancelled) return AR_CANCELLED;
  if (results.ended()) return results.result();
  // Links last, once everything they may lead to stands.
  extractor.MakeDelayedLinks([&results](const std::string& name, int code) { results.Note(name, code); });
  results.NoteArchive(walk.Result(rc));
  return results.result();
}

// Only these seven fields are copied; any other field of info keeps what the caller left in it.
int CRarAdapter::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  std::vector<ArchiveItem> items;
  ArchiveTotals totals;
  const int rc = ListInto(path, items, nullptr, totals, comment);
  info.madeByVersion = totals.madeByVersion;
  info.neededVersion = totals.neededVersion;
  info.files = totals.files;
  info.folders = totals.folders;
  info.originalTotal = totals.originalTotal;
  info.packedTotal = totals.packedTotal;
  info.encrypted = totals.encrypted;
  return rc;
}

std::unique_ptr<IFormatHandler> MakeRarHandler(const std::string& libraryPath) {
  return std::make_unique<CRarAdapter>(libraryPath);
}

// The library path is the one UnRarLibraryBesideEngine gives.
std::unique_ptr<IFormatHandler> MakeRarHandler() { return MakeRarHandler(UnRarLibraryBesideEngine()); }
