#include "EarlyListing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "ArchiveKinds.h"
#include "EngineLoader.h"
#include "FileFacts.h"
#include "InPlaceListFile.h"
#include "PathTexts.h"
#include "ZipFormatHandler.h"

namespace early_listing {
namespace {

// How often a window waiting for the listing shows its progress (and so
// handles its events, the Stop button's among them).
constexpr auto kProgressEvery = std::chrono::milliseconds(30);

struct Progress {
  int code = 0;
  std::string text;
  int percent = 0;
  int itemPercent = 0;
  int totalPercent = 0;
};

struct Listing {
  // A listing still running as the process ends is stopped before what it uses goes.
  ~Listing() {
    stop = true;
    if (thread.joinable()) thread.join();
  }

  std::mutex mutex;
  std::condition_variable ended;
  std::thread thread;
  std::string path;
  bool done = false;
  bool needsUser = false;   // a call the window must answer itself came
  bool usedEngine = false;
  std::optional<ListedArchive> result;
  std::atomic<bool> stop{false};
  std::atomic<bool> progressWanted{false};
  bool stoppedByUser = false;
  bool progressFresh = false;
  Progress progress;
};

Listing& Early() {
  static Listing listing;
  return listing;
}

bool IsProgress(int code) {
  return code == EHC_FOUND_ITEM || code == EHC_ITEM_STATUS || code == EHC_TOTAL_STATUS;
}

// The listing's callback on its own thread: progress is kept for the window
// when it asks; anything else is the window's to handle, so the listing stops.
int ReportFromThread(int code, const char* text, int percent, void*, OverwriteQueryInfo*,
                     int itemPercent, int totalPercent, std::string*, std::string*, int* reply) {
  Listing& early = Early();
  if (IsProgress(code)) {
    if (reply != nullptr) *reply = EHR_NONE;
    if (early.progressWanted.exchange(false, std::memory_order_relaxed)) {
      std::lock_guard<std::mutex> lock(early.mutex);
      early.progress = {code, text != nullptr ? text : "", percent, itemPercent, totalPercent};
      early.progressFresh = true;
    }
    return early.stop.load(std::memory_order_relaxed) ? 1 : 0;
  }
  if (reply != nullptr) *reply = EHR_CANCEL;
  std::lock_guard<std::mutex> lock(early.mutex);
  early.needsUser = true;
  return 1;
}

void ListOnThread(const std::string& path, const std::string& engineLibrary) {
  // The listing fills the time the toolkit's start leaves free: where cores are
  // few, the window's own start goes first (the window waits for the listing
  // only once it needs it). Kept for good, as a thread cannot raise it again:
  // on a machine busy with other work the wait is then longer.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  Listing& early = Early();
  EngineLoader engine;
  // A ZIP is read by the zip side alone; any other kind needs the engine.
  const bool zipNamed = ArchiveOperationDispatcher::ZipAdapterKindNamed(path) != nullptr;
  const bool withEngine = !zipNamed && engine.Load(engineLibrary);
  std::optional<ListedArchive> listed;
  if (zipNamed || withEngine) {
    ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), &ReportFromThread, engine.engine());
    listed = ListArchive(dispatcher, path, &ReportFromThread);
  }
  engine.Unload();
  std::lock_guard<std::mutex> lock(early.mutex);
  // Without the engine only the zip side's own listing stands: a ZIP it refused
  // would have gone on to the engine.
  const bool cancelled =
      listed && early.stoppedByUser && (listed->rc == AR_CANCELLED || listed->rc == AR_APP_CANCELLED);
  if (listed && !early.needsUser && (withEngine || listed->rc == AR_OK || cancelled)) {
    early.result = std::move(listed);
    early.usedEngine = withEngine;
  }
  early.done = true;
  early.ended.notify_all();
}

// Ends the thread and forgets everything; the caller holds no lock.
void Forget(Listing& early) {
  if (early.thread.joinable()) early.thread.join();
  std::lock_guard<std::mutex> lock(early.mutex);
  early.path.clear();
  early.done = false;
  early.needsUser = false;
  early.usedEngine = false;
  early.result.reset();
  early.stop = false;
  early.progressWanted = false;
  early.stoppedByUser = false;
  early.progressFresh = false;
  early.progress = {};
}

}  // namespace

std::string CommandLinePath(const std::string& given) {
  if (given.empty()) return given;
  // Taken as it stands: a name may hold quotes or blanks.
  std::error_code error;
  std::string path = given.front() == '/' ? given : std::filesystem::absolute(given, error).string();
  return path.empty() ? given : path;
}

void StartFromCommandLine(int argc, char** argv, const std::string& engineLibrary) {
  // The window takes one archive and ignores a second argument; an argument
  // that looks like an option is the toolkit's to refuse.
  if (argc < 2 || argc > 3) return;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') return;
  const std::string path = CommandLinePath(argv[1]);
  if (path.empty() || inplace_list::IsListFile(path) ||
      file_facts::ClassifyPath(path) != PATH_FILE || !IsSupportedArchiveExtension(path))
    return;
  Listing& early = Early();
  if (early.thread.joinable()) return;
  early.path = path_text::StripQuotes(path);
  if (early.path.empty()) return;
  // The entries' dates are local times: the time zone is read here, before the
  // thread, rather than by its first date.
  tzset();
  // Without a thread to spare (short of memory) the window lists the archive itself.
  try {
    early.thread = std::thread(ListOnThread, early.path, engineLibrary);
  } catch (const std::system_error&) {
  }
}

bool Ready(const std::string& path, bool withEngine) {
  Listing& early = Early();
  std::lock_guard<std::mutex> lock(early.mutex);
  return early.done && early.path == path && early.result && (withEngine || !early.usedEngine);
}

std::optional<ListedArchive> Take(const std::string& path, bool withEngine,
                                  EngineHostCallback callback) {
  Listing& early = Early();
  if (!early.thread.joinable()) return std::nullopt;
  std::unique_lock<std::mutex> lock(early.mutex);
  if (early.path != path) {
    lock.unlock();
    Drop();
    return std::nullopt;
  }
  Progress shown;
  while (!early.done) {
    early.progressWanted = true;
    early.ended.wait_for(lock, kProgressEvery);
    if (early.done || !early.progressFresh) continue;
    shown = early.progress;
    early.progressFresh = false;
    lock.unlock();
    std::string a, b;
    int reply = EHR_NONE;
    const bool stop = callback != nullptr &&
                      callback(shown.code, shown.text.c_str(), shown.percent, nullptr, nullptr,
                               shown.itemPercent, shown.totalPercent, &a, &b, &reply) != 0;
    lock.lock();
    if (stop) {
      early.stoppedByUser = true;
      early.stop = true;
    }
  }
  std::optional<ListedArchive> result;
  if (withEngine || !early.usedEngine) result = std::move(early.result);
  lock.unlock();
  Forget(early);
  return result;
}

void Drop() {
  Listing& early = Early();
  early.stop = true;
  Forget(early);
}

}  // namespace early_listing
