/*
 * Implements the ARJ format handler on top of ArjArchive. Each operation opens the archive itself,
 * walks the entries the header walk found, and tells the host about each entry through the
 * callback. List and Info only read header fields. Test unpacks entries on worker threads but
 * reports them in entry order. Extract writes the selected entries one after another through
 * SafeExtractor. A failed header walk is noted only after the entries read before it, so those
 * entries are still listed, tested or extracted. EntryResults gathers the outcome of each entry
 * into the single code that is returned.
 */
#include "ArjReader.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <future>
#include <optional>

#include "ArjArchive.h"
#include "DosTime.h"
#include "EntryDateText.h"
#include "EntryResults.h"
#include "EntrySelection.h"
#include "NumberTexts.h"
#include "ResultCodes.h"
#include "SafeExtract.h"
#include "WorkerThreads.h"

namespace {

// The buffer holds 255 characters and snprintf cuts off anything longer, so this is used only for
// short fixed-shape texts; entry names go through WithName instead.
std::string Format(const char* format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// "Found Item '%s'..." and its kin, for names of any length.
std::string WithName(const char* before, const std::string& name) {
  return std::string(before) + "'" + name + "'...";
}

// A count of zero is treated as one so that an empty list cannot divide by zero; for example, 3
// done of 8 gives 37.
int Percent(size_t done, size_t count) {
  return static_cast<int>(100 * done / (count == 0 ? 1 : count));
}

// The share of the entries' bytes done once entry `last` is, so one big entry
// among small ones weighs what it costs.
class BytePercent {
 public:
  // Keeps a reference to the entry vector, so the vector must outlive this object. After must be
  // called once for each entry, in order, including skipped entries, or the total never reaches
  // 100.
  explicit BytePercent(const std::vector<ArjEntry>& entries) : entries_(entries) {
    for (const ArjEntry& e : entries) total_ += e.originalSize;
  }
  int After(size_t last) {
    done_ += entries_[last].originalSize;
    // For sizes 100 and 900, After(0) gives 10 and After(1) gives 100. When every entry is empty,
    // the entry count is used instead, so After(1) of four empty entries gives 50.
    return total_ == 0 ? Percent(last + 1, entries_.size()) : static_cast<int>(100 * done_ / total_);
  }

 private:
  const std::vector<ArjEntry>& entries_;
  uint64_t total_ = 0, done_ = 0;
};

// A non-zero result means the host wants the operation stopped.
int Report(EngineHostCallback callback, int code, const std::string& text, int percent,
           int totalPercent) {
  // With no callback, nothing is reported and nothing can stop the run. The two texts and the
  // reply filled in by the host are thrown away; only the returned value counts.
  if (callback == nullptr) return 0;
  std::string a, b;
  int reply = 0;
  return callback(code, text.c_str(), percent, nullptr, nullptr, 0, totalPercent, &a, &b, &reply);
}

// Archives made on Unix hosts keep seconds since 1970; the others a DOS stamp.
bool HasUnixTimeStamp(const ArjEntry& e) {
  return e.hostOs == kArjHostUnix || e.hostOs == kArjHostNext;
}

std::string DateText(const ArjEntry& e) {
  const uint32_t stamp = e.timeStamp;
  if (HasUnixTimeStamp(e)) return EntryDateTextFromTime(stamp);
  // The high 16 bits hold the DOS date and the low 16 bits hold the time.
  return EntryDateTextFromDos(static_cast<uint16_t>(stamp >> 16), static_cast<uint16_t>(stamp & 0xFFFF));
}

// The entry's modification time as seconds since 1970, for the extracted file.
int64_t ModifiedTime(const ArjEntry& e) {
  const uint32_t stamp = e.timeStamp;
  if (HasUnixTimeStamp(e)) return stamp;
  // For non-Unix hosts the whole 32-bit DOS stamp is converted.
  return DosStampToUnixTime(stamp);
}

std::string AttributeText(const ArjEntry& e) {
  std::string mode;
  // DOS attribute letters are built only for MS-DOS hosts. Other hosts leave the mode empty, and
  // %4s pads it to four blanks. For example, fileMode 0x21 gives "A--R", and without the read-only
  // bit the last letter stays W.
  if (e.hostOs == kArjHostMsDos) {
    mode = "---W";
    if (e.fileMode & 0x20) mode[0] = 'A';
    if (e.fileMode & 0x04) mode[1] = 'S';
    if (e.fileMode & 0x02) mode[2] = 'H';
    if (e.fileMode & 0x01) mode[3] = 'R';
  }
  // Types past the volume label (chapters, Unix special files) show as "?".
  const char typeLetter = e.fileType <= ARJ_TYPE_VOLUME_LABEL ? "BT?DV"[e.fileType] : '?';
  // Builds eleven characters: four for the mode, '*' for backup, the type letter, '+' when
  // namePosition shows a path part, the method digit, then G, V and X for the garbled, volume and
  // extended-file flags.
  return Format("%4s%c%c%c%u%c%c%c", mode.c_str(), (e.flags & ARJ_FLAG_BACKUP) ? '*' : ' ',
                typeLetter, e.namePosition > 0 ? '+' : ' ', static_cast<unsigned>(e.method),
                (e.flags & ARJ_FLAG_GARBLED) ? 'G' : ' ', (e.flags & ARJ_FLAG_VOLUME) ? 'V' : ' ',
                (e.flags & ARJ_FLAG_EXTFILE) ? 'X' : ' ');
}

const char* MethodText(uint8_t method) {
  static const char* const kNames[] = {"Stored[m0]", "Best[m1]", "Normal[m2]", "Fast[m3]",
                                       "Fastest[m4]"};
  // Methods above 4 give empty text rather than reading past the table.
  return method <= 4 ? kNames[method] : "";
}

// Order matters here. The entry is checked first, folders are created without any data, entries
// with no data write nothing, and the file is committed only after Unpack succeeded.
int ExtractEntry(const ArjArchive& archive, const ArjEntry& entry, SafeExtractor& extractor) {
  int rc = CheckArjEntry(entry);
  if (rc != AR_OK) return rc;
  if (entry.fileType == ARJ_TYPE_DIRECTORY) return extractor.MakeFolder(entry.name);
  if (!ArjEntryHasData(entry)) return AR_OK;  // labels name nothing on disk

  ExtractedFile file;
  rc = extractor.BeginFile(entry.name, file, entry.originalSize);
  if (rc != AR_OK) return rc;
  // Each decoded span goes straight into the file, and Write's result is what the callback hands
  // back to Unpack.
  rc = archive.Unpack(entry, [&file](std::span<const uint8_t> bytes) {
    return file.Write(bytes.data(), bytes.size());
  });
  // A damaged entry never replaces what the target held.
  if (rc != AR_OK) return rc;
  // Unix hosts store permission bits; set-uid and the like never survive Commit.
  std::optional<mode_t> mode;
  // Entries from other hosts pass no mode to Commit.
  if (HasUnixTimeStamp(entry)) mode = static_cast<mode_t>(entry.fileMode & 0777);
  return file.Commit(ModifiedTime(entry), mode);
}

}  // namespace

// The ratio comes back in tenths of a percent and is split around the point; for example, packed 4
// of 8 gives 500, shown as "50.0%".
ArchiveItem CArjReader::MakeItem(const ArjEntry& e) const {
  ArchiveItem item;
  item.name = e.name;
  item.originalSize = e.originalSize;
  item.packedSize = e.packedSize;
  item.isFolder = e.fileType == ARJ_TYPE_DIRECTORY;
  item.date = DateText(e);
  const int64_t ratio = number_text::ComputeRatioPerMille(e.packedSize, e.originalSize);
  item.ratio = Format("%" PRId64 ".%" PRId64 "%%", ratio / 10, ratio % 10);
  item.attributes = AttributeText(e);
  // Eight uppercase hex digits after "0x".
  item.crc = Format("0x%08X", e.crc);
  item.method = MethodText(e.method);
  return item;
}

// Success depends only on Open. The header walk's result is not checked, so an archive with a
// damaged tail is still identified, with the count of entries read before the damage.
bool CArjReader::Identify(const std::string& path, unsigned* entryCount) {
  ArjArchive archive;
  if (archive.Open(path) != AR_OK) return false;
  if (entryCount != nullptr) *entryCount = static_cast<unsigned>(archive.entries().size());
  return true;
}

// Items are appended after reporting each entry. A stop from the host therefore returns
// AR_CANCELLED with only the earlier entries added; a stop at the first message adds none.
int CArjReader::List(const std::string& path, std::vector<ArchiveItem>& items,
                     EngineHostCallback callback) {
  ArjArchive archive;
  if (const int rc = archive.Open(path); rc != AR_OK) return rc;
  const auto& entries = archive.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (Report(callback, EHC_FOUND_ITEM, WithName("Found Item ", entries[i].name),
               Percent(i + 1, entries.size()), 0) != 0)
      return AR_CANCELLED;
    items.push_back(MakeItem(entries[i]));
  }
  // A walk error wins over success, even though the entries found before it have been listed.
  if (archive.walkResult() != AR_OK) return archive.walkResult();
  // A clean walk that found no entries is not accepted as an archive.
  return entries.empty() ? AR_UNEXPECTED : AR_OK;
}

