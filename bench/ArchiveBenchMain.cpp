// archive-bench through the operation dispatcher: ZIP and JAR reach the zip
// adapter, every other format the engine library beside this program.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "AddPlan.h"
#include "ArchiveBench.h"
#include "ArchiveOperationDispatcher.h"
#include "EngineLoader.h"
#include "OutOfMemoryExit.h"
#include "ResultCodes.h"
#include "TerminateSignal.h"
#include "ZipFormatHandler.h"

namespace {

namespace fs = std::filesystem;

// The paths named on the command line as an add dialog hands them over, its
// folder the deepest one that holds them all (and the current folder, when a
// path is given relative to it): "../ro/d" is stored as "ro/d/f", and the
// leading "../" dropped is told, as GNU tar tells it; "/abs/fold" as "fold/...".
// A folder stands for what is in it.
AddSelection CommandLineAddSelection(const std::vector<std::string>& paths, bool relativeMode) {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  std::vector<fs::path> full;
  std::optional<fs::path> common;
  bool climbs = false;
  // The deepest folder holding both what is held so far and `folder`.
  const auto hold = [&common](fs::path folder) {
    if (!common) {
      common = folder;
      return;
    }
    while (*common != common->root_path() && folder.lexically_relative(*common).begin()->string() == "..")
      common = common->parent_path();
  };
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const fs::path typed(path);
    fs::path item = (typed.is_absolute() ? typed : here / typed).lexically_normal();
    if (item.has_parent_path() && !item.has_filename()) item = item.parent_path();
    full.push_back(item);
    if (!typed.is_absolute()) {
      climbs = climbs || *typed.lexically_normal().begin() == "..";
      hold(here);
    }
    hold(item == item.root_path() ? item : item.parent_path());
  }
  const fs::path base = common.value_or(here);
  if (relativeMode && base == base.root_path())
    std::fprintf(stderr, "archive-bench: Removing leading '/' from member names\n");
  else if (relativeMode && climbs)
    std::fprintf(stderr, "archive-bench: Removing leading '../' from member names\n");
  AddSelection selection;
  selection.folder = base.string();
  if (selection.folder.back() != '/') selection.folder += '/';
  for (const fs::path& item : full) {
    std::string path = item.string(), relative = item.lexically_relative(base).string();
    if (fs::is_directory(fs::symlink_status(item, ec))) {
      ++selection.folderCount;
      path += "/*.*";
      relative += "/*.*";
    } else {
      ++selection.fileCount;
    }
    selection.files.push_back(std::move(path));
    selection.relativeFiles.push_back(std::move(relative));
  }
  return selection;
}

struct Bench {
  EngineLoader loader;
  bool engineTried = false;
  ArchiveOperationDispatcher dispatcher{MakeZipFormatHandler(), nullptr, nullptr};

  // The engine library is loaded the first time an archive needs it: a ZIP never does.
  void LoadEngine() {
    engineTried = true;
    if (loader.Load(EngineLoader::DefaultLibraryPath())) dispatcher.setEngine(loader.engine());
    else std::fprintf(stderr, "archive-bench: %s\n", loader.error().c_str());
  }

  // Why the last archive named could not be read.
  int unreadable = AR_UNSUPPORTED;
  // Its kind, as found or as its name gives it when it is not one: the texts name it.
  int kind = 0;

  // The archive's type from its content, or for an archive still to be made, its name.
  int TypeOf(const std::string& archive, EngineHostCallback callback) {
    unsigned count = 0;
    int type = 0;
    int rc = dispatcher.IdentifyArchive(archive, &count, &type, callback);
    if (rc != 0 && !engineTried) {
      LoadEngine();
      rc = dispatcher.IdentifyArchive(archive, &count, &type, callback);
    }
    kind = type;
    // What reads it could not be loaded for the system's reason (memory, too
    // many open files): the archive may be sound.
    if (rc != 0 && loader.failureCode() != 0) {
      unreadable = loader.failureCode();
      return 0;
    }
    if (rc == 0) return type;
    std::error_code ec;
    if (std::filesystem::exists(archive, ec)) {
      unreadable = rc > 0 ? rc : AR_UNSUPPORTED;
      return 0;
    }
    const auto ext = std::filesystem::path(archive).extension().string();
    const ArchiveTypeRow* row = FindArchiveTypeByExtension(ext);
    return row ? row->code : 0;
  }

  // Starts one command: the dispatcher hands `callback` to every operation (the
  // bench answers questions itself); the archive's type, 0 when no back end reads it.
  void Reset(EngineHostCallback callback) {
    dispatcher = ArchiveOperationDispatcher(MakeZipFormatHandler(), callback, loader.engine());
    unreadable = AR_UNSUPPORTED;
    kind = 0;
  }

