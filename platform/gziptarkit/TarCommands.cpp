// The tar commands of the extraction half: information, extract and test.
#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "EntryFilter.h"
#include "EntryResults.h"
#include "KitCommands.h"
#include "KitRun.h"
#include "LibarchiveCalls.h"
#include "ResultCodes.h"
#include "SafeExtract.h"
#include "TarReader.h"
#include "WholeBytes.h"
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
  return rc == AR_CANNOT_CREATE_OUTPUT || rc == AR_NAME_TOO_LONG || rc == AR_DISK_FULL ||
         rc == AR_FILE_TOO_LARGE || rc == AR_PERMISSION_DENIED || rc == AR_NAME_IN_THE_WAY ||
         rc == AR_WAY_THROUGH_LINK;
}

// The places files on their way are written to, and the folders that hold them:
// an entry that would write or make something where one of them still goes waits
// for it, so a name met again is asked about once the earlier file is in place.
class PlacesInFlight {
 public:
  void Add(const std::string& target) {
    ++places_[target];
    ++hashes_[HashOf(target)];
  }
  void Remove(const std::string& target) {
    const auto place = places_.find(target);
    if (place == places_.end()) return;
    if (--place->second == 0) places_.erase(place);
    const auto hash = hashes_.find(HashOf(target));
    if (--hash->second == 0) hashes_.erase(hash);
  }
  // Whether `target` is such a place, lies below one, or holds one. Costs the
  // target's length and a few look-ups, whatever its depth: a path of 20,000
  // levels has 20,000 prefixes, which are never made as strings.
  bool Touches(const std::string& target) const {
    if (places_.empty()) return false;
    if (places_.count(target) != 0 || HoldsBelow(target)) return true;
    // A place above the target is one of its prefixes: compared only where a hash matches.
    size_t at = 0;
    uint64_t hash = kHashStart;
    for (const char c : target) {
      if (c == '/' && at > 0 && hashes_.count(hash) != 0 &&
          places_.count(std::string_view(target.data(), at)) != 0)
        return true;
      hash = Step(hash, c);
      ++at;
    }
    return false;
  }

 private:
  static constexpr uint64_t kHashStart = 1469598103934665603ull;
  static uint64_t Step(uint64_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  static uint64_t HashOf(const std::string& target) {
    uint64_t hash = kHashStart;
    for (const char c : target) hash = Step(hash, c);
    return hash;
  }
  // Places below a folder sort together, right after its name and a slash.
  bool HoldsBelow(const std::string& target) const {
    std::string folder = target;
    folder += '/';
    const auto below = places_.lower_bound(folder);
    return below != places_.end() && below->first.compare(0, folder.size(), folder) == 0;
  }
  std::map<std::string, int, std::less<>> places_;
  std::unordered_map<uint64_t, int> hashes_;  // of every place, to find prefixes that are places
};

// A file larger than this has its data copied by the kernel in a job of its own;
// smaller ones are written in runs, many to a job from one read of the archive,
// so neither a hand-off to a worker nor a copy call is paid per small file.
constexpr uint64_t kSmallFile = 128 * 1024;
constexpr uint64_t kRunSpan = 1024 * 1024;  // archive bytes one run reads at most
constexpr size_t kRunFiles = 32;

// The buffers runs read the archive into, kept for the next runs while the
// extraction lasts: as many as runs ever read at once.
class RunBuffers {
 public:
  std::unique_ptr<char[]> Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<char[]> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
      }
    }
    return std::unique_ptr<char[]>(new char[kRunSpan]);
  }
  void Give(std::unique_ptr<char[]> buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(buffer));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<char[]>> free_;
};

// Files handed on together to one worker, which writes them in entry order.
struct Job {
  struct File {
    std::unique_ptr<ExtractedFile> file;
    uint64_t offset = 0;
    uint64_t length = 0;
    std::optional<EntryTime> mtime;
    mode_t mode = 0;
  };
  std::vector<File> files;
  std::vector<int> results;
  std::atomic<uint64_t> copied{0};  // bytes of the files copied by the kernel so far
  std::future<int> done;
  bool submitted = false;
  bool finished = false;

  uint64_t span() const {
    return files.empty() ? 0 : files.back().offset + files.back().length - files.front().offset;
  }

