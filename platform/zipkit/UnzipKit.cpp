#include <algorithm>
#include <optional>
#include <vector>

#include "MemoryShortage.h"
#include "ZipArchiveData.h"
#include "ZipCentralDirectory.h"
#include "ZipCheckedRecords.h"
#include "ZipExtractPool.h"
#include "ZipFileSpec.h"
#include "ZipKit.h"
#include "ZipLibraries.h"
#include "ZipVolumeSet.h"

namespace {

constexpr size_t kMaxLinkTarget = 4096;  // PATH_MAX, its NUL included

bool IsFolder(const ZipEntryInfo& info) { return (info.attributes & ZEA_FOLDER) != 0; }
bool IsLink(const ZipEntryInfo& info) { return (info.attributes & ZEA_LINK) != 0; }
// A device, named pipe or socket by its Unix mode: nothing the suite makes from a ZIP.
bool IsSpecialFile(const ZipEntryInfo& info) {
  if (!info.hasUnixMode) return false;
  const uint32_t type = info.unixMode & 0170000;
  return type == 0020000 || type == 0060000 || type == 0010000 || type == 0140000;
}

}  // namespace

class UnzipKitState {
 public:
  explicit UnzipKitState(ZipNameDecoder decoder) : decoder_(decoder) {}

  int Run(const UnzipRequest& request, UnzipReply* reply);
  // Names the volume a run found missing (ZK_VOLUME_MISSING) to the caller.
  void TellMissingVolume(const UnzipRequest& request) const {
    if (request.itemFailed != nullptr && !missingVolume_.empty())
      request.itemFailed(missingVolume_.c_str(), ZK_VOLUME_MISSING, request.userData);
  }

 private:
  // How much of the directory a run reads: where the records lie (a listing, an
  // extraction or a test then checks and reads them one by one), or that too with
  // every record checked.
  enum class Reading { Located, Checked };
  int Load(const std::string& path, Reading reading);
  // The encoding of the loaded archive's unflagged names, decided once from all of them.
  void LearnNames();
  void Unload();
  int Extract(const UnzipRequest& request);
  // Takes the entry's name for a job it hands on.
  int ExtractOne(const UnzipRequest& request, ZipCentralEntry& entry, uint64_t index,
                 ZipExtractPool& pool);
  int OpenEntry(const UnzipRequest& request, const ZipCentralEntry& entry, ZipEntrySource* source);

  ZipNameDecoder decoder_;
  std::unique_ptr<ZipVolumeSet> volumes_;
  Reading read_ = Reading::Located;  // how volumes_ were read
  std::unique_ptr<ZipArchiveData> data_;
  ZipDirectory directory_;
  std::unique_ptr<ZipRecordReader> listing_;  // over volumes_, from the first next-entry run
  uint64_t listed_ = 0;                       // entries it handed out
  std::optional<std::string> askedPassword_;
  bool passwordRefused_ = false;  // asked, and no password given
  std::string missingVolume_;  // of the last set read
  bool halfChanged_ = false;   // the last set read holds an add that could not be undone
};

void UnzipKitState::Unload() {
  listing_.reset();
  data_.reset();
  directory_ = ZipDirectory();
  listed_ = 0;
  volumes_.reset();
}

int UnzipKitState::Load(const std::string& path, Reading reading) {
  Unload();
  volumes_ = std::make_unique<ZipVolumeSet>();
  int rc = volumes_->Open(path);
  if (rc == ZK_OK) {
    switch (reading) {
      case Reading::Located: rc = LocateZipRecords(*volumes_, &directory_); break;
      case Reading::Checked: rc = ReadZipRecords(*volumes_, &directory_); break;
    }
  }
  missingVolume_ = volumes_->missingVolume();
  halfChanged_ = volumes_->halfChanged();
  if (rc != ZK_OK) volumes_.reset();
  read_ = reading;
  return rc;
}

void UnzipKitState::LearnNames() {
  if (decoder_ != nullptr && directory_.names == nullptr) LearnZipNames(*volumes_, &directory_);
}

