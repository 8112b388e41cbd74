// Runs the wizard's one operation without a display: zips the record's items
// into its archive (create or add) or extracts the archive into the unzip
// folder, through the operation dispatcher, reporting through the wizard's host
// callback to whatever shows the progress. Create mode builds the new archive
// under a private name beside the old one and renames it over the old one only
// when it is complete. Deleting after zipping removes only a file whose bytes,
// read again at that moment, are what the finished archive's entry holds.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "ItemFailures.h"
#include "ReportLog.h"
#include "TaskInfoRecord.h"
#include "ZipItemWalk.h"

// What shows the run: the progress page, or nothing in a headless run.
class WizardRunDisplay {
 public:
  virtual ~WizardRunDisplay() = default;
  // At the top of every callback: keep the window alive.
  virtual void Pump() {}
  virtual void ShowItem(const std::string& /*name*/, int /*percent*/) {}
  virtual void ShowTotal(int /*processed*/, int /*percent*/) {}
  // The overwrite question; false when the user cancelled it. `reply` gets the
  // answer (EngineHostReply), `newName` a new name or nothing.
  virtual bool AskOverwrite(int /*flags*/, int /*value*/, const std::string& /*existing*/,
                            const std::string& /*proposed*/, int* reply, std::string* /*newName*/) {
    *reply = EHR_CANCEL;
    return false;
  }
  // The password question; false when the user gave none.
  virtual bool AskPassword(std::string* /*password*/) { return false; }
};

// What the page shows and does when the operation has returned.
struct WizardCompletion {
  int resultTextId = 118;     // 117, 118 or 119
  bool showLinks = false;     // Email and Open
  int hintTextId = 0;         // 121 with the links
  int monitoringTextId = 0;   // 182, with the task's name
  bool closeSoon = false;     // write the task log and close after 2 s
  bool openUnzipFolder = false;
  int deletedFiles = 0;
  // Why the run failed, one line each (text 671 with the failed entry, or
  // with the archive when no entry was named), then, for an add or a create,
  // what became of the archive (also after success or a stop).
  std::vector<std::string> reasons;
};

// The stop flag every run shares: 0 running, 1 stop asked or finished, 2 a
// termination signal arrived (a new run does not clear that).
std::atomic<int>& WizardStopFlag();
inline constexpr int kStopBySignal = 2;

// The wizard's EngineHostCallback: it serves the runner that is running.
int WizardHostCallback(int code, const char* text, int percent, void* context,
                       OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                       std::string* strA, std::string* strB, int* reply);

class CWizardRunner {
 public:
  CWizardRunner(TaskInfoRecord* record, CReportLog* log, WizardRunDisplay* display,
                std::shared_ptr<IFormatHandler> zip);
  ~CWizardRunner();
  CWizardRunner(const CWizardRunner&) = delete;
  CWizardRunner& operator=(const CWizardRunner&) = delete;

  // The first activation's state: in a scheduled run the task's operation
  // becomes the mode and the run closes by itself. Returns the monitoring text id.
  int Begin();
  // True when the archive holds encrypted entries and no password is known yet.
  bool NeedsPassword();
  // Runs the operation once; its result is also the last result.
  int Run();
  // The completion step for `result`.
  WizardCompletion Complete(int result);

  void RequestStop();
  bool StopRequested() const { return WizardStopFlag() != 0; }
  bool Running() const { return running_; }
  int lastResult() const { return lastResult_; }
  // The files this run processed, as its log lists them: each file once, and
  // none after a run whose archive was never written.
  int processedCount() const { return processed_; }
  bool closeWhenDone() const { return closeWhenDone_; }
  void SetCloseWhenDone() { closeWhenDone_ = true; }

  // The text of a result: 117 success, 119 stopped by the user, 118 otherwise.
  static int ResultTextId(int result);

 private:
  friend int WizardHostCallback(int, const char*, int, void*, OverwriteQueryInfo*, int, int,
                                std::string*, std::string*, int*);
  int HandleCallback(int code, const char* text, int percent, OverwriteQueryInfo* itemInfo,
                     int itemPercent, int totalPercent, std::string* strA, std::string* strB,
                     int* reply);
  int AddToArchive();
  int ExtractArchive();
  void FileFinished(const std::string& storedName);
  // Deletes each zipped file whose bytes are what its entry holds; a line of
  // why for each kept one goes to `kept` and the log.
  int DeleteProcessedFiles(std::vector<std::string>* kept);
  // Empty when `file`, read again now, is what `entry` holds; else why not.
  std::string ProveZipped(const WalkedFile& file, const ArchiveItem& entry);
  void KeepFile(const std::string& path, const std::string& why, std::vector<std::string>* kept);
  // A scheduled create that deletes what it zipped never replaces the
  // archive an earlier run left: it writes one of its own beside it.
  void KeepEarlierArchive();
  int ArchiveType() const;
  // What the archive at `path` holds (each entry's name, sizes, CRC and date)
  // in one number; false when it cannot be listed.
  bool ContentsDigest(const std::string& path, uint64_t* digest);
  std::vector<std::string> FailureReasons(int result);

  TaskInfoRecord* record_;
  CReportLog* log_;
  WizardRunDisplay* display_;
  ArchiveOperationDispatcher dispatcher_;
  bool running_ = false;
  bool closeWhenDone_ = false;
  bool scheduledRun_ = false;
  std::string keptNote_;  // why this run writes an archive of its own, or nothing
  int lastResult_ = 1;
  int processed_ = 0;
  size_t runLogMark_ = 0;  // the log's first event of the last run
  // Files that may be deleted after zipping, by the name they are stored under.
  std::map<std::string, WalkedFile> deletable_;
  // Those the kit reported finished, in that order.
  std::vector<WalkedFile> processedOrder_;
  // Files the log lists as processed: the kit may tell a finished file again
  // (its progress repeats while the host waits), the log lists it once.
  std::unordered_set<std::string> logged_;
  std::string zippedArchive_;  // where the finished archive is, for the delete check
  ItemFailures failures_;      // of the last run
  std::string operationWhy_;  // the system's reason the operation itself failed
  bool archiveWritten_ = false;  // the last add wrote the archive anew
  bool archiveKept_ = false;     // ... or left an existing one as it was
};