  static int WriteOne(File& f, const char* data, int source, const std::function<bool()>& keepGoing,
                      std::atomic<uint64_t>* copied) {
    // Made with its final bits where the folder keeps them: no change of mode after.
    int rc = f.file->Create(f.mode);
    if (rc == AR_OK)
      rc = data != nullptr ? f.file->Write(data, static_cast<size_t>(f.length))
                           : f.file->CopyFrom(source, f.offset, f.length, keepGoing, copied);
    return rc != AR_OK ? rc : f.file->Close(f.mtime, f.mode);
  }

  void Run(int source, RunBuffers& buffers, const std::function<bool()>& keepGoing) {
    results.assign(files.size(), AR_OK);
    const uint64_t from = files.front().offset;
    const uint64_t size = span();
    bool whole = false;
    std::unique_ptr<char[]> buffer;
    if (files.size() > 1 || files.front().length <= kSmallFile) {
      buffer = buffers.Take();
      whole = whole_bytes::ReadExactlyAt(source, buffer.get(), static_cast<size_t>(size), from) == 0;
    }
    // A run read short (the archive changed, a read error) is copied file by
    // file, so each file reports what it met.
    for (size_t i = 0; i < files.size(); ++i)
      results[i] = WriteOne(files[i], whole ? buffer.get() + (files[i].offset - from) : nullptr,
                            source, keepGoing, &copied);
    if (buffer != nullptr) buffers.Give(std::move(buffer));
  }
};

// Files whose data lies as one run of the archive are written on workers; the
// calling thread asks the questions and makes folders and links, and files are
// put in place in entry order, so a stop leaves what it left one entry at a time.
// An entry that cannot be made is told and passed over; one whose data cannot be
// read ends the run (the rest of the archive may be unreachable).
class TarExtraction {
 public:
  // `keepGoing` is asked, on the calling thread, while a big file is being
  // written: the host's window stays live and its Stop ends the copy.
  // Meanwhile copiedUpTo() tells how far into the archive the copy has come.
  TarExtraction(TarReader& reader, SafeExtractor* extractor, EntryResults& results,
                std::function<bool()> keepGoing = {})
      : reader_(reader), extractor_(extractor), results_(results), keepGoing_(std::move(keepGoing)) {}
  // Whether the data of `entry` (the reader's current one) is written by a
  // worker, and where it lies in the archive.
  bool HandsOn(archive_entry* entry, uint64_t* offset, uint64_t* length) {
    if (extractor_ == nullptr) return false;
    const bool hardlink = archive_entry_hardlink(entry) != nullptr && archive_entry_size(entry) == 0;
    return !hardlink && archive_entry_filetype(entry) == AE_IFREG && reader_.DataRun(entry, offset, length);
  }
  // A file at least this big is waited for with the host told how far it is.
  static constexpr uint64_t kBigRun = 16u << 20;

  // How far into the archive the files are in place: up to where the copy of
  // the big file waited for has come, or the data of the first file not yet in
  // place, or the reader's position when nothing waits.
  uint64_t DoneUpTo() {
    if (watched_ != nullptr) return watched_->files.front().offset + watched_->copied.load(std::memory_order_relaxed);
    if (!pending_.empty()) return pending_.front().job->files[pending_.front().index].offset;
    return reader_.position();
  }
  // The share of the big file waited for that is copied; -1 when none is waited for.
  int WatchedPercent() const {
    return watched_ != nullptr ? Percent(watched_->copied.load(std::memory_order_relaxed), watched_->span()) : -1;
  }
  // The entry name of the big file waited for; empty when none is.
  const std::string& WatchedName() const { return watchedName_; }

