#include "LhaAdapter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <sstream>

#include "ArchiveWriteLock.h"
#include "ChangeWhileRead.h"
#include "EntryDateText.h"
#include "EntryResults.h"
#include "EntrySelection.h"
#include "LhaHandler.h"
#include "NumberTexts.h"
#include "PathTexts.h"
#include "ResultCodes.h"
#include "SafeExtract.h"
#include "Wildcard.h"
#include "WorkerThreads.h"

namespace {

constexpr const char* kLibraryFileName = "libUnLha32Dll.so";
constexpr uint64_t kMaxLinkTarget = 4096;

int Percent(size_t done, unsigned count) {
  return static_cast<int>(100 * done / (count == 0 ? 1 : count));
}

// Stops the operation when the host returns non-zero.
bool Report(EngineHostCallback callback, int code, const std::string& text, int percent,
            const std::string& name = {}) {
  if (callback == nullptr) return false;
  std::string a = name;
  std::string b;
  int reply = 0;
  return callback(code, text.c_str(), percent, nullptr, nullptr, 0, 0, &a, &b, &reply) != 0;
}

// Packed against original size, as every other kind shows it.
std::string RatioText(uint64_t packed, uint64_t original) {
  const int64_t r = std::min<int64_t>(
      number_text::ComputeRatioPerMille(static_cast<int64_t>(packed), static_cast<int64_t>(original)), 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d%%", static_cast<int>(r / 10), static_cast<int>(r % 10));
  return text;
}

// A selected name's last part (wildcards allowed) matches the entry's, and the
// folder before it is the entry's own or, with recurse, one above it. Names are
// as listed: "/" alone separates.
bool MatchesSelectedName(std::string_view entryName, std::string_view item, bool recurse) {
  std::string name = NormalizeEntryName(entryName);
  while (!name.empty() && name.back() == '/') name.pop_back();
  const std::string wanted = NormalizeEntryName(item);
  const size_t nameCut = name.rfind('/') + 1;  // 0 without a folder
  const size_t wantedCut = wanted.rfind('/') + 1;
  const std::string_view folder = std::string_view(name).substr(0, nameCut);
  const std::string_view wantedFolder = std::string_view(wanted).substr(0, wantedCut);
  if (folder != wantedFolder && !(recurse && folder.starts_with(wantedFolder))) return false;
  return WildcardMatch(std::string_view(name).substr(nameCut), std::string_view(wanted).substr(wantedCut), false);
}

bool IsFolderSelection(const std::string& path, std::string* folder) {
  for (const char* suffix : {"\\*.*", "/*.*"}) {
    const size_t n = std::char_traits<char>::length(suffix);
    if (path.size() > n && path.compare(path.size() - n, n, suffix) == 0) {
      *folder = path.substr(0, path.size() - n);
      return true;
    }
  }
  return false;
}

// The library rewrites the archive; this lock keeps the suite's other writers
// out from its reading the old archive to its rename.
// A source the library found missing: "PATH: " and the system's text for it.
bool NamesMissingSource(const std::string& line) {
  const std::string why = std::string(": ") + std::strerror(ENOENT);
  return line.size() > why.size() && line.compare(line.size() - why.size(), why.size(), why) == 0;
}

int LockArchive(ArchiveWriteLock& lock, const std::string& archive, EngineHostCallback callback) {
  const int rc = lock.Acquire(
      archive, [callback] { return !Report(callback, EHC_ITEM_STATUS, kArchiveLockWaitingText, 0); });
  return rc == AR_APP_CANCELLED ? AR_CANCELLED : rc;
}

}  // namespace

int LhaResultToArchiveResult(int libraryResult) {
  if (UNLHA_IS_SYSTEM_ERROR(libraryResult)) return libraryResult & 0xFF;
  switch (libraryResult) {
    case UNLHA_OK: return AR_OK;
    case UNLHA_ERROR_CRC: return AR_BAD_CRC;
    case UNLHA_ERROR_UNKNOWN_METHOD: return AR_UNKNOWN_METHOD;
    case UNLHA_ERROR_DAMAGED:
    case UNLHA_ERROR_NOT_ARCHIVE: return AR_BAD_STRUCTURE;
    case UNLHA_ERROR_TRUNCATED: return AR_UNEXPECTED_EOF;
    case UNLHA_ERROR_DATA: return AR_BAD_CRC;
    case UNLHA_ERROR_OPEN: return AR_CANNOT_OPEN_ARCHIVE;
    case UNLHA_ERROR_WRITE: return AR_CANNOT_CREATE_OUTPUT;
    case UNLHA_ERROR_DISK_FULL: return AR_DISK_FULL;
    case UNLHA_ERROR_SYNTAX: return AR_SYNTAX;
    case UNLHA_ERROR_NO_MATCH: return AR_NOTHING_TO_DO;
    case UNLHA_ERROR_BUFFER: return AR_BUFFER_OVERRUN;
    case UNLHA_ERROR_SOURCE: return AR_FILE_NOT_FOUND;
    case UNLHA_ERROR_CHANGED: return AR_ARCHIVE_CHANGED;
    case UNLHA_ERROR_LEFT_OUT: return AR_NOT_STORABLE;
    case UNLHA_ERROR_SOURCE_CHANGED: return AR_FILE_CHANGED;
    case UNLHA_NAMES_NOT_MATCHED: return AR_OK;  // the names are told as a warning
    case UNLHA_ERROR_STOPPED: return AR_CANCELLED;
    default: return AR_UNEXPECTED;
  }
}

// The library loads on first use: an engine that never meets an LHA archive skips its cost.
CLhaAdapter::CLhaAdapter(std::string libraryPath) : library_(std::move(libraryPath)) {}

bool CLhaAdapter::Identify(const std::string& path, unsigned* entryCount) {
  lastCount_ = 0;
  if (!library_.Load()) return false;
  const int count = library_.getFileCount(path.c_str());
  if (count <= 0) return false;
  lastCount_ = static_cast<unsigned>(count);
  if (entryCount != nullptr) *entryCount = lastCount_;
  return true;
}

std::string CLhaAdapter::FullName(HARC archive, const INDIVIDUALINFO& info) const {
  std::string name = info.szFileName;
  if (library_.getFileName == nullptr || name.size() + 1 < sizeof(info.szFileName)) return name;
  std::string whole(4096, '\0');
  for (;;) {
    const int rc = library_.getFileName(archive, whole.data(), static_cast<int>(whole.size()));
    if (rc == UNLHA_OK) return whole.c_str();
    if (rc != UNLHA_ERROR_BUFFER || whole.size() > (1u << 30)) return name;
    whole.resize(whole.size() * 4);
  }
}

int CLhaAdapter::List(const std::string& path, std::vector<ArchiveItem>& items,
                      EngineHostCallback callback) {
  return ListEntries(path, &items, callback);
}

int CLhaAdapter::ListEntries(const std::string& path, std::vector<ArchiveItem>* items,
                             EngineHostCallback callback) {
  entries_.clear();
  comment_.clear();
  lastPath_ = path;
  lastDamaged_ = false;
  totals_ = ArchiveTotals{};
  totals_.madeByVersion = 255;
  totals_.neededVersion = 255;
  if (!library_.Load()) return AR_UNEXPECTED;
  HARC archive = library_.openArchive(nullptr, path.c_str(), 0x800002);
  if (archive == nullptr) return AR_UNEXPECTED;
  lastCount_ = static_cast<unsigned>(std::max(0, library_.getFileCount(path.c_str())));

  INDIVIDUALINFO info{};
  int rc = library_.findFirst(archive, "", &info);
  int result = AR_OK;
  while (rc == UNLHA_OK) {
    Entry entry;
    entry.libraryName = FullName(archive, info);
    entry.index = info.dwIndex;
    entry.kind = info.dwKind;
    entry.unixMode = info.dwUnixMode;
    entry.modified = info.llModified;
    ArchiveItem& item = entry.item;
    item.name = entry.libraryName;
    // A leading separator is dropped from what is shown; one-character names stay.
    if (item.name.size() > 1 && (item.name[0] == '/' || item.name[0] == '\\')) {
      item.name.erase(0, 1);
      item.strippedFlag = 1;
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X", info.dwCRC);
    item.crc = crc;
    item.method = info.szMode;
    item.ratio = RatioText(info.llCompressedSize, info.llOriginalSize);
    item.attributes = info.szAttribute;
    // Level 2 keeps the time in seconds (UTC); levels 0 and 1 a DOS stamp.
    item.date = info.dwHeaderLevel >= 2 ? EntryDateTextFromTime(info.llModified)
                                        : EntryDateTextFromDos(info.wDate, info.wTime);
    item.isFolder = info.dwKind == UNLHA_KIND_FOLDER ? 1 : 0;
    item.originalSize = info.llOriginalSize;
    item.packedSize = info.llCompressedSize;
    item.index = static_cast<int32_t>(info.dwIndex);

    if (item.isFolder) {
      ++totals_.folders;
    } else {
      ++totals_.files;
    }
    totals_.originalTotal += static_cast<int64_t>(info.llOriginalSize);
    totals_.packedTotal += static_cast<int64_t>(info.llCompressedSize);

    const std::string text = "Found Item '" + entry.libraryName + "'...";
    if (Report(callback, EHC_FOUND_ITEM, text, Percent(entries_.size() + 1, lastCount_), item.name)) {
      result = AR_CANCELLED;
      break;
    }
    if (items != nullptr) items->push_back(item);
    entries_.push_back(std::move(entry));
    rc = library_.findNext(archive, &info);
  }
  library_.closeArchive(archive);
  if (result != AR_OK) return result;
  lastDamaged_ = rc != UNLHA_END_OF_LIST && rc != UNLHA_OK;
  if (entries_.empty()) return AR_UNEXPECTED;
  // Damaged headers were passed over: what could be read is listed, and the damage reported.
  return lastDamaged_ ? AR_BAD_STRUCTURE : AR_OK;
}

int CLhaAdapter::Test(const std::string& path, EngineHostCallback callback) {
  return Walk(path, callback, nullptr);
}

int CLhaAdapter::Extract(const ExtractRequest& request) {
  return Walk(request.archivePath, request.callback, &request);
}

int CLhaAdapter::TakeOut(const std::string& archive, const Entry& entry,
                         const std::function<bool(const void* data, size_t size)>& write) {
  if (library_.extractStreamV == nullptr) return AR_UNEXPECTED;
  const std::string index = "-i" + std::to_string(entry.index);
  const char* argv[] = {"-p2", "-+", "-n1", "-n2", index.c_str(), "--", archive.c_str(),
                        entry.libraryName.c_str()};
  struct Target {
    const std::function<bool(const void*, size_t)>* write;
    static int Proc(const void* data, uint32_t size, void* user) {
      return (*static_cast<Target*>(user)->write)(data, size) ? 0 : 1;
    }
  } target{&write};
  uint64_t written = 0;
  return LhaResultToArchiveResult(library_.extractStreamV(static_cast<int>(std::size(argv)), argv,
                                                          &Target::Proc, &target, nullptr, nullptr,
                                                          &written));
}

int CLhaAdapter::StartEntry(const std::string& archive, const Entry& entry,
                            SafeExtractor* extractor, std::string* reason,
                            std::function<int()>* job, std::function<int()>* commit,
                            const std::atomic<bool>* stopped) {
  auto failed = [&](int rc) {
    if (rc != AR_OK && rc != AR_SKIPPED && rc != AR_CANCELLED) *reason = ExtractionErrorText(rc);
    return rc;
  };
  // A name with nothing usable left is a fault of the archive, not of the destination.
  if (SanitizeEntryPath(entry.libraryName).empty() && entry.kind != UNLHA_KIND_FOLDER)
    return failed(AR_BAD_STRUCTURE);
  if (entry.kind == UNLHA_KIND_FOLDER)
    return failed(extractor != nullptr ? extractor->MakeFolder(entry.libraryName, entry.modified) : AR_OK);
  if (entry.kind == UNLHA_KIND_SYMLINK) {
    std::string target;
    bool tooLong = false;
    int rc = TakeOut(archive, entry, [&](const void* data, size_t size) {
      tooLong = target.size() + size > kMaxLinkTarget;
      if (!tooLong) target.append(static_cast<const char*>(data), size);
      return !tooLong;
    });
    if (tooLong) rc = AR_BAD_STRUCTURE;
    if (rc != AR_OK || extractor == nullptr) return failed(rc);
    if (target.empty()) return failed(AR_BAD_STRUCTURE);
    // Made last, with the other links (Walk).
    return failed(extractor->MakeSymlink(entry.libraryName, target));
  }
  if (extractor == nullptr) {
    *job = [this, &archive, &entry] {
      return TakeOut(archive, entry, [](const void*, size_t) { return true; });
    };
    return AR_OK;
  }

  // The data goes to a private file that replaces the target only once its CRC is sound.
  auto file = std::make_shared<ExtractedFile>();
  const int rc = extractor->BeginFile(entry.libraryName, *file, entry.item.originalSize,
                                      entry.modified, SafeExtractor::Creation::OnFirstUse);
  if (rc != AR_OK) return failed(rc);
  *job = [this, &archive, &entry, file, stopped] {
    int writeError = AR_OK;
    int result = TakeOut(archive, entry, [&](const void* data, size_t size) {
      // Between blocks: a stopped run ends here, and the partial file goes.
      if (stopped != nullptr && stopped->load()) return false;
      writeError = file->Write(data, size);
      return writeError == AR_OK;
    });
    if (writeError != AR_OK) result = writeError;
    return result;
  };
  *commit = [&entry, file] {
    std::optional<mode_t> mode;
    if (entry.unixMode != 0) mode = static_cast<mode_t>(entry.unixMode);
    return file->Commit(entry.modified, mode);
  };
  return AR_OK;
}

int CLhaAdapter::Walk(const std::string& path, EngineHostCallback callback,
                      const ExtractRequest* request) {
  if (!library_.Load()) return AR_UNEXPECTED;
  // The walk uses the last listing of this archive; without one it lists quietly.
  if (path != lastPath_ || entries_.empty()) {
    if (const int rc = ListEntries(path, nullptr, nullptr); rc != AR_OK && rc != AR_BAD_STRUCTURE)
      return rc;
  }

  const EntrySelection selection(request != nullptr ? request->selection
                                                    : std::vector<ArchiveSelectionItem>{});
  auto selected = [&](const Entry& entry) {
    if (request == nullptr || selection.Contains(entry.item.name)) return true;
    for (const ArchiveSelectionItem& s : request->selection)
      if (MatchesSelectedName(entry.item.name, s.path, request->recurse)) return true;
    return false;
  };

  std::unique_ptr<SafeExtractor> extractor;
  if (request != nullptr) {
    extractor = std::make_unique<SafeExtractor>(request->destination, request->overwriteMode,
                                                callback, request->useFolderNames);
    // The reader turned each header's own separators into "/": a "\\" left
    // in a name is one of its characters.
    extractor->KeepBackslashInNames();
    if (const int rc = extractor->Open(); rc != AR_OK) return rc;
  }

  EntryResults results(callback);
  // The status line names the entry and what went wrong with it.
  auto finish = [&](const Entry& entry, int rc, std::string reason) {
    if (results.ended()) return;  // entries after the one that ended the run
    if (reason.empty() && rc != AR_OK && rc != AR_SKIPPED && rc != AR_CANCELLED)
      reason = ExtractionErrorText(rc);
    if (!reason.empty()) Report(callback, EHC_NOTICE, reason + " '" + entry.item.name + "'", 100);
    results.Note(entry.item.name, rc);
  };
  // Files' data is decoded and written on workers; their results are told in entry order.
  struct Pending {
    const Entry* entry;
    std::string target;
    std::future<int> done;
    std::function<int()> commit;
  };
  std::deque<Pending> pending;
  WorkerThreads workers;
  // Set once the host asks to stop (Stop, or a request to end): a job
  // writing a big entry sees it between blocks.
  std::atomic<bool> stopped{false};
  auto retireFirst = [&] {
    Pending first = std::move(pending.front());
    pending.pop_front();
    // The host is asked while a big entry is written, as the window's Stop
    // and a signal must act within a fraction of a second.
    constexpr auto kLookInterval = std::chrono::milliseconds(50);
    while (first.done.wait_for(kLookInterval) != std::future_status::ready)
      if (!stopped && Report(callback, EHC_ITEM_STATUS, first.entry->item.name, 0)) stopped = true;
    int rc = first.done.get();
    // A file decoded after the one that ended the run (a full disk), or once
    // the run was stopped, is thrown away, never put in place: the run stops
    // at the file that failed.
    if (rc == AR_OK && first.commit && !results.ended() && !stopped) rc = first.commit();
    finish(*first.entry, rc, {});
  };
  auto retireAll = [&] {
    while (!pending.empty()) retireFirst();
  };
  auto retireReady = [&] {
    while (!pending.empty() &&
           pending.front().done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      retireFirst();
  };
  // A target still being written, or a folder or file on its way, must be
  // finished before the same place is asked about again.
  auto inFlight = [&](const std::string& target) {
    auto under = [](const std::string& a, const std::string& b) {
      return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/';
    };
    return std::any_of(pending.begin(), pending.end(), [&](const Pending& p) {
      return p.target == target || under(target, p.target) || under(p.target, target);
    });
  };

  bool any = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (!selected(entry)) continue;
    any = true;
    retireReady();
    if (results.ended()) break;
    if (Report(callback, EHC_ITEM_DONE, entry.item.name, Percent(i + 1, lastCount_))) {
      retireAll();
      return AR_CANCELLED;
    }
    std::string target;
    if (entry.kind != UNLHA_KIND_FILE) {
      // Folders get their times once what lies in them is written.
      retireAll();
    } else if (extractor != nullptr) {
      target = extractor->RelativeTarget(entry.libraryName);
      while (inFlight(target)) retireFirst();
    }
    std::string reason;
    std::function<int()> job, commit;
    const int rc = StartEntry(path, entry, extractor.get(), &reason, &job, &commit, &stopped);
    if (rc == AR_CANCELLED || stopped) {
      retireAll();
      return AR_CANCELLED;
    }
    if (job) {
      pending.push_back({&entry, std::move(target), workers.Submit(std::move(job)), std::move(commit)});
      if (pending.size() >= workers.window()) retireFirst();
      continue;
    }
    retireAll();
    finish(entry, rc, std::move(reason));
  }
  retireAll();
  if (results.ended()) return results.result();
  // Links last, once everything they may lead to stands.
  if (extractor != nullptr)
    extractor->MakeDelayedLinks([&](const std::string& name, int code) {
      Report(callback, EHC_NOTICE, std::string(ExtractionErrorText(code)) + " '" + name + "'", 100);
      results.Note(name, code);
    });
  if (request != nullptr && !request->selection.empty() && !any) return AR_NOTHING_TO_DO;
  // A listing cut short by a broken header hides members: the whole archive is not sound.
  if (lastDamaged_ && (request == nullptr || request->selection.empty()))
    results.NoteArchive(AR_BAD_STRUCTURE);
  return results.result();
}

int CLhaAdapter::RunCommand(std::vector<std::string> args, EngineHostCallback callback) {
  if (!library_.Load() || library_.commandV == nullptr) return AR_UNEXPECTED;
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::vector<char> output(64 * 1024);
  // The window hears the bytes written and its Stop ends the writing.
  struct Host {
    EngineHostCallback callback;
    std::string archive;
  } host{callback, {}};
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--") host.archive = args[i + 1];
  const auto told = [](uint64_t written, uint64_t total, void* user) {
    const auto* h = static_cast<const Host*>(user);
    return Report(h->callback, EHC_TOTAL_STATUS, h->archive, total > 0 ? static_cast<int>(written * 100 / total) : 0) ? 1 : 0;
  };
  const int rc = library_.commandProgressV != nullptr
                     ? library_.commandProgressV(static_cast<int>(argv.size()), argv.data(), output.data(),
                                                 static_cast<uint32_t>(output.size()), told, &host)
                     : library_.commandV(static_cast<int>(argv.size()), argv.data(), output.data(),
                                         static_cast<uint32_t>(output.size()));
  const bool named = rc == UNLHA_ERROR_LEFT_OUT || rc == UNLHA_ERROR_SOURCE_CHANGED;
  if (rc == UNLHA_OK || named || rc == UNLHA_NAMES_NOT_MATCHED) lastPath_.clear();  // the archive changed: list it again
  int result = LhaResultToArchiveResult(rc);
  if (rc == UNLHA_NAMES_NOT_MATCHED) {
    // The rest was deleted; the names that matched nothing are told in one warning, as zip tells them.
    std::vector<std::string> unmatched;
    std::istringstream lines(output.data());
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) unmatched.push_back(line);
    ReportItemWarning(callback, NamesNotMatchedWarning(unmatched));
  }
  if (named) {
    // The files left out or stored as they changed, one a line, each told as a
    // failed item; the run ends with the first one's reason.
    std::istringstream lines(output.data());
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      const int code = NamesChangeWhileRead(line) ? AR_FILE_CHANGED
                       : NamesMissingSource(line) ? AR_FILE_NOT_FOUND
                                                  : AR_NOT_STORABLE;
      ReportItemFailed(callback, line, code);
      if (first) result = code;
      first = false;
    }
  }
  return result;
}