  int Begin(const std::string& archive, EngineHostCallback callback) {
    Reset(callback);
    const int type = TypeOf(archive, callback);
    if (type == 0 && unreadable == AR_UNSUPPORTED)
      std::fprintf(stderr, "archive-bench: %s: not an archive the suite can read\n",
                   archive.c_str());
    return type;
  }
};

std::vector<ArchiveSelectionItem> SelectionOf(const std::vector<std::string>& entries) {
  std::vector<ArchiveSelectionItem> selection(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) selection[i].path = entries[i];
  return selection;
}

BenchBackEnd DispatcherBackEnd(Bench& bench) {
  BenchBackEnd b;
  b.list = [&bench](const std::string& archive, const ArchiveItemSink& sink,
                    EngineHostCallback cb) {
    // As the explorer opens an archive: a ZIP is identified and listed in one
    // reading. Rows are written as they come, so a ZIP whose directory fails part
    // way keeps the rows of its sound entries, as every format does here.
    bench.Reset(cb);
    unsigned count = 0;
    int type = 0;
    const auto readAgain = [&bench] {
      if (!bench.engineTried) bench.LoadEngine();
    };
    int rc = bench.dispatcher.IdentifyAndList(archive, sink, readAgain, &count, &type, cb);
    bench.kind = type;
    if (rc == 0 || type > 0) return rc;
    // Any other kind is the engine's, which lists what it can while identifying it.
    if (!bench.engineTried) {
      bench.LoadEngine();
      rc = bench.dispatcher.IdentifyAndList(archive, sink, readAgain, &count, &type, cb);
      bench.kind = type;
      if (rc == 0 || type > 0) return rc;
    }
    // Not identified: as every other command finds out why.
    type = bench.Begin(archive, cb);
    if (type == 0) return bench.unreadable;
    return bench.dispatcher.ListEntriesTo(archive, sink, &count, &type, cb);
  };
  b.test = [&bench](const std::string& archive, const std::string& password,
                    EngineHostCallback cb) {
    const int type = bench.Begin(archive, cb);
    if (type == 0) return bench.unreadable;
    return bench.dispatcher.TestArchive(type, archive, password);
  };
  b.extract = [&bench](const BenchExtract& r, EngineHostCallback cb) {
    ExtractRequest a;
    a.type = bench.Begin(r.archive, cb);
    if (a.type == 0) return bench.unreadable;
    a.archivePath = r.archive;
    a.itemList = r.fileSpec;
    a.destination = r.folder;
    a.password = r.password;
    a.overwriteMode = r.overwriteMode;
    // Named entries become the selection the engine extracts.
    const auto selection = SelectionOf(r.entries);
    bench.dispatcher.SetSelection(&selection);
    return bench.dispatcher.Extract(a);
  };
  b.add = [&bench](const BenchAdd& r, EngineHostCallback cb) {
    AddRequest a;
    a.type = bench.Begin(r.archive, cb);
    if (a.type == 0) return bench.unreadable;
    // The lists an add dialog in the current folder would hand over, so every
    // writer gets the request the explorer gives it.
    AddOptions options;
    options.pathMode = r.pathMode;
    options.addAction = r.action;
    options.level = r.level;
    options.boost = r.boost;
    a = BuildAddPlan(a.type, r.archive, CommandLineAddSelection(r.files, r.pathMode == 0), options, nullptr).args;
    a.password = r.password;
    a.encryption = r.encryption;
    a.volumeSize = r.volumeSize;
    return bench.dispatcher.AddFiles(a);
  };
  b.remove = [&bench](const std::string& archive, const std::string& spec,
                      const std::vector<std::string>& entries, bool exact, EngineHostCallback cb) {
    const int type = bench.Begin(archive, cb);
    if (type == 0) return bench.unreadable;
    if (exact) return bench.dispatcher.DeleteEntryNames(type, archive, entries);
    const auto selection = SelectionOf(entries);
    bench.dispatcher.SetSelection(&selection);
    return bench.dispatcher.DeleteEntries(type, archive, spec, true);
  };
  b.errorText = [&bench](int result) { return ArchiveResultText(result, bench.kind); };
  return b;
}

}  // namespace

namespace {

std::atomic<int> g_signal{0};
void NoteSignal(int signal) { g_signal.store(signal); }

}  // namespace

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("archive-bench");
  NoteBenchActivity(argc - 1, argv + 1);
  // Told to end, the operation stops as Stop stops it (partial files removed,
  // the archive as it was), then the program ends by that signal, as a shell expects.
  InstallTerminateSignals(&NoteSignal);
  Bench bench;
  const int status = RunArchiveBench(std::vector<std::string>(argv + 1, argv + argc), DispatcherBackEnd(bench));
  if (const int signal = g_signal.load(); signal != 0) {
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}