int UnzipKitState::Run(const UnzipRequest& request, UnzipReply* reply) {
  switch (request.function) {
    case UNZIP_COUNT: {
      int rc = ZK_OK;
      uint64_t count = 0;
      if (request.keepForListing) {
        // One pass for the whole listing: each record is checked as its entry is made.
        rc = Load(request.zipFile, Reading::Located);
        count = directory_.count;
      } else {
        Unload();
        ZipVolumeSet volumes;
        rc = volumes.Open(request.zipFile);
        if (rc == ZK_OK) {
          ZipDirectory checked;
          rc = ReadZipRecords(volumes, &checked);
          missingVolume_ = volumes.missingVolume();
          count = checked.count;
          if (rc == ZK_OK) RememberCheckedRecords(volumes, checked);
        }
      }
      if (rc != ZK_OK) return rc;
      if (reply != nullptr) reply->returnCount = static_cast<int64_t>(count);
      return ZK_OK;
    }
    case UNZIP_NEXT_ENTRY: {
      if (volumes_ == nullptr || volumes_->path() != request.zipFile) {
        const int rc = Load(request.zipFile, Reading::Located);
        if (rc != ZK_OK) return rc;
      }
      if (listed_ >= directory_.count) return ZK_NOTHING_TO_DO;
      if (listing_ == nullptr) {
        LearnNames();
        listing_ = std::make_unique<ZipRecordReader>(*volumes_, directory_);
      }
      ZipCentralEntry entry;
      const int rc = listing_->Next(decoder_, true, &entry);
      if (rc != ZK_OK) return rc;
      if (reply != nullptr) reply->entry = std::move(entry.info);
      ++listed_;
      return ZK_OK;
    }
    case UNZIP_COMMENT_LENGTH:
    case UNZIP_COMMENT_TEXT: {
      // The comment is the end record's, given only for an archive whose records check out.
      // Its length and then its text are asked one after the other: the check
      // made for the first answers the second.
      const bool checked = volumes_ != nullptr && volumes_->path() == request.zipFile &&
                           read_ == Reading::Checked;
      const int rc = checked ? ZK_OK : Load(request.zipFile, Reading::Checked);
      if (rc != ZK_OK) return rc;
      if (reply != nullptr) {
        reply->returnCount = static_cast<int64_t>(directory_.comment.size());
        if (request.function == UNZIP_COMMENT_TEXT) reply->returnString = directory_.comment;
      }
      return ZK_OK;
    }
    case UNZIP_EXTRACT: {
      const int rc = Extract(request);
      // Its entries may all read well, but the archive is an add half done:
      // its structure is not the one any finished change left.
      return request.testFlag && rc == ZK_OK && halfChanged_ ? ZK_BAD_STRUCTURE : rc;
    }
    default:
      return ZK_SYNTAX;
  }
}

