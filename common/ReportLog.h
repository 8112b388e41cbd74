// What a program puts into an HTML report: the explorer's listing of the open
// archive ("<archive>_list.html" beside it) and the wizard's timestamped task
// events. The listing is written to a private name and renamed into place only
// when complete, so a failed export never leaves an older listing to be opened
// as if it were new.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveRecords.h"

struct ReportLogEvent {
  int kind = 0;  // 1 from AddEvent, 0 from AddTimedEvent
  std::string message;
  std::string detail;
  std::string stamp;      // "%A, %B %d, %Y - %H:%M:%S"
  std::string timeOfDay;  // "%H:%M:%S", empty for AddEvent
};

// The fields of a scheduled task the log reports.
struct ReportTaskInfo {
  std::string accountUserName;
  std::string taskName;
  int logAllowed = 0;
  std::string logFileName;
};

class CReportLog {
 public:
  static constexpr size_t kMaxColumns = 32;
  static constexpr size_t kMaxEventText = 259;

  CReportLog() = default;

  void ClearItems() { items_.clear(); }
  void AddItem(const ArchiveItem& item) { items_.push_back(item); }
  // The listing's column titles by string number; at most 32 are kept.
  void AddColumn(int titleId);
  void ClearColumns() { columnTitleIds_.clear(); }

  // 0 when the listing was written and handed to the desktop, 1 otherwise.
  int ExportHtmlListing(const std::string& archivePath);
  // The listing file of an archive: "<archive path>_list.html".
  static std::string ListingPathFor(const std::string& archivePath);
  // How the finished listing is opened (the desktop's browser by default).
  void SetOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }

  void AddEvent(const char* message, const char* detail);
  void AddTimedEvent(const char* message, const char* detail);
  void AddEventFromString(unsigned stringId, const char* detail);
  void SetTaskInfo(const ReportTaskInfo* info);
  // Takes back the events from index `first` on that `which` picks: what a
  // run logged as done that its failure undid.
  void RemoveEvents(size_t first, const std::function<bool(const ReportLogEvent&)>& which);

  const std::vector<ArchiveItem>& items() const { return items_; }
  const std::vector<int>& columnTitleIds() const { return columnTitleIds_; }
  const std::vector<ReportLogEvent>& events() const { return events_; }
  const ReportTaskInfo& taskInfo() const { return taskInfo_; }
  bool loggingEnabled() const { return loggingEnabled_; }

 private:
  void Record(int kind, const char* message, const char* detail);
  bool WriteListing(const std::string& file, const std::string& archivePath);

  std::vector<ArchiveItem> items_;
  std::vector<int> columnTitleIds_;
  ReportTaskInfo taskInfo_;
  std::vector<ReportLogEvent> events_;
  bool loggingEnabled_ = true;
  std::function<bool(const std::string&)> opener_;
};

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(std::string_view text, size_t bytes);