int CArjReader::Test(const std::string& path, EngineHostCallback callback) {
  ArjArchive archive;
  if (const int rc = archive.Open(path); rc != AR_OK) return rc;
  const auto& entries = archive.entries();
  // An empty archive with a damaged walk falls through, so the walk error is what gets reported.
  if (entries.empty() && archive.walkResult() == AR_OK) return AR_UNSUPPORTED;
  // Entries are independent: workers unpack them while this thread tells the host
  // of each one in entry order. A stop makes the unpacking still in flight give up.
  std::atomic<bool> stopped = false;
  // The futures are kept in submission order, so the front is always the next entry to report.
  // stopped, pending and archive are declared before workers, so they are destroyed after it.
  std::deque<std::future<int>> pending;
  WorkerThreads workers;
  EntryResults results(callback);
  size_t told = 0;
  BytePercent percent(entries);
  // Non-zero when the run ends here.
  auto tellFirst = [&] {
    // Blocks until the oldest entry in flight finishes, even if later ones are already done.
    const int rc = pending.front().get();
    pending.pop_front();
    const ArjEntry& entry = entries[told];
    if (!results.Note(entry.name, rc)) return 1;
    return Report(callback, EHC_ITEM_DONE, WithName("Testing ", entry.name), percent.After(told++), 0);
  };
  // Alternates between submitting and reporting until everything is submitted and reported. For
  // example, with a window of 4, entries 0 to 3 are submitted, then entry 0 is reported, then
  // entry 4 is submitted, and so on.
  for (size_t i = 0; i < entries.size() || !pending.empty();) {
    if (i < entries.size() && pending.size() < workers.window()) {
      // The init-capture binds the entry and advances i in one step; entries stays in place inside
      // archive while the tasks run.
      pending.push_back(workers.Submit([&archive, &entry = entries[i++], &stopped] {
        // The bytes are thrown away; only Unpack's own result counts. Once stopped is set, the
        // next span returns AR_CANCELLED so that work still in flight ends early. Relaxed order is
        // enough because nothing else is published through the flag.
        return archive.Unpack(entry, [&stopped](std::span<const uint8_t>) {
          return stopped.load(std::memory_order_relaxed) ? AR_CANCELLED : AR_OK;
        });
      }));
      continue;
    }
    if (tellFirst() != 0) {
      stopped = true;
      // If the results already ended the run, their code is returned; otherwise the stop came from
      // the host.
      return results.ended() ? results.result() : AR_CANCELLED;
    }
  }
  // The walk's result is noted only after every entry it found has been reported.
  results.NoteArchive(archive.walkResult());
  return results.result();
}