  // After a failure (an early return, or memory that ran out): the files on
  // their way are waited for and removed, never put in place, and nothing
  // here may throw while the stack unwinds.
  ~TarExtraction() {
    if (std::uncaught_exceptions() == 0) {
      try {
        Finish();
        return;
      } catch (const std::exception&) {
      }
    }
    Abandon();
  }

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
    const auto type = archive_entry_filetype(entry);
    const bool handOn = HandsOn(entry, &offset, &length);
    if (!handOn && !hardlink && (type == AE_IFDIR || type == AE_IFLNK)) {
      // Made now, beside files still being written elsewhere; a failure is
      // told after the results of the entries before it.
      WaitFor(extractor_->RelativeTarget(name));
      if (ended_) return false;
      const int rc = Now(entry, name, mtime, mode);
      if (rc == AR_OK) return true;
      Finish();
      return !ended_ && Settle(name, rc, false);
    }
    if (!handOn) {
      Finish();  // what came before is in place first
      if (ended_) return false;
      const int rc = Now(entry, name, mtime, mode);
      return Settle(name, rc, readFailed_);
    }
    std::string target = extractor_->RelativeTarget(name);
    WaitFor(target);
    if (ended_) return false;
    auto file = std::make_unique<ExtractedFile>();
    const int rc = extractor_->BeginFile(name, *file, length, mtime->seconds,
                                         SafeExtractor::Creation::OnFirstUse);
    if (rc != AR_OK) {
      if (rc != AR_SKIPPED) Finish();
      return !ended_ && Settle(name, rc, false);
    }
    // A big file goes alone; a run is handed on when full.
    if (open_ != nullptr && (length > kSmallFile || open_->files.size() >= kRunFiles ||
                             offset + length - open_->files.front().offset > kRunSpan))
      SubmitOpen();
    if (open_ == nullptr) open_ = std::make_shared<Job>();
    open_->files.push_back({std::move(file), offset, length, mtime, mode});
    places_.Add(target);
    pending_.push_back({name, std::move(target), open_, open_->files.size() - 1});
    if (length > kSmallFile) SubmitOpen();
    while (!pending_.empty() && (running_ >= workers_.window() || FrontReady())) RetireFirst();
    return !ended_;
  }

  // Waits for every file handed on and puts them in place.
  void Finish() {
    SubmitOpen();
    while (!pending_.empty()) RetireFirst();
  }

  bool ended() const { return ended_; }
  // The host's Stop ended the run while a file was being written.
  bool stopped() const { return stopped_; }

 private:
  void Abandon() noexcept {
    auto discard = [](std::unique_ptr<ExtractedFile>& file) {
      if (file == nullptr) return;
      try {
        file->Discard();
      } catch (const std::exception&) {
      }
    };
    for (Pending& pending : pending_) {
      Job& job = *pending.job;
      if (job.submitted && !job.finished) {
        if (job.done.valid()) job.done.wait();
        job.finished = true;
      }
      discard(job.files[pending.index].file);
    }
    pending_.clear();
    open_.reset();
  }

  struct Pending {
    std::string name;
    std::string target;
    std::shared_ptr<Job> job;
    size_t index;
  };

  void SubmitOpen() {
    if (open_ == nullptr) return;
    // The job lives until its last entry is put in place, which waits for it.
    Job* job = open_.get();
    open_.reset();
    const int fd = reader_.fd();  // the reader passes over the data next
    job->submitted = true;
    ++running_;
    RunBuffers* buffers = &buffers_;
    job->done = workers_.Submit([this, job, fd, buffers] {
      job->Run(fd, *buffers, [this] { return KeepGoing(); });
      return AR_OK;
    });
  }

  bool FrontReady() {
    Job& job = *pending_.front().job;
    return job.submitted &&
           (job.finished || job.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
  }

  // A place still being written, or one on its way, is finished before it is used again.
  void WaitFor(const std::string& target) {
    while (places_.Touches(target)) RetireFirst();
  }

  void RetireFirst() {
    Pending first = std::move(pending_.front());
    pending_.pop_front();
    Job& job = *first.job;
    if (!job.submitted) SubmitOpen();  // the run being gathered
    if (!job.finished) {
      const bool big = job.span() >= kBigRun;
      // Watched only while waited for, however the wait ends.
      struct Unwatch {
        TarExtraction* self;
        ~Unwatch() {
          self->watched_ = nullptr;
          self->watchedName_.clear();
        }
      } unwatch{this};
      if (big) {
        watched_ = &job;
        watchedName_ = first.name;
      }
      while (job.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
             workers_.RunQueued()) {
      }
      // A big file takes a while: the window stays live meanwhile, and its
      // Stop reaches the copy. (Small ones are waited for without a word, so
      // the host hears the same whatever the machine's pace.)
      if (big)
        while (job.done.wait_for(kLookInterval) != std::future_status::ready) KeepGoing();
      // Over whatever get() says: a worker that ran out of memory throws here,
      // and the job's other files are then only discarded.
      job.finished = true;
      --running_;
      job.done.get();
    }
    places_.Remove(first.target);
    const std::unique_ptr<ExtractedFile> file = std::move(job.files[first.index].file);
    int rc = job.results[first.index];
    if (ended_ || stopped_) {
      file->Discard();  // after the entry that ended the run, or stopped
      ended_ = true;
      return;
    }
    const bool readFailure = rc != AR_OK && !OutputFailure(rc);
    if (rc == AR_OK) rc = Remember(first.name, file->Commit());
    else file->Discard();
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
      // A link standing there is one: it is made again as its text says, and judged so.
      const std::string target = reader_.WholeHardlinkTarget(entry);
      if (extractor_->LeavesItsFolder(target)) return AR_LINK_OUTSIDE;
      const std::string placedTarget = SanitizeEntryPath(target, false);
      if (extracted_.count(placedTarget) == 0) {
        // Refused for what the archive made it, not as a file missing.
        if (folders_.count(placedTarget) != 0) return AR_HARDLINK_TO_FOLDER;
        if (LeadsThroughLinkOfRun(placedTarget)) return AR_LINK_OUTSIDE;
        if (!extractor_->LinkStandsAt(target)) return AR_FILE_NOT_FOUND;
      }
      return Remember(name, extractor_->MakeHardlink(name, target));
    }
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR: {
        const int rc = extractor_->MakeFolder(name, mtime, mode);
        if (rc == AR_OK) folders_.insert(SanitizeEntryPath(name, false));
        return rc;
      }
      case AE_IFLNK: {
        const int rc = Remember(name, extractor_->MakeSymlink(name, reader_.WholeSymlinkTarget(entry), mtime));
        if (rc == AR_OK) NoteLinkOfRun(SanitizeEntryPath(name, false));
        return rc;
      }
      case AE_IFREG:
        break;
      case AE_IFIFO:
        return extractor_->MakeFifo(name, mtime, mode);
      default:
        return AR_DEVICE_NOT_MADE;  // told with its name; the rest goes on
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
    if (rc == AR_OK) extracted_.insert(SanitizeEntryPath(name, false));
    return rc;
  }

  // The symlinks of this run are kept by a hash of their place, so a path is
  // checked for one on its way in a single pass however deep it is.
  static constexpr uint64_t kPlaceHashBasis = 14695981039346656037ull;
  static uint64_t PlaceHashStep(uint64_t hash, char c) {
    return (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  }
  void NoteLinkOfRun(const std::string& placed) {
    uint64_t hash = kPlaceHashBasis;
    for (const char c : placed) hash = PlaceHashStep(hash, c);
    linksOfRun_[hash].push_back(placed);
  }
  // Whether a leading part of the path is a symlink this run made.
  bool LeadsThroughLinkOfRun(const std::string& placed) const {
    if (linksOfRun_.empty()) return false;
    uint64_t hash = kPlaceHashBasis;
    for (size_t i = 0; i < placed.size(); hash = PlaceHashStep(hash, placed[i]), ++i) {
      if (placed[i] != '/') continue;
      const auto found = linksOfRun_.find(hash);
      if (found == linksOfRun_.end()) continue;
      for (const std::string& link : found->second)
        if (link.size() == i && placed.compare(0, i, link) == 0) return true;
    }
    return false;
  }

  TarReader& reader_;
  SafeExtractor* extractor_;
  EntryResults& results_;
  std::unordered_set<std::string> extracted_;
  std::unordered_set<std::string> folders_;  // folder entries this run made
  std::unordered_map<uint64_t, std::vector<std::string>> linksOfRun_;
  // True to go on. On the calling thread the host is asked too; a worker
  // only sees what it answered.
  bool KeepGoing() {
    if (std::this_thread::get_id() == owner_ && !stopped_ && keepGoing_ && !keepGoing_()) stopped_ = true;
    return !stopped_;
  }

  static constexpr auto kLookInterval = std::chrono::milliseconds(50);
  std::function<bool()> keepGoing_;
  const Job* watched_ = nullptr;  // the big run being waited for, on the calling thread
  std::string watchedName_;
  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<bool> stopped_{false};
  bool ended_ = false;
  bool readFailed_ = false;  // the entry being settled failed reading the archive
  std::deque<Pending> pending_;
  std::shared_ptr<Job> open_;  // the run being gathered, not yet handed on
  size_t running_ = 0;         // jobs handed on and not yet waited for
  PlacesInFlight places_;
  RunBuffers buffers_;
  WorkerThreads workers_;
};

}  // namespace

