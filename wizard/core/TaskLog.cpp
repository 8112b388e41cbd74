/*
 * Writes a scheduled run's HTML log page. WriteTaskLog derives the page path with TaskLogPagePath
 * and has WritePage build three tables from the report log's events and the result. On failure it
 * removes the partial page and may try once more in a fallback folder. The outcome goes back as a
 * TaskLogWhere text, and only a finished page reaches the opener.
 */
#include "TaskLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HtmlTableWriter.h"
#include "PathTexts.h"
#include "StringTable.h"
#include "WizardStrings.h"

namespace {

// strftime returns 0 when the text would not fit in 128 bytes, so such a format yields an empty
// string.
std::string TimeText(std::time_t when, const char* format) {
  std::tm tm{};
  ::localtime_r(&when, &tm);
  char text[128];
  const size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// Title table, event table with one row per event (a placeholder row when there are none, and a
// note row when a note is given), then a result table chosen by whether result is 0; true only
// when the document closes with 1 and no write error was seen.
bool WritePage(const std::string& page, const CReportLog& log, int result, std::time_t when,
               const std::string& note) {
  CHtmlTableWriter writer;
  if (!writer.OpenDocument(page, 0, HTML_CREATE, nullptr, 0xFFFFFF, 0x000000)) return false;

  const std::string title = FormatTextOf("%s Log File", kWizardTitle);
  writer.BeginTable(1, title.c_str(), 1, 100, HTML_CENTER, 0);
  writer.SetFirstColumnText(FormatString(188, log.taskInfo().taskName));
  writer.SetFooterColor(0x9999FF);
  const CHtmlStyledText heading{0xFFFFFF, 5, {}};
  writer.WriteRow(&heading, HTML_FOOTER_ROW, HTML_CENTER);

  const std::string caption = FormatString(637, TimeText(when, "%A, %B, %d"));
  writer.BeginTable(3, caption.c_str(), 1, 100, HTML_LEFT, 1);
  const CHtmlStyledText header{0xFFFFFF, 2, {}};
  const auto writeCells = [&](const std::string& a, const std::string& b, const std::string& c,
                              const CHtmlStyledText& style) {
    writer.SetColumnText(0, a);
    writer.SetColumnText(1, b);
    writer.SetColumnText(2, c);
    writer.WriteRow(&style, HTML_HEADER_ROW, HTML_LEFT);
  };
  writer.HighlightNextRow(0x339999);
  writeCells({}, {}, {}, header);
  writer.HighlightNextRow(0x339999);
  writeCells(LoadString(148), LoadString(151), LoadString(168), header);
  const CHtmlStyledText row{0x000000, 1, {}};
  if (log.events().empty()) writeCells(LoadString(171), {}, {}, row);
  for (const ReportLogEvent& event : log.events())
    writeCells(event.timeOfDay, event.message, event.detail, row);
  if (!note.empty()) writeCells({}, note, {}, row);
  writer.SetFirstColumnText(LoadString(193));
  const CHtmlStyledText end{0x000000, 2, {}};
  writer.WriteRow(&end, HTML_FOOTER_ROW, HTML_CENTER);

  const std::string resultCaption = LoadString(194);
  writer.BeginTable(1, resultCaption.c_str(), 1, 100, HTML_CENTER, 0);
  writer.SetColumnWidth(0, 10, 0);
  writer.SetFirstColumnText(" ");
  writer.SetFooterColor(0xFFFFFF);
  writer.WriteRow(nullptr, HTML_FOOTER_ROW, HTML_CENTER);
  writer.SetFirstColumnText(LoadString(result == 0 ? 184 : 185));
  writer.SetFooterColor(result == 0 ? 0x00CC66 : 0xFF0000);
  const CHtmlStyledText outcome{0xFFFFFF, 6, {}};
  writer.WriteRow(&outcome, HTML_FOOTER_ROW, HTML_CENTER);
  return writer.CloseDocument(1) == 1 && !writer.HadWriteError();
}

}  // namespace

std::string TaskLogPagePath(const std::string& logFileName, std::time_t when,
                            const std::string& folderForBareName) {
  std::string folder = path_text::GetFolderPart(logFileName);
  if (folder.empty()) folder = folderForBareName;
  // A name with no folder part takes folderForBareName; when that is empty too, the page path
  // stays relative to the current folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + FormatTextOf("%s [%s].log.html", path_text::GetFileNamePart(logFileName, false),
                               TimeText(when, "%A, %B, %d at %H-%M-%S"));
}

int WriteTaskLog(CReportLog& log, int result, const TaskLogOptions& options,
                 std::string* written, TaskLogWhere* where) {
  // Logging turned off: nothing is written and `where` and `written` are left alone.
  if (log.taskInfo().logAllowed == 0) return 0;
  const std::string& name = log.taskInfo().logFileName;
  // Logging allowed but no name: counted as attempted, with no page and `where` untouched.
  if (name.empty()) return 1;
  const std::time_t when = options.now != 0 ? options.now : std::time(nullptr);
  const std::string page = TaskLogPagePath(name, when, options.folderForBareName);
  // The system's reason when a page could not be written.
  const auto write = [&](const std::string& path, const std::string& note, std::string* why) {
    // Cleared so a failure that sets no errno is reported with the generic reason instead of an
    // earlier value.
    errno = 0;
    bool ok = false;
    try {
      ok = WritePage(path, log, result, when, note);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) {
      *why = errno != 0 ? std::strerror(errno) : "it could not be written";
      ::unlink(path.c_str());  // a torn page is no log
    }
    return ok;
  };
  std::string why;
  std::string at = page;
  TaskLogWhere told;
  bool ok = write(at, std::string(), &why);
  if (ok) {
    told = {672, FormatString(672, at)};
  } else if (!options.fallbackFolder.empty()) {
    const std::string fallback =
        TaskLogPagePath(path_text::GetFileNamePart(name, true), when, options.fallbackFolder);
    std::string folder = path_text::GetFolderPart(page);
    // The failed folder is shown without its trailing slash, except for the root, and as "." when
    // the page path had no folder.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    told = {673, FormatString(673, folder.empty() ? std::string(".") : folder, why, fallback)};
    std::string fallbackWhy;
    at = fallback;
    // A fallback that lands on the same path is not tried again; the text saying why the page
    // moved becomes the fallback page's note.
    ok = fallback != page && write(fallback, told.text, &fallbackWhy);
  }
  // Both failures, or no fallback folder, report the original path with the first write's reason.
  if (!ok) told = {674, FormatString(674, page, why)};
  if (where != nullptr) *where = told;
  // Still 1: a page was attempted even though none exists.
  if (!ok) return 1;
  if (written != nullptr) *written = at;
  if (options.opener) options.opener(at);
  return 1;
}