int CLhaAdapter::Add(const AddRequest& request) {
  if (request.archivePath.empty() || request.files.empty()) return AR_OK;
  std::vector<std::string> args = {"a", "-r", "-n1", "-n2", "-d1"};
  // Relative paths keep their folders, as a ZIP archive keeps them; the relative
  // names are then the items ("docs/*.*" for a folder), found in the base folder.
  const bool relative =
      request.pathMode == 0 && !request.baseFolder.empty() && !request.relativeFiles.empty() &&
      std::none_of(request.relativeFiles.begin(), request.relativeFiles.end(),
                   [](const std::string& name) { return name.empty() || name[0] == '/'; });
  // Every writer stores the same names for one request: the relative ones, full
  // paths less the leading "/", or file names alone.
  if (request.pathMode == 2) {
    args.push_back("-x0");
  } else {
    args.push_back("-x1");
    if (relative) args.push_back("-w" + request.baseFolder);
  }
  args.push_back("--");
  args.push_back(request.archivePath);
  const std::vector<std::string>& items = relative ? request.relativeFiles : request.files;
  args.insert(args.end(), items.begin(), items.end());
  ArchiveWriteLock lock;
  if (const int rc = LockArchive(lock, request.archivePath, request.callback); rc != AR_OK) return rc;
  return RunCommand(std::move(args), request.callback);
}