int TarInformation(ExtractCommand& command) {
  TarReader reader;
  int rc = reader.Open(command.archivePath, TarReader::Reading::Listing);
  if (rc != AR_OK) return rc;
  bool wanted = command.tarEntries != nullptr || command.tarEntry != nullptr;
  int64_t count = 0;
  TarInfo info;
  // Entries written together share a time: its text is made once.
  int64_t datedTime = 0;
  bool dated = false;
  TarListedEntry entry;
  while ((rc = reader.NextListed(&entry)) == AR_OK) {
    ++count;
    if (!wanted) continue;
    if (command.tarEntries != nullptr && command.tarEntries->size() >= command.tarEntriesAtMost) {
      std::vector<TarInfo>().swap(*command.tarEntries);
      wanted = false;
      continue;
    }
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
    // Tar separates folders with "/" alone: a "\\" is a character of the name.
    extractor->KeepBackslashInNames();
    if ((rc = extractor->Open()) != AR_OK) return rc;
  }
  const EntryFilter filter(command.fileSpec, command.selection, command.recurse);
  EntryResults results(KitRun::FailureReporter());
  std::string current;
  // The item and the total follow the bytes of a big file as they are copied.
  TarExtraction extraction(reader, extractor.get(), results, [&] {
    const std::string& watched = extraction.WatchedName();
    if (run.Item(watched.empty() ? current : ShownEntryName(watched), std::max(extraction.WatchedPercent(), 0)) != AR_OK)
      return false;
    return run.Overall(command.archivePath, Percent(extraction.DoneUpTo(), reader.fileSize())) == AR_OK;
  });
  int64_t entries = 0, matched = 0;
  archive_entry* entry = nullptr;
  while ((rc = reader.Next(&entry)) == AR_OK) {
    ++entries;
    const std::string name = reader.WholeName(entry);
    const std::string shown = ShownEntryName(name);
    if (!filter.Matches(shown, TarReader::IsFolder(entry))) continue;
    ++matched;
    if ((rc = run.Item(shown, 0)) != AR_OK) return rc;
    current = shown;
    // A big file handed on is written meanwhile: it is told as it is copied,
    // from its start. (Said the same way whatever the machine's pace.)
    uint64_t dataAt = 0, dataSize = 0;
    const bool big = extraction.HandsOn(entry, &dataAt, &dataSize) && dataSize >= TarExtraction::kBigRun;
    if (!extraction.Entry(entry, name)) return extraction.stopped() ? AR_CANCELLED : results.result();
    if ((rc = run.Item(shown, big ? 0 : 100)) != AR_OK) return rc;
    if ((rc = run.Overall(command.archivePath, Percent(big ? dataAt : reader.position(), reader.fileSize()))) !=
        AR_OK)
      return rc;
  }
  extraction.Finish();
  if (extraction.stopped()) return AR_CANCELLED;
  if (extraction.ended()) return results.result();
  // Links last, once everything they may lead to stands.
  if (extractor != nullptr)
    extractor->MakeDelayedLinks([&results](const std::string& name, int code) {
      results.Note(ShownEntryName(name), code);
    });
  if (rc != TarReader::kEnd) return WorseResult(results.result(), rc);
  command.returnedCount = matched;
  // Headers passed over hide entries: the run goes on, and then reports it.
  if (reader.damaged()) results.NoteArchive(AR_BAD_STRUCTURE);
  if (matched == 0 && entries > 0) return reader.damaged() ? AR_BAD_STRUCTURE : AR_NOTHING_TO_DO;
  rc = run.Overall(command.archivePath, 100);
  return rc != AR_OK ? rc : results.result();
}

}  // namespace gtkit
