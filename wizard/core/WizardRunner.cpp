#include "WizardRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "ArchiveFate.h"
#include "ArchiveRecords.h"
#include "PathTexts.h"
#include "ResultCodes.h"
#include "StringTable.h"
#include "TextCodec.h"
#include "TextFormat.h"
#include "WholeBytes.h"
#include "WizardPageChecks.h"
#include "ZipAdapter.h"

namespace {

CWizardRunner* activeRunner = nullptr;

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool Unchanged(const struct stat& then, const struct stat& now) {
  return S_ISREG(now.st_mode) && now.st_dev == then.st_dev && now.st_ino == then.st_ino &&
         now.st_size == then.st_size && now.st_mtim.tv_sec == then.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

// Folds `text` into a 64-bit FNV-1a digest.
void Fold(uint64_t* digest, std::string_view text) {
  for (const char c : text) {
    *digest ^= static_cast<unsigned char>(c);
    *digest *= 0x100000001b3ull;
  }
  *digest ^= 0xFF;  // ends the field: "ab" "c" is not "a" "bc"
  *digest *= 0x100000001b3ull;
}

// A file name as a text can show it: bytes that are no UTF-8 become '?'.
std::string Shown(const std::string& name) {
  std::string shown;
  for (size_t i = 0; i < name.size();) {
    const unsigned char lead = static_cast<unsigned char>(name[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (IsValidUtf8(std::string_view(name).substr(i, length))) {
      shown.append(name, i, length);
      i += length;
    } else {
      shown += '?';
      ++i;
    }
  }
  return shown;
}

// "D.zip" -> "D [2026-12-16 02-00-00].zip", or with " (2)" and on while that is taken.
std::string NameApart(const std::string& archive, std::time_t now) {
  const size_t slash = archive.rfind('/');
  const size_t dot = archive.rfind('.');
  const size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : archive.size();
  std::tm local {};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, " [%Y-%m-%d %H-%M-%S]", &local);
  const std::string stem = archive.substr(0, cut) + stamp, extension = archive.substr(cut);
  std::string name = stem + extension;
  for (int n = 2; Exists(name); ++n) name = stem + " (" + std::to_string(n) + ")" + extension;
  return name;
}

// The CRC-32 of what `fd` holds, read to its end in bounded steps, and how
// many bytes that was; false when a read fails.
bool FileCrc(int fd, uint32_t* crc, uint64_t* size) {
  unsigned char buffer[64 * 1024];
  uLong sum = ::crc32(0L, Z_NULL, 0);
  *size = 0;
  for (;;) {
    const ssize_t n = whole_bytes::ReadOnce(fd, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    sum = ::crc32(sum, buffer, static_cast<uInt>(n));
    *size += static_cast<uint64_t>(n);
  }
  *crc = static_cast<uint32_t>(sum);
  return true;
}

std::string NoEntryReason(const std::string& path) {
  return IsValidUtf8(path) ? "the archive holds no entry of its name"
                           : "its name is not valid UTF-8, so the archive holds it under another name";
}

bool SameTimes(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

bool CWizardRunner::ContentsDigest(const std::string& path, uint64_t* digest) {
  *digest = 0xcbf29ce484222325ull;
  unsigned count = 0;
  const int type = ArchiveType();
  const int rc = dispatcher_.ListEntriesTo(
      path,
      [digest](ArchiveItem&& item) {
        Fold(digest, item.name);
        Fold(digest, std::to_string(item.originalSize) + " " + std::to_string(item.packedSize) + " " + item.crc +
                         " " + item.date + (item.isFolder ? " folder" : ""));
      },
      &count, &type, nullptr);
  return rc == AR_OK;
}

std::atomic<int>& WizardStopFlag() {
  static std::atomic<int> flag{0};
  return flag;
}

CWizardRunner::CWizardRunner(TaskInfoRecord* record, CReportLog* log, WizardRunDisplay* display,
                             std::shared_ptr<IFormatHandler> zip)
    : record_(record),
      log_(log),
      display_(display),
      dispatcher_(std::move(zip), &WizardHostCallback, nullptr) {}

CWizardRunner::~CWizardRunner() {
  if (activeRunner == this) activeRunner = nullptr;
}

void CWizardRunner::RequestStop() {
  int expected = 0;
  WizardStopFlag().compare_exchange_strong(expected, 1);
}

int CWizardRunner::ResultTextId(int result) {
  if (result == AR_OK) return 117;
  if (result == AR_APP_CANCELLED || result == AR_CANCELLED) return 119;
  return 118;
}

int CWizardRunner::ArchiveType() const {
  return ZipAdapterTypeOfName(record_->archivePath);
}

int CWizardRunner::Begin() {
  if (WizardStopFlag() != kStopBySignal) WizardStopFlag() = 0;
  if (record_->mode == WIZARD_MODE_SCHEDULED) {
    log_->AddEvent(FormatString(173, record_->taskName).c_str(), nullptr);
    record_->mode = record_->zipOperation;
    closeWhenDone_ = true;
    scheduledRun_ = true;
    KeepEarlierArchive();
    return 180;
  }
  return record_->monitoring ? 190 : 183;
}

void CWizardRunner::KeepEarlierArchive() {
  keptNote_.clear();
  if (record_->mode != WIZARD_MODE_CREATE || record_->createNew != 1 || !record_->deleteAfterZip) return;
  struct stat st {};
  if (::stat(record_->archivePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // An earlier run deleted the files it zipped into it: replacing it would
  // lose the only copy of them.
  const std::string earlier = record_->archivePath;
  record_->archivePath = NameApart(earlier, std::time(nullptr));
  keptNote_ = FormatTextOf(
      "The archive '%s' was kept, as it may hold the only copy of files an earlier run deleted after zipping "
      "them: this run writes '%s'.",
      earlier.c_str(), record_->archivePath.c_str());
  log_->AddEvent(keptNote_.c_str(), record_->archivePath.c_str());
}

bool CWizardRunner::NeedsPassword() {
  if (record_->mode == WIZARD_MODE_SCHEDULED || !record_->password.empty()) return false;
  return ZipHasEncryptedEntries(nullptr, nullptr, record_->archivePath.c_str()) == 1;
}

int CWizardRunner::Run() {
  running_ = true;
  activeRunner = this;
  failures_.Clear();
  logged_.clear();
  processed_ = 0;
  runLogMark_ = log_->events().size();
  archiveWritten_ = archiveKept_ = false;
  operationWhy_.clear();
  int rc = lastResult_;
  if (record_->mode == WIZARD_MODE_CREATE || record_->mode == WIZARD_MODE_ADD)
    rc = AddToArchive();
  else if (record_->mode == WIZARD_MODE_EXTRACT)
    rc = ExtractArchive();
  activeRunner = nullptr;
  running_ = false;
  lastResult_ = rc;
  return rc;
}

int CWizardRunner::AddToArchive() {
  const std::string archive = record_->archivePath;
  if (archive.empty()) return AR_NOTHING_TO_DO;
  if (record_->items.empty()) {
    // Only a task file can name no files: the file dialog takes none.
    operationWhy_ = "no files to zip are named";
    return AR_NOTHING_TO_DO;
  }
  // A scheduled run never makes the folder: one that has gone may be a
  // backup disk that is not mounted. The name page accepted a name in a
  // folder still to be made, for the run it starts.
  std::string folder = path_text::GetFolderPart(archive);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  if (scheduledRun_ && !folder.empty() && ::stat(folder.c_str(), &st) != 0 && errno == ENOENT) {
    const std::string why = FormatTextOf(
        "The folder '%s' does not exist: a scheduled run does not make it (is its disk mounted?)", folder.c_str());
    log_->AddTimedEvent(why.c_str(), "");
    operationWhy_ = why;
    return AR_CANNOT_CREATE_OUTPUT;
  }
  if (std::string why; !CreateArchiveFolder(archive, &why)) {
    log_->AddTimedEvent(why.c_str(), "");
    operationWhy_ = why;
    return AR_CANNOT_CREATE_OUTPUT;
  }
  struct stat old {};
  const bool oldExists = ::stat(archive.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const bool create = record_->createNew == 1;

  deletable_.clear();
  processedOrder_.clear();
  record_->processedFiles.clear();
  if (record_->deleteAfterZip) {
    std::vector<WalkedFile> files;
    const int rc = WalkZipItems(record_->items, oldExists ? &old : nullptr, &files);
    if (rc != AR_OK) return rc;
    for (WalkedFile& file : files)
      if (S_ISREG(file.st.st_mode)) deletable_.emplace(file.storedName, std::move(file));
  }

  // Create mode: the new archive replaces the old one only once it is complete,
  // and the old one is never zipped into it.
  AddRequest args;
  args.type = ArchiveType();
  args.archivePath = archive;
  args.files = record_->items;
  args.pathMode = ARCHIVE_PATHS_FULL;
  args.level = record_->fasterCompression ? 3 : 7;
  args.recurse = true;
  args.addAction = ARCHIVE_ADD_ALL;
  args.replaceArchive = create;
  // An add changes the archive in place, and one that fails puts it back as it
  // was but for its time: whether it now holds the new entries is told by what
  // it holds, not by its inode, size or time. A new archive replaces the old one
  // (a new inode) or leaves it alone.
  uint64_t before = 0;
  const bool listedBefore = oldExists && !create && ContentsDigest(archive, &before);
  const size_t logMark = log_->events().size();
  const int rc = dispatcher_.AddFiles(args);
  struct stat now {};
  const bool there = ::stat(archive.c_str(), &now) == 0 && S_ISREG(now.st_mode);
  archiveWritten_ = there && (!oldExists || !Unchanged(old, now));
  if (archiveWritten_ && listedBefore && rc != AR_OK)
    if (uint64_t after = 0; ContentsDigest(archive, &after) && after == before) archiveWritten_ = false;
  archiveKept_ = oldExists && !archiveWritten_;
  if (rc != AR_OK && !archiveWritten_) {
    // Files read for an archive that was never written are in no archive.
    const std::string processed = LoadString(634), scheduled = LoadString(635);
    log_->RemoveEvents(logMark, [&](const ReportLogEvent& event) {
      return event.message == processed || event.message == scheduled;
    });
    record_->processedFiles.clear();
    processedOrder_.clear();
  }
  if (create && oldExists && archiveWritten_) log_->AddEventFromString(187, archive.c_str());
  zippedArchive_ = archive;
  return rc;
}

int CWizardRunner::ExtractArchive() {
  if (record_->archivePath.empty() || record_->unzipFolder.empty()) return lastResult_;
  ExtractRequest args;
  args.type = ArchiveType();
  args.archivePath = record_->archivePath;
  args.itemList.assign(1, '*');  // every entry; assign(), since = "*" draws a false GCC 12 warning
  args.destination = record_->unzipFolder;
  args.password = record_->password;
  args.recurse = true;
  args.useFolderNames = true;
  args.overwriteMode = ARCHIVE_OVERWRITE_ASK;
  return dispatcher_.Extract(args);
}

int WizardHostCallback(int code, const char* text, int percent, void*,
                       OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                       std::string* strA, std::string* strB, int* reply) {
  if (activeRunner == nullptr) return 0;
  return activeRunner->HandleCallback(code, text, percent, itemInfo, itemPercent, totalPercent,
                                      strA, strB, reply);
}

int CWizardRunner::HandleCallback(int code, const char* text, int percent,
                                  OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                                  std::string* strA, std::string* strB, int* reply) {
  display_->Pump();
  const std::string name = text != nullptr ? text : "";
  switch (code) {
    case EHC_ITEM_STATUS:
      display_->ShowItem(name, percent);
      if (percent == 100 && logged_.insert(name).second) {
        ++processed_;
        log_->AddEventFromString(634, name.c_str());
        if (record_->deleteAfterZip) FileFinished(name);
      }
      return StopRequested() ? 1 : 0;  // also ends a wait for the archive
    case EHC_TOTAL_STATUS:
      if (StopRequested()) return 1;
      display_->ShowTotal(processed_, percent);
      return 0;
    case EHC_QUERY_RENAME: {
      const bool freeName = strA != nullptr && !strA->empty() && !Exists(*strA);
      const bool freeTarget = itemInfo != nullptr && itemInfo->targetPath != nullptr &&
                              !Exists(*itemInfo->targetPath);
      if (freeName || freeTarget) return 0;
      [[fallthrough]];
    }
    case EHC_QUERY_OVERWRITE: {
      std::string existing = strA != nullptr && !strA->empty() ? *strA
                             : itemInfo != nullptr && itemInfo->targetPath != nullptr
                                 ? *itemInfo->targetPath
                                 : name;
      std::string proposed = strB != nullptr && !strB->empty() ? *strB
                             : itemInfo != nullptr && itemInfo->entryName != nullptr
                                 ? std::string(itemInfo->entryName)
                                 : name;
      int answer = EHR_CANCEL;
      std::string newName;
      if (!display_->AskOverwrite(itemPercent, totalPercent, existing, proposed, &answer, &newName))
        RequestStop();
      if (reply != nullptr) *reply = answer;
      if (strA != nullptr) *strA = newName;
      return 0;
    }
    case EHC_ITEM_FAILED:
      failures_.Note(code, text, percent);
      // An entry that failed after its last status was not written: it is
      // neither counted nor logged as processed.
      if (record_->mode == WIZARD_MODE_EXTRACT && logged_.erase(name) > 0) {
        --processed_;
        const std::string processedText = LoadString(634);
        log_->RemoveEvents(runLogMark_, [&](const ReportLogEvent& event) {
          return event.message == processedText && event.detail == name;
        });
      }
      // The log keeps what the failures keep: a bounded number of them.
      if (failures_.count() <= failures_.kept().size())
        log_->AddEvent(FormatString(671, ExtractionErrorText(percent)).c_str(), name.c_str());
      return 0;
    case EHC_ARCHIVE_FAILED:
      if (operationWhy_.empty()) operationWhy_ = name;
      return 0;
    case EHC_ITEM_WARNING:
      // Done, but not as named: the log says how.
      failures_.Note(code, text, percent);
      if (failures_.warningCount() <= failures_.warnings().size()) log_->AddEvent("Warning", name.c_str());
      return 0;
    case EHC_QUERY_PASSWORD: {
      std::string password;
      if (display_->AskPassword(&password) && strA != nullptr)
        *strA = password;
      else if (reply != nullptr)
        *reply = EHR_CANCEL;
      return 0;
    }
    default:
      return 0;
  }
}

void CWizardRunner::FileFinished(const std::string& storedName) {
  const auto it = deletable_.find(storedName);
  if (it == deletable_.end()) return;
  record_->processedFiles.push_back(it->second.path);
  log_->AddEventFromString(635, it->second.path.c_str());
  processedOrder_.push_back(std::move(it->second));
  deletable_.erase(it);
}

int CWizardRunner::DeleteProcessedFiles(std::vector<std::string>* kept) {
  // A file the kit never reported finished is in no entry of its name: a
  // name that is no UTF-8 is stored under another one.
  for (const auto& [storedName, file] : deletable_) KeepFile(file.path, NoEntryReason(file.path), kept);
  if (processedOrder_.empty()) return 0;
  std::vector<ArchiveItem> entries;
  unsigned count = 0;
  const int type = ArchiveType();
  if (dispatcher_.ListEntries(zippedArchive_, &entries, &count, &type, nullptr) != AR_OK) {
    for (const WalkedFile& file : processedOrder_) KeepFile(file.path, "the archive could not be read back", kept);
    return 0;
  }
  std::map<std::string, const ArchiveItem*> held;
  for (const ArchiveItem& entry : entries)
    if (!entry.isFolder) held.emplace(entry.name, &entry);
  int deleted = 0;
  for (const WalkedFile& file : processedOrder_) {
    const auto entry = held.find(file.storedName);
    if (entry == held.end()) {
      KeepFile(file.path, NoEntryReason(file.path), kept);
      continue;
    }
    const std::string why = ProveZipped(file, *entry->second);
    if (!why.empty()) {
      KeepFile(file.path, why, kept);
      continue;
    }
    if (::unlink(file.path.c_str()) == 0) {
      log_->AddEventFromString(636, file.path.c_str());
      ++deleted;
    } else {
      KeepFile(file.path, std::strerror(errno), kept);
    }
  }
  return deleted;
}

std::string CWizardRunner::ProveZipped(const WalkedFile& file, const ArchiveItem& entry) {
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat before {}, after {};
  uint32_t crc = 0;
  uint64_t size = 0;
  const bool read = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && before.st_dev == file.st.st_dev &&
                    before.st_ino == file.st.st_ino && FileCrc(fd, &crc, &size) && ::fstat(fd, &after) == 0;
  ::close(fd);
  if (!read) return "it was replaced or could not be read again after it was zipped";
  // Its bytes, read now, against the entry's: a rewrite that kept the size
  // and the time is told by them, not by its facts.
  const bool same = size == entry.originalSize && crc == static_cast<uint32_t>(std::strtoul(entry.crc.c_str(), nullptr, 16));
  struct stat now {};
  // Nothing wrote to it while it was read, and the name is still that file.
  const bool still = SameTimes(before, after) && ::lstat(file.path.c_str(), &now) == 0 && now.st_dev == before.st_dev &&
                     now.st_ino == before.st_ino && SameTimes(now, after);
  if (!same || !still) return "it changed after it was zipped: its contents are not what the archive holds";
  return {};
}

void CWizardRunner::KeepFile(const std::string& path, const std::string& why, std::vector<std::string>* kept) {
  const std::string text = FormatTextOf("'%s' was not deleted: %s.", Shown(path).c_str(), why.c_str());
  log_->AddEvent(text.c_str(), Shown(path).c_str());
  if (kept != nullptr) kept->push_back(text);
}

std::vector<std::string> CWizardRunner::FailureReasons(int result) {
  std::vector<std::string> reasons;
  const bool failed = ResultTextId(result) == 118;
  if (failed)
    for (const ItemFailure& failure : failures_.kept())
      reasons.push_back(FormatString(671, ExtractionErrorText(failure.code)) + " (" + failure.name + ")");
  if (failed && failures_.count() > failures_.kept().size())
    reasons.push_back(FormatTextOf("... and %d more", static_cast<int>(failures_.count() - failures_.kept().size())));
  if (failed && (reasons.empty() || !operationWhy_.empty())) {
    // No entry failed, or the archive itself could not be written: the
    // operation failed (the archive, its folder, the list).
    const std::string& target = record_->mode == WIZARD_MODE_EXTRACT && !record_->unzipFolder.empty()
                                    ? record_->unzipFolder
                                    : record_->archivePath;
    const std::string text = FormatString(671, ExtractionErrorText(result));
    // The system's own reason, when the run has it, says more than the table's text.
    const std::string named = operationWhy_.empty() ? target : target + ": " + operationWhy_;
    log_->AddEvent(text.c_str(), named.c_str());
    reasons.push_back(text + " (" + named + ")");
  }
  if (!keptNote_.empty()) reasons.push_back(keptNote_);
  // A failed run must not pass for a backup that was refreshed: say what became
  // of the archive. A file that changed while it was read went in as read.
  if (record_->mode == WIZARD_MODE_CREATE || record_->mode == WIZARD_MODE_ADD) {
    size_t changed = 0;
    for (const ItemFailure& failure : failures_.kept()) changed += failure.code == AR_FILE_CHANGED;
    const char* written =
        failures_.count() == 0 ? "The archive '%s' was written."
        : changed == 0         ? "The archive '%s' was written without the files named above."
        : changed == failures_.count()
            ? "The archive '%s' was written with the files named above as they were read."
            : "The archive '%s' was written without the files named above, but for those that changed while "
              "they were read: they went in as read.";
    struct stat st {};
    // A run that stopped before the kit was called left an old archive as it was too.
    const bool kept = archiveKept_ || (!archiveWritten_ && ::stat(record_->archivePath.c_str(), &st) == 0 &&
                                       S_ISREG(st.st_mode));
    const char* format = archiveWritten_ ? written : kept ? kArchiveKeptText : kArchiveNotWrittenText;
    const std::string text = FormatTextOf(format, record_->archivePath.c_str());
    log_->AddEvent(text.c_str(), record_->archivePath.c_str());
    reasons.push_back(text);
  }
  return reasons;
}

WizardCompletion CWizardRunner::Complete(int result) {
  lastResult_ = result;
  RequestStop();  // the operation has finished
  WizardCompletion done;
  done.resultTextId = ResultTextId(result);
  done.reasons = FailureReasons(result);
  // What the log lists as processed, now that the run has taken out what went
  // into no archive.
  const std::string processedText = LoadString(634);
  processed_ = 0;
  for (size_t i = runLogMark_; i < log_->events().size(); ++i)
    processed_ += log_->events()[i].message == processedText;
  if (record_->mode == WIZARD_MODE_CREATE || record_->mode == WIZARD_MODE_ADD) {
    if (record_->deleteAfterZip && result == AR_OK) done.deletedFiles = DeleteProcessedFiles(&done.reasons);
    // Mailing or opening is offered for an archive this run wrote, not for one it left alone.
    done.showLinks = archiveWritten_;
    if (done.showLinks) done.hintTextId = 121;
    if (closeWhenDone_)
      done.closeSoon = true;
    else if (record_->monitoring)
      done.monitoringTextId = 182;
  } else if (record_->mode == WIZARD_MODE_EXTRACT && result == AR_OK) {
    done.openUnzipFolder = true;
  }
  return done;
}
