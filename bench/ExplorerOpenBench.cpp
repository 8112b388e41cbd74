// Time and memory from the start of the explorer's window to a filled entry list.
//   explorer-open-bench ARCHIVE              through the explorer's own back ends
//   explorer-open-bench --synthetic N        N entries from a stand-in back end
// A last "--hold SECONDS" keeps the window open afterwards, to look at it; with
// BRONTAL_BENCH_SCREENSHOT=FILE.png the screen is saved when the hold ends.
// Prints one line: entries, seconds to the filled list, resident memory;
// with BRONTAL_BENCH_LAUNCHED also the seconds from the launch (see SecondsSinceLaunch).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "BrontalExplorerListView.h"
#include "EarlyListing.h"
#include "EngineLoader.h"
#include "ExplorerStrings.h"
#include "FormatHandler.h"
#include "Accelerators.h"
#include "MainFrame.h"
#include "MainFrameCommands.h"
#include "ResultCodes.h"
#include "ShellTypeCache.h"
#include "ToolkitEnvironment.h"
#include "ZipFormatHandler.h"

namespace {

const auto kProcessStart = std::chrono::steady_clock::now();

double SecondsSinceStart() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

// Seconds since the launcher's clock read BRONTAL_BENCH_LAUNCHED (seconds since
// the epoch, as bash's EPOCHREALTIME, with "." or ","), just before it started
// this program: the libraries' loading, before any code of ours runs, counts
// too. Negative without it.
double SecondsSinceLaunch() {
  const char* launched = std::getenv("BRONTAL_BENCH_LAUNCHED");
  if (launched == nullptr || *launched == '\0') return -1;
  char* end = nullptr;
  double at = static_cast<double>(std::strtoll(launched, &end, 10));
  if (*end == '.' || *end == ',') {
    double scale = 0.1;
    for (const char* digit = end + 1; *digit >= '0' && *digit <= '9'; ++digit, scale /= 10)
      at += (*digit - '0') * scale;
  }
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - at;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A zip back end that lists `count` made-up entries in three folder levels;
// it does nothing else.
class SyntheticZipHandler : public IFormatHandler {
 public:
  explicit SyntheticZipHandler(unsigned count) : count_(count) {}

  FormatCapabilities Capabilities() const override { return ArchiveCapabilitiesOf(ARCHIVE_ZIP); }
  bool Identify(const std::string&, unsigned* count) override {
    *count = count_;
    return true;
  }
  int List(const std::string&, std::vector<ArchiveItem>& items, EngineHostCallback callback) override {
    char name[64];
    int reply = 0;
    for (unsigned i = 0; i < count_; ++i) {
      std::snprintf(name, sizeof name, "dir%03u/sub%02u/file%06u.txt", i / 1000, i / 100 % 10, i);
      ArchiveItem item;
      item.name = name;
      item.crc = "0x1234ABCD";
      item.method = "Deflated";
      item.ratio = "42.0%";
      item.attributes = "-rw-r--r--";
      item.date = "2026-12-12 10:00:00";
      item.originalSize = 1000 + i;
      item.packedSize = 580 + i / 2;
      item.index = static_cast<int32_t>(i);
      items.push_back(std::move(item));
      if (callback(EHC_FOUND_ITEM, name, static_cast<int>(100ull * i / count_), nullptr, nullptr, 0,
                   0, nullptr, nullptr, &reply) != 0)
        return static_cast<int>(AR_CANCELLED);
    }
    return 0;
  }
  int Test(const std::string&, EngineHostCallback) override { return AR_UNSUPPORTED; }
  int Extract(const ExtractRequest&) override { return AR_UNSUPPORTED; }
  int Info(const std::string&, ArchiveTotals&, std::string&) override { return AR_UNSUPPORTED; }

 private:
  unsigned count_;
};

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    const EntryIconPreparation icons = StartPreparingEntryIcons();
    RegisterProgramStringTable(&kExplorerStringTable);
    wxInitAllImageHandlers();
    if (argc < 2) {
      std::fprintf(stderr, "usage: explorer-open-bench ARCHIVE | --synthetic N\n");
      return false;
    }
    const std::string first = argv[1].utf8_string();
    synthetic_ = first == "--synthetic" && argc > 2 ? std::stoul(argv[2].utf8_string()) : 0;
    path_ = synthetic_ > 0 ? "synthetic.zip" : early_listing::CommandLinePath(first);
    if (argc > 2 && argv[argc - 2] == "--hold") holdSeconds_ = std::stoi(argv[argc - 1].utf8_string());
    if (synthetic_ == 0) engine_.Load(EngineLoader::DefaultLibraryPath());
    frame_ = new CMainFrame();
    if (synthetic_ > 0)
      frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
          std::make_shared<SyntheticZipHandler>(synthetic_), &CBrontalExplorerListView::ExplorerHostCallback, nullptr));
    else
      frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
          MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine_.engine()));
    frame_->Show();
    CallAfter([this] { Run(); });
    return true;
  }

  void Run() {
    // Start-up ends here: the window is shown and the first events are handled.
    const double windowSeconds = SecondsSinceStart();
    const long before = ResidentKiB();
    const int rc = frame_->OpenArchive(path_, "");
    wxTheApp->Yield(true);  // the filled list is painted
    const double seconds = SecondsSinceStart();
    const double sinceLaunch = SecondsSinceLaunch();
    const long after = ResidentKiB();
    const size_t entries = frame_->GetListView()->listing().EntryCount();
    // The archive is read while the window is built: the growth from here is
    // only the window's part; the bench script compares whole runs for the entries' cost.
    std::printf("explorer  entries %zu  rc %d  start-to-filled-list %.3f s  (window shown %.3f s)  "
                "rss %ld KiB  growth after the window %ld KiB",
                entries, rc, seconds, windowSeconds, after, after - before);
    if (sinceLaunch >= 0) std::printf("  launch-to-filled-list %.3f s", sinceLaunch);
    std::printf("\n");
    // Then the flat view, as View > Flat View shows it: every file in one sorted list.
    const auto flatStart = std::chrono::steady_clock::now();
    wxCommandEvent flat(wxEVT_MENU, WindowCommandId(ID_FLAT_VIEW));
    frame_->ProcessWindowEvent(flat);
    wxTheApp->Yield(true);
    const double flatSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - flatStart).count();
    const long flatAfter = ResidentKiB();
    std::printf("flat view  rows %zu  shown in %.3f s  growth %ld KiB  %.0f bytes/entry\n",
                frame_->GetListView()->listing().RowCount(), flatSeconds, flatAfter - after,
                entries ? (flatAfter - after) * 1024.0 / static_cast<double>(entries) : 0.0);
    std::fflush(stdout);
    if (holdSeconds_ > 0) {
      holdTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
      holdTimer_.StartOnce(holdSeconds_ * 1000);
      return;
    }
    Finish();
  }

  void Finish() {
    if (const char* shot = std::getenv("BRONTAL_BENCH_SCREENSHOT")) {
      wxScreenDC screen;
      const wxSize size = screen.GetSize();
      wxBitmap bitmap(size);
      wxMemoryDC memory(bitmap);
      memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
      memory.SelectObject(wxNullBitmap);
      bitmap.SaveFile(shot, wxBITMAP_TYPE_PNG);
    }
    frame_->Destroy();
    ExitMainLoop();
  }

 private:
  CMainFrame* frame_ = nullptr;
  EngineLoader engine_;
  std::string path_;
  unsigned long synthetic_ = 0;
  int holdSeconds_ = 0;
  wxTimer holdTimer_;
};

}  // namespace

// Started as the explorer starts.
int main(int argc, char** argv) {
  PrepareToolkitEnvironment();
  if (argc < 2 || std::strcmp(argv[1], "--synthetic") != 0) {
    EngineLoader::StartLoading(EngineLoader::DefaultLibraryPath());
    // BRONTAL_BENCH_LATE_LISTING=1: the archive is read once the window is up, for comparison.
    if (std::getenv("BRONTAL_BENCH_LATE_LISTING") == nullptr)
      early_listing::StartFromCommandLine(argc, argv);
  }
  wxApp::SetInstance(new BenchApp());
  const int rc = wxEntry(argc, argv);
  early_listing::Drop();
  return rc;
}