int CLhaAdapter::Delete(const DeleteRequest& request) {
  if (request.archivePath.empty()) return AR_OK;
  // Deletion always takes what lies below a selected folder.
  std::vector<std::string> args = {"d", "-+", "-r", "-n1", "-n2", "--", request.archivePath};
  for (const ArchiveSelectionItem& s : request.selection) {
    std::string folder;
    args.push_back(IsFolderSelection(s.path, &folder) ? folder : s.path);
  }
  if (args.size() == 7) return AR_NOTHING_TO_DO;
  const std::vector<std::string> names(args.begin() + 7, args.end());
  ArchiveWriteLock lock;
  if (const int rc = LockArchive(lock, request.archivePath, request.callback); rc != AR_OK) return rc;
  const int rc = RunCommand(std::move(args), request.callback);
  return rc == AR_NOTHING_TO_DO ? ReportNamesNotMatched(request.callback, names) : rc;
}

int CLhaAdapter::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  if (!library_.Load()) return AR_UNEXPECTED;
  if (path != lastPath_) {
    if (const int rc = ListEntries(path, nullptr, nullptr); rc != AR_OK && rc != AR_BAD_STRUCTURE)
      return rc;
  }
  info.madeByVersion = 255;
  info.neededVersion = totals_.neededVersion;
  info.files = totals_.files;
  info.folders = totals_.folders;
  info.originalTotal = totals_.originalTotal;
  info.packedTotal = totals_.packedTotal;
  info.encrypted = 0;
  comment = comment_;
  return AR_OK;
}

std::unique_ptr<IFormatHandler> MakeLhaHandler(const std::string& libraryPath) {
  return std::make_unique<CLhaAdapter>(libraryPath);
}

std::unique_ptr<IFormatHandler> MakeLhaHandler() {
  const auto self = reinterpret_cast<const void*>(
      static_cast<std::unique_ptr<IFormatHandler> (*)()>(&MakeLhaHandler));
  return MakeLhaHandler(path_text::GetFileBesideModule(kLibraryFileName, self));
}