int UnzipKitState::Extract(const UnzipRequest& request) {
  if (!request.testFlag && request.output == nullptr) return ZK_SYNTAX;
  int rc = Load(request.zipFile, Reading::Located);
  if (rc != ZK_OK) return rc;
  LearnNames();
  askedPassword_.reset();
  passwordRefused_ = false;

  // Every record is checked and the chosen entries counted before anything is
  // done; the records are then read again one at a time as their entries are
  // handed on, so no list of the entries is held (on a large archive its
  // memory would cost more than reading the records twice).
  const ZipFileSpec spec(request.fileSpec, request.recurse);
  ZipCentralEntry entry;
  uint64_t chosen = 0;
  uint64_t total = 0;
  size_t files = 0;
  bool needsLibcrypto = false;
  // When every entry is chosen, no name is needed here: the records are only
  // checked and their sizes summed, and each one counts as a file (that
  // number only bounds the workers). That was done already when the file,
  // unchanged since, was identified.
  const bool named = !spec.MatchesAll();
  const std::optional<ZipCheckedRecords> checked =
      named ? std::nullopt : CheckedRecordsOf(*volumes_);
  if (checked && checked->count == directory_.count &&
      checked->directoryOffset == directory_.directoryOffset &&
      checked->directorySize == directory_.directorySize) {
    chosen = directory_.count;
    total = checked->unpackedTotal;
    files = static_cast<size_t>(directory_.count);
    needsLibcrypto = checked->needsLibcrypto;
  } else {
    ZipRecordReader records(*volumes_, directory_);
    for (uint64_t i = 0; i < directory_.count; ++i) {
      rc = records.Next(decoder_, named, &entry, false);
      if (rc != ZK_OK) {
        Unload();
        return rc;
      }
      if (named && !spec.Matches(entry.info.name)) continue;
      ++chosen;
      total += entry.info.unpackedSize;
      needsLibcrypto = needsLibcrypto || ZipEntryNeedsLibcrypto(entry);
      if (!named || (entry.info.attributes & (ZEA_FOLDER | ZEA_VOLUME)) == 0) ++files;
    }
  }
  // An empty archive tests and extracts cleanly; a specification that matches
  // nothing in a non-empty one is the caller's error.
  if (chosen == 0) return directory_.count == 0 ? ZK_OK : ZK_NOTHING_TO_DO;
  // Decrypting an AES entry needs libcrypto: without it nothing is begun.
  if (needsLibcrypto && !LoadZipLibrary(ZipLibrary::Libcrypto)) {
    Unload();
    return ZipLibraryMissingCode(ZipLibrary::Libcrypto, ZK_CANNOT_OPEN);
  }

  data_ = std::make_unique<ZipArchiveData>(*volumes_);
  // An entry that is most of the run has the cores to itself for most of it.
  // A worker count the user chose (BRONTAL_ZIP_WORKERS) bounds the threads:
  // the entries' workers are all, and no entry is spread over every core.
  if (ZipWorkerCount(request.workers) > 1 && !ZipWorkerCountChosen(request.workers))
    data_->DecodeInParallelAbove(total / 2);
  const unsigned workers =
      static_cast<unsigned>(std::min<size_t>(ZipWorkerCount(request.workers), std::max<size_t>(files, 1)));
  EntryResults results([&request](const std::string& name, int code) {
    if (request.itemFailed != nullptr) request.itemFailed(name.c_str(), code, request.userData);
  });
  ZipExtractPool pool(workers, request.minorStatus, request.majorStatus, results, total,
                      request.userData);

  ZipRecordReader records(*volumes_, directory_);
  for (uint64_t i = 0; i < directory_.count; ++i) {
    rc = records.Next(decoder_, true, &entry, false);
    if (rc != ZK_OK) {
      // The archive changed since its records were checked: what was begun is finished.
      pool.WaitAll();
      return pool.stopped() ? ZK_APP_CANCELLED : rc;
    }
    if (!spec.Matches(entry.info.name)) continue;
    const uint64_t submitted = pool.submittedBytes();
    rc = ExtractOne(request, entry, i, pool);
    if (pool.submittedBytes() == submitted) pool.CountDone(entry.info.unpackedSize);
    if (pool.stopped()) break;
    if (rc == ZK_APP_CANCELLED || rc == ZK_CANCELLED) {
      // A question answered with cancel: what was begun before it is finished.
      pool.WaitAll();
      return pool.stopped() ? ZK_APP_CANCELLED : rc;
    }
    if (!results.NoteAt(i, entry.info.name, rc)) break;
  }
  pool.WaitAll();
  if (results.ended()) return results.result();
  if (pool.stopped()) return ZK_APP_CANCELLED;
  // Links last, once everything they may lead to stands.
  if (request.output != nullptr && !request.testFlag) {
    results.TellHeld();
    request.output->MakeDelayedLinks([&results](const std::string& name, int code) { results.Note(name, code); });
    if (results.ended()) return results.result();
  }
  pool.ReportTotal(nullptr, true);
  return pool.stopped() ? ZK_APP_CANCELLED : results.result();
}

