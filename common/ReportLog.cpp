/*
 * Collects log events and archive item rows, and exports the items as an HTML listing.
 * ExportHtmlListing reserves a temporary file and WriteListing fills it through CHtmlTableWriter
 * as a title table, an item table and a summary table. A rename then puts the file in place before
 * it is opened. Record builds each timestamped event and keeps it only while logging is enabled,
 * and AddColumn supplies the title string ids the listing's headings use.
 */
#include "ReportLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "DesktopActions.h"
#include "HtmlTableWriter.h"
#include "PathTexts.h"
#include "ProcessUmask.h"
#include "StringTable.h"

namespace {

std::string TimeText(const std::tm& tm, const char* format) {
  char text[128];
  // strftime returns 0 when the text does not fit in 128 bytes, which gives an empty string.
  const size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// The seven columns the listing shows: every held title but the type column's.
constexpr int kListedColumns[] = {0, 1, 2, 3, 5, 6, 7};

std::string SizeText(uint64_t size) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64, size);
  return text;
}

}  // namespace

std::string CutUtf8(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // Backs off past UTF-8 continuation bytes so a character is never split: "ab" followed by a
  // two-byte character, cut to 3 bytes, gives "ab".
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

void CReportLog::AddColumn(int titleId) {
  // Titles beyond kMaxColumns are dropped without notice.
  if (columnTitleIds_.size() < kMaxColumns) columnTitleIds_.push_back(titleId);
}

std::string CReportLog::ListingPathFor(const std::string& archivePath) {
  // "/tmp/a.zip" gives "/tmp/a.zip_list.html".
  return archivePath + "_list.html";
}

bool CReportLog::WriteListing(const std::string& file, const std::string& archivePath) {
  const std::string listingPath = ListingPathFor(archivePath);
  CHtmlTableWriter writer;
  if (!writer.OpenDocument(file, 0, HTML_CREATE, nullptr, 0xFFFFFF, 0x000000)) return false;
  // Each failure after opening closes the document first, so the writer is not left open.
  const auto endWithFailure = [&] {
    writer.CloseDocument(1);
    return false;
  };
  if (!writer.BeginTable(1, nullptr, 1, 100, HTML_CENTER, 0)) return endWithFailure();
  writer.SetFirstColumnText(path_text::GetFileNamePart(archivePath, true) + " - HTML Listing");
  writer.SetFooterColor(0x9999FF);
  CHtmlStyledText heading{0xFFFFFF, 5, {}};
  writer.WriteRow(&heading, HTML_FOOTER_ROW, HTML_CENTER);

  const std::string caption = LoadString(1746);
  if (!writer.BeginTable(7, caption.c_str(), 1, 100, HTML_LEFT, 1)) return endWithFailure();
  for (int column = 0; column < 7; ++column) {
    // Writer column 4 shows held title 5, and so on; a held index past what AddColumn supplied
    // leaves that heading empty.
    const size_t held = static_cast<size_t>(kListedColumns[column]);
    writer.SetColumnText(column, held < columnTitleIds_.size()
                                     ? LoadString(static_cast<unsigned>(columnTitleIds_[held]))
                                     : std::string());
  }
  writer.HighlightNextRow(0x009999);
  CHtmlStyledText titles{0xFFFFFF, 4, {}};
  writer.WriteRow(&titles, HTML_HEADER_ROW, HTML_LEFT);
  CHtmlStyledText footer{0xFFFFFF, 5, {}};
  // An empty item list still writes one row, from string 462, in place of entries.
  if (items_.empty()) {
    writer.SetFirstColumnText(LoadString(462));
    writer.SetFooterColor(0xCC0000);
    writer.WriteRow(&footer, HTML_FOOTER_ROW, HTML_CENTER);
  } else {
    CHtmlStyledText entry{0x000000, 1, {}};
    for (const ArchiveItem& item : items_) {
      writer.SetColumnText(0, item.name);
      writer.SetColumnText(1, SizeText(item.originalSize));
      writer.SetColumnText(2, SizeText(item.packedSize));
      writer.SetColumnText(3, item.date);
      writer.SetColumnText(4, item.ratio);
      writer.SetColumnText(5, item.crc);
      writer.SetColumnText(6, item.method);
      writer.WriteRow(&entry, HTML_HEADER_ROW, HTML_LEFT);
    }
  }
  writer.SetFirstColumnText(LoadString(1745));
  writer.SetFooterColor(0x9966FF);
  writer.WriteRow(&footer, HTML_FOOTER_ROW, HTML_CENTER);

  if (!writer.BeginTable(1, "Zip Summary", 1, 100, HTML_CENTER, 0)) return endWithFailure();
  writer.SetFirstColumnText(listingPath);
  writer.SetFooterColor(0x00CC66);
  CHtmlStyledText summary{0xFFFFFF, 3, {}};
  writer.WriteRow(&summary, HTML_FOOTER_ROW, HTML_LEFT);
  // Success needs both a clean close and no write error along the way.
  return writer.CloseDocument(1) == 1 && !writer.HadWriteError();
}

int CReportLog::ExportHtmlListing(const std::string& archivePath) {
  // Returns 1 on every failure and 0 once the listing is in place; an empty path fails at once.
  if (archivePath.empty()) return 1;
  const std::string listingPath = ListingPathFor(archivePath);
  std::string temp = listingPath + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  // The descriptor is closed straight away because mkstemp only reserves a unique name, and
  // WriteListing writes by path.
  if (fd < 0) return 1;
  ::close(fd);
  bool written = false;
  // An allocation failure while building the listing counts as a failed write, so the temporary
  // file is still removed.
  try {
    written = WriteListing(temp, archivePath);
  } catch (const std::bad_alloc&) {
    written = false;
  }
  // Readable like any file the user saves, not only by its owner as mkstemp made it.
  if (!written || ::chmod(temp.c_str(), 0666 & ~ProcessUmask()) != 0 ||
      ::rename(temp.c_str(), listingPath.c_str()) != 0) {
    ::unlink(temp.c_str());
    return 1;
  }
  // A set opener_ takes the place of the desktop open; otherwise OpenPath is tried with false,
  // then with true if that fails.
  if (opener_) {
    opener_(listingPath);
  } else if (!desktop_actions::OpenPath(listingPath, false)) {
    desktop_actions::OpenPath(listingPath, true);
  }
  return 0;
}

void CReportLog::Record(int kind, const char* message, const char* detail) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  ReportLogEvent event;
  event.kind = kind;
  event.stamp = TimeText(tm, "%A, %B %d, %Y - %H:%M:%S");
  // Only kind 0, the events from AddTimedEvent, get a separate time of day.
  if (kind == 0) event.timeOfDay = TimeText(tm, "%H:%M:%S");
  if (message) event.message = CutUtf8(message, kMaxEventText);
  if (detail) event.detail = CutUtf8(detail, kMaxEventText);
  // The event is built either way but stored only while logging is enabled.
  if (loggingEnabled_) events_.push_back(std::move(event));
}

void CReportLog::AddEvent(const char* message, const char* detail) { Record(1, message, detail); }
void CReportLog::AddTimedEvent(const char* message, const char* detail) { Record(0, message, detail); }

void CReportLog::AddEventFromString(unsigned stringId, const char* detail) {
  AddTimedEvent(LoadString(stringId).c_str(), detail);
}

void CReportLog::RemoveEvents(size_t first, const std::function<bool(const ReportLogEvent&)>& which) {
  if (first >= events_.size()) return;
  // Only events from index `first` on can be removed; earlier ones and the order of the kept ones
  // stay.
  events_.erase(std::remove_if(events_.begin() + static_cast<std::ptrdiff_t>(first), events_.end(), which),
                events_.end());
}

void CReportLog::SetTaskInfo(const ReportTaskInfo* info) {
  // A null info keeps the previous task information.
  if (info != nullptr) taskInfo_ = *info;
}
