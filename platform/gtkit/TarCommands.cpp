// The tar commands of the extraction half: information, extract and test.
#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "EntryFilter.h"
#include "EntryResults.h"
#include "KitCommands.h"
#include "KitRun.h"
#include "LibarchiveCalls.h"
#include "ResultCodes.h"
#include "SafeExtract.h"
#include "TarReader.h"
#include "WorkerThreads.h"

namespace gtkit {
namespace {

// Writes the entry's data; the holes of a sparse entry stay holes, as tar -x leaves them.
int CopyEntryData(TarReader& reader, archive_entry* entry, ExtractedFile* file) {
  uint64_t written = 0;
  auto skipTo = [&](uint64_t upTo) {
    if (upTo <= written) return static_cast<int>(AR_OK);
    const int rc = file != nullptr ? file->Hole(upTo - written) : AR_OK;
    written = upTo;
    return rc;
  };
  while (true) {
    const void* data = nullptr;
    size_t size = 0;
    int64_t offset = 0;
    int rc = reader.ReadData(&data, &size, &offset);
    if (rc != AR_OK) return rc;
    if (size == 0) break;
    // Blocks come in order; one that goes back means a broken sparse map.
    if (offset < 0 || static_cast<uint64_t>(offset) < written) return AR_BAD_STRUCTURE;
    if ((rc = skipTo(static_cast<uint64_t>(offset))) != AR_OK) return rc;
    if (file != nullptr && (rc = file->Write(data, size)) != AR_OK) return rc;
    written += size;
  }
  const la_int64_t size = archive_entry_size(entry);
  return size > 0 ? skipTo(static_cast<uint64_t>(size)) : static_cast<int>(AR_OK);
}

// Whether a failed entry failed on the destination's side, so the archive can
// still be read past it.
bool OutputFailure(int rc) {
  return rc == AR_CANNOT_CREATE_OUTPUT || rc == AR_NAME_TOO_LONG || rc == AR_DISK_FULL;
}

// Files whose data lies as one run of the archive are copied on workers; the
// calling thread asks the questions and makes folders and links, and files are
// put in place in entry order, so a stop leaves what it left one entry at a time.
// An entry that cannot be made is told and passed over; one whose data cannot be
// read ends the run (the rest of the archive may be unreachable).
class TarExtraction {
 public:
  TarExtraction(TarReader& reader, SafeExtractor* extractor, EntryResults& results)
      : reader_(reader), extractor_(extractor), results_(results) {}
  ~TarExtraction() { Finish(); }

  // Extracts (or tests) one entry; its result is noted now, or when its file is
  // put in place. False when the run ends.
  bool Entry(archive_entry* entry, const std::string& name) {
    if (extractor_ == nullptr) {
      const int rc = CopyEntryData(reader_, entry, nullptr);
      return Settle(name, rc, rc != AR_OK);
    }
    const std::optional<EntryTime> mtime =
        EntryTime(archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
    const mode_t mode = archive_entry_perm(entry);
    uint64_t offset = 0, length = 0;
    const bool hardlink =
        archive_entry_hardlink(entry) != nullptr && archive_entry_size(entry) == 0;
    const bool handOn = !hardlink && archive_entry_filetype(entry) == AE_IFREG &&
                        reader_.DataRun(entry, &offset, &length);
    if (!handOn) {
      Finish();  // what came before is in place first
      if (ended_) return false;
      const int rc = Now(entry, name, mtime, mode);
      return Settle(name, rc, readFailed_);
    }
    const std::string target = extractor_->RelativeTarget(name);
    while (InFlight(target)) RetireFirst();
    if (ended_) return false;
    auto file = std::make_shared<ExtractedFile>();
    const int rc = extractor_->BeginFile(name, *file, length, mtime->seconds,
                                         SafeExtractor::Creation::OnFirstUse);
    if (rc != AR_OK) return Settle(name, rc, false);
    const int fd = reader_.fd();  // the reader passes over the data next
    std::future<int> done = workers_.Submit([file, fd, offset, length, mtime, mode] {
      const int copied = file->CopyFrom(fd, offset, length);
      return copied != AR_OK ? copied : file->Close(mtime, mode);
    });
    pending_.push_back({name, target, std::move(file), std::move(done)});
    while (!pending_.empty() && (pending_.size() >= workers_.window() || Ready(pending_.front())))
      RetireFirst();
    return !ended_;
  }

  // Waits for every file handed on and puts them in place.
  void Finish() {
    while (!pending_.empty()) RetireFirst();
  }

  bool ended() const { return ended_; }

 private:
  struct Pending {
    std::string name;
    std::string target;
    std::shared_ptr<ExtractedFile> file;
    std::future<int> done;
  };

  static bool Ready(Pending& p) {
    return p.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // A place still being written, or one on its way, is finished before it is used again.
  bool InFlight(const std::string& target) const {
    auto under = [](const std::string& a, const std::string& b) {
      return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/';
    };
    for (const Pending& p : pending_)
      if (p.target == target || under(target, p.target) || under(p.target, target)) return true;
    return false;
  }

  void RetireFirst() {
    Pending first = std::move(pending_.front());
    pending_.pop_front();
    int rc = first.done.get();
    if (ended_) {
      first.file->Discard();  // after the entry that ended the run
      return;
    }
    const bool readFailure = rc != AR_OK && !OutputFailure(rc);
    if (rc == AR_OK) rc = Remember(first.name, first.file->Commit());
    else first.file->Discard();
    Settle(first.name, rc, readFailure);
  }

  // Notes an entry's result; a failure to read the archive ends the run.
  bool Settle(const std::string& name, int rc, bool readFailure) {
    if (!results_.Note(name, rc) || readFailure) ended_ = true;
    readFailed_ = false;
    return !ended_;
  }

  int Now(archive_entry* entry, const std::string& name, std::optional<EntryTime> mtime,
          mode_t mode) {
    if (archive_entry_hardlink(entry) != nullptr && archive_entry_size(entry) == 0) {
      // Only to a file of this run: an older file of that name may be anything.
      const std::string target = TarReader::HardlinkTarget(entry);
      if (extracted_.count(SanitizeEntryPath(target)) == 0) return AR_FILE_NOT_FOUND;
      return Remember(name, extractor_->MakeHardlink(name, target));
    }
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR:
        return extractor_->MakeFolder(name, mtime, mode);
      case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        return extractor_->MakeSymlink(name, target != nullptr ? target : "", mtime);
      }
      case AE_IFREG:
        break;
      default:
        return AR_SKIPPED;  // devices and pipes are not made
    }
    ExtractedFile file;
    const la_int64_t size = archive_entry_size(entry);
    int rc = extractor_->BeginFile(name, file, size > 0 ? static_cast<uint64_t>(size) : 0,
                                   mtime->seconds);
    if (rc != AR_OK) return rc;
    if ((rc = CopyEntryData(reader_, entry, &file)) != AR_OK) readFailed_ = !OutputFailure(rc);
    if (rc != AR_OK) return rc;
    return Remember(name, file.Commit(mtime, mode));
  }