int UnzipKitState::OpenEntry(const UnzipRequest& request, const ZipCentralEntry& entry,
                             ZipEntrySource* source) {
  const bool encrypted = (entry.info.attributes & ZEA_ENCRYPTED) != 0;
  // A wrong password typed in answer to the question may be typed again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string password = askedPassword_ ? *askedPassword_ : request.password;
    if (encrypted && password.empty()) {
      // No password given when asked: this entry and every further encrypted one
      // are skipped, as the question is not asked again.
      if (passwordRefused_) return ZK_SKIPPED_ENCRYPTED;
      std::string answer;
      if (request.passwordRequest == nullptr ||
          !request.passwordRequest(entry.info.name.c_str(), &answer, request.userData))
        return request.passwordRequest == nullptr ? ZK_BAD_PASSWORD : ZK_APP_CANCELLED;
      if (answer.empty()) {
        passwordRefused_ = true;
        return ZK_SKIPPED_ENCRYPTED;
      }
      askedPassword_ = answer;
      password = answer;
      if (password.empty()) return ZK_BAD_PASSWORD;
    }
    const int rc = data_->OpenEntry(entry, password, source);
    if (rc != ZK_BAD_PASSWORD || !askedPassword_ || request.passwordRequest == nullptr) return rc;
    askedPassword_ = std::string();  // ask again
  }
  return ZK_BAD_PASSWORD;
}

// Runs on the calling thread: status, questions, folders and links are handled
// here in entry order; a file's data is decoded and written by the pool.
int UnzipKitState::ExtractOne(const UnzipRequest& request, ZipCentralEntry& entry,
                              uint64_t index, ZipExtractPool& pool) {
  pool.ReportTotal(entry.info.name.c_str(), true);
  if (pool.stopped()) return ZK_APP_CANCELLED;

  ZipOutput* out = request.testFlag ? nullptr : request.output;
  // Local DOS time is turned into a calendar time only for what is written: a
  // test reads the directory's own record, copying nothing.
  std::optional<ZipEntryInfo> written;
  if (out != nullptr) {
    written = entry.info;
    if (!written->hasModifiedTime)
      written->modifiedTime = DosDateTimeToUnix(written->dosDate, written->dosTime);
  }
  const ZipEntryInfo& info = out != nullptr ? *written : entry.info;
  if (IsFolder(info)) {
    if (out == nullptr || request.noDirectoryNames) return ZK_OK;
    pool.WaitFor(out->TargetKey(info));
    return out->MakeFolder(info);
  }
  if ((info.attributes & ZEA_VOLUME) != 0) return ZK_OK;
  // Named as left out, never written as an empty file in its place.
  if (IsSpecialFile(info) && out != nullptr) return ZK_DEVICE_NOT_MADE;

  ZipExtractJob job;
  job.entry = index;
  job.size = info.unpackedSize;
  if (out != nullptr) {
    job.key = out->TargetKey(info);
    pool.WaitFor(job.key);
  }
  int rc = OpenEntry(request, entry, &job.source);
  if (rc != ZK_OK) return rc;

  if (IsLink(info) && out != nullptr) {
    pool.WaitAll();
    const std::unique_ptr<ZipEntryStream> stream = job.source.Open();
    std::string target;
    char buf[1024];
    for (;;) {
      size_t got = 0;
      rc = stream->Read(buf, sizeof buf, &got);
      if (rc != ZK_OK) return rc;
      if (got == 0) break;
      target.append(buf, got);
      // No file system here takes a link this long (the archive is sound).
      if (target.size() >= kMaxLinkTarget) return ZK_NAME_TOO_LONG;
    }
    return out->MakeSymlink(info, target);
  }

  if (out != nullptr) {
    rc = out->BeginFile(info, &job.sink);
    if (rc != ZK_OK) return rc;
  }
  job.name = std::move(entry.info.name);
  pool.Submit(std::move(job));
  return ZK_OK;
}

UnzipKit::UnzipKit(ZipNameDecoder decoder) : state_(std::make_unique<UnzipKitState>(decoder)) {}
UnzipKit::~UnzipKit() = default;

int UnzipKit::Run(const UnzipRequest& request, UnzipReply* reply) {
  if (request.zipFile.empty()) return ZK_FILE_NOT_FOUND;
  try {
    const int rc = state_->Run(request, reply);
    if (rc == ZK_VOLUME_MISSING) state_->TellMissingVolume(request);
    return rc;
  } catch (const std::exception& e) {
    const int shortage = ShortageCode(e);
    if (shortage == 0) throw;
    return shortage;
  }
}