// Entries are extracted one at a time, in archive order. SafeExtractor is opened before any entry
// is looked at, so a destination that cannot be used fails the whole run.
int CArjReader::Extract(const ExtractRequest& request) {
  ArjArchive archive;
  if (const int rc = archive.Open(request.archivePath); rc != AR_OK) return rc;
  SafeExtractor extractor(request.destination, request.overwriteMode, request.callback,
                          request.useFolderNames);
  if (const int rc = extractor.Open(); rc != AR_OK) return rc;

  const EntrySelection selection(request.selection);
  const auto& entries = archive.entries();
  EntryResults results(request.callback);
  bool anySelected = false;
  BytePercent percent(entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!selection.Contains(entries[i].name)) {
      // Unselected entries still advance the byte share, so totalPercent reaches 100 even when
      // only part of the archive is selected.
      percent.After(i);
      continue;
    }
    anySelected = true;
    if (!results.Note(entries[i].name, ExtractEntry(archive, entries[i], extractor)))
      return results.result();
    // The report comes after the entry has been written, so a stop at the first message still
    // leaves that one file on disk.
    if (Report(request.callback, EHC_NOTICE, WithName("Extracting ", entries[i].name), 0, percent.After(i)) != 0)
      return AR_CANCELLED;
  }
  results.NoteArchive(archive.walkResult());
  // Nothing selected gives AR_NOTHING_TO_DO only when all else went well. A walk error still wins,
  // so a selection that matches nothing in a damaged archive returns the walk error.
  return anySelected || results.result() != AR_OK ? results.result() : AR_NOTHING_TO_DO;
}

int CArjReader::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  ArjArchive archive;
  if (const int rc = archive.Open(path); rc != AR_OK) return rc;
  // Both versions are fixed values, whatever the archive holds.
  info.madeByVersion = 21;
  info.neededVersion = 21;
  comment = archive.mainHeader().comment;
  for (const ArjEntry& e : archive.entries()) {
    if (e.fileType == ARJ_TYPE_DIRECTORY) ++info.folders;
    else ++info.files;
    info.originalTotal += e.originalSize;
    info.packedTotal += e.packedSize;
    if (e.flags & ARJ_FLAG_GARBLED) ++info.encrypted;
    // The main header's comment comes first. Otherwise the first entry with a non-empty comment
    // supplies it.
    if (comment.empty()) comment = e.comment;
  }
  // The totals cover the entries read before any walk error; that error is returned with them.
  return archive.walkResult();
}