  int Remember(const std::string& name, int rc) {
    if (rc == AR_OK) extracted_.insert(SanitizeEntryPath(name));
    return rc;
  }

  TarReader& reader_;
  SafeExtractor* extractor_;
  EntryResults& results_;
  std::set<std::string> extracted_;
  bool ended_ = false;
  bool readFailed_ = false;  // the entry being settled failed reading the archive
  std::deque<Pending> pending_;
  WorkerThreads workers_;
};

}  // namespace

int TarInformation(ExtractCommand& command) {
  TarReader reader;
  int rc = reader.Open(command.archivePath, TarReader::Reading::Listing);
  if (rc != AR_OK) return rc;
  const bool wanted = command.tarEntries != nullptr || command.tarEntry != nullptr;
  int64_t count = 0;
  TarInfo info;
  // Entries written together share a time: its text is made once.
  int64_t datedTime = 0;
  bool dated = false;
  TarListedEntry entry;
  while ((rc = reader.NextListed(&entry)) == AR_OK) {
    ++count;
    if (!wanted) continue;
    info.name = std::move(entry.name);
    info.time = entry.time;
    if (!dated || info.time != datedTime) {
      info.dateText = FormatDateText(info.time);
      datedTime = info.time;
      dated = true;
    }
    info.mode = entry.mode;
    info.size = entry.size;
    info.checksum = entry.checksum;
    info.isFolder = entry.isFolder;
    if (command.tarEntries != nullptr) {
      command.tarEntries->push_back(info);
    } else if (command.tarEntry(info, Percent(reader.position(), reader.fileSize()),
                                command.tarEntryData) != 0) {
      command.returnedCount = count;
      return AR_CANCELLED;
    }
  }
  command.returnedCount = count;
  if (rc != TarReader::kEnd) return rc;
  return reader.damaged() ? AR_BAD_STRUCTURE : AR_OK;
}

int TarExtract(ExtractCommand& command) {
  KitRun run(command.callbacks);
  TarReader reader;
  // Files' data is copied from the archive by the kernel: the reader sees headers.
  int rc = reader.Open(command.archivePath,
                       command.test ? TarReader::Reading::Data : TarReader::Reading::HeadersOnly);
  if (rc != AR_OK) return rc;
  std::unique_ptr<SafeExtractor> extractor;
  if (!command.test) {
    extractor = run.MakeExtractor(command.destination, !command.noFolderNames);
    if ((rc = extractor->Open()) != AR_OK) return rc;
  }
  const EntryFilter filter(command.fileSpec, command.selection, command.recurse);
  EntryResults results(KitRun::FailureReporter());
  TarExtraction extraction(reader, extractor.get(), results);
  int64_t entries = 0, matched = 0;
  archive_entry* entry = nullptr;
  while ((rc = reader.Next(&entry)) == AR_OK) {
    ++entries;
    const std::string name = TarReader::EntryName(entry);
    if (!filter.Matches(name, TarReader::IsFolder(entry))) continue;
    ++matched;
    if ((rc = run.Item(name, 0)) != AR_OK) return rc;
    if (!extraction.Entry(entry, name)) return results.result();
    if ((rc = run.Item(name, 100)) != AR_OK) return rc;
    if ((rc = run.Overall(command.archivePath, Percent(reader.position(), reader.fileSize()))) !=
        AR_OK)
      return rc;
  }
  extraction.Finish();
  if (extraction.ended()) return results.result();
  if (rc != TarReader::kEnd) return WorseResult(results.result(), rc);
  command.returnedCount = matched;
  // Headers passed over hide entries: the run goes on, and then reports it.
  if (reader.damaged()) results.NoteArchive(AR_BAD_STRUCTURE);
  if (matched == 0 && entries > 0) return reader.damaged() ? AR_BAD_STRUCTURE : AR_NOTHING_TO_DO;
  rc = run.Overall(command.archivePath, 100);
  return rc != AR_OK ? rc : results.result();
}

}  // namespace gtkit
