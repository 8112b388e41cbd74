/*
 * Produces an HTML 3.2 report file in stages. OpenDocument opens or appends to the file and writes
 * the head. BeginTable closes any table in progress and opens the next, and the SetColumn calls
 * fill each column's text and width. WriteRow emits one row from those cells, and CloseDocument
 * ends the table, body and page. Row state (cells, striping counter, pending highlight) stays in
 * the writer between calls, so rows must follow a BeginTable. For a thread-safe document a heap
 * mutex serializes each call, and every write failure sets one flag that CloseDocument reports.
 */
#include "HtmlTableWriter.h"

#include "TextFormat.h"

namespace {

const char* AlignWord(int align) {
  switch (align) {
    case HTML_RIGHT: return "RIGHT";
    case HTML_CENTER: return "CENTER";
    default: return "LEFT";
  }
}

// Only the low 24 bits are written, as six upper-case hex digits: 0xF0F0F0 becomes "#F0F0F0". The
// buffer holds the '#', six digits and the terminator.
std::string Color(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

constexpr char kFont[] = "face=\"Arial, Helvetica, sans-serif\"";

// The closing credit of every document. It has no contact line: the product
// has no address to write to.
constexpr char kBanner[] =
    "<p>&nbsp;</p><table width=\"100%\" border=\"1\" cellpadding=\"0\" cellspacing=\"0\" "
    "bgcolor=\"#FFFFFF\"><tr><td height=\"95\" align=\"center\"><font face=\"Arial Black\" "
    "size=\"5\"><i>Brontal Explorer v2.5</i></font>&#8482;<br><font face=\"Tahoma\" size=\"2\">"
    "<b>Written by Brontal Explorer, the archive manager of the Brontal suite</b>"
    "</font></td></tr></table><p>&nbsp;</p>";

}  // namespace

// Escapes byte by byte, so a<b becomes a&lt;b; all other bytes, UTF-8 sequences included, pass
// through unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

CHtmlTableWriter::~CHtmlTableWriter() {
  // Finishes an open document with the closing banner before the file is closed, so a writer
  // dropped in the middle of a report still leaves a complete page.
  CloseDocument(1);
  CloseFile();
}

std::unique_lock<std::mutex> CHtmlTableWriter::Guard() {
  // A writer opened without thread safety gets an empty lock that owns no mutex, so callers take
  // the guard the same way in both cases.
  return lock_ ? std::unique_lock<std::mutex>(*lock_) : std::unique_lock<std::mutex>();
}

void CHtmlTableWriter::CloseFile() {
  // A failed close is recorded as a write error, since buffered bytes may have been lost.
  if (file_ != nullptr && std::fclose(file_) != 0) writeError_ = true;
  file_ = nullptr;
}

bool CHtmlTableWriter::Write(std::string_view bytes) {
  // Writing with no open file also counts as an error, so later checks of the flag cover that case
  // too.
  if (file_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    writeError_ = true;
    return false;
  }
  return true;
}

int CHtmlTableWriter::OpenDocument(const std::string& fileName, int threadSafe, int mode,
                                   const char* title, uint32_t bodyColor, uint32_t textColor) {
  // A document that is still open is finished first, banner included, so reopening never leaves a
  // cut-off page.
  if (documentOpen_) CloseDocument(1);
  CloseFile();
  // An unknown mode fails after the old file was closed, leaving no document open.
  if (mode != HTML_APPEND && mode != HTML_CREATE) return 0;
  // The mutex is made per document; CloseDocument destroys it again.
  lock_ = threadSafe ? std::make_unique<std::mutex>() : nullptr;
  auto guard = Guard();
  fileName_ = fileName;
  writeError_ = false;
  bool writeHead = true;
  if (mode == HTML_APPEND) {
    // In append mode the head is written only when the file does not exist yet; an existing file
    // gets its new rows after its earlier content.
    if (FILE* probe = std::fopen(fileName.c_str(), "r")) {
      std::fclose(probe);
      writeHead = false;
    }
  }
  // "w+b" empties an existing file in create mode.
  file_ = std::fopen(fileName.c_str(), mode == HTML_APPEND ? "ab" : "w+b");
  if (file_ == nullptr) return 0;
  documentOpen_ = true;
  columns_.clear();
  nestedTable_ = false;
  rowCounter_ = 0;
  if (!writeHead) return 1;
  if (!WriteLine("<!DOCTYPE HTML PUBLIC -//W3C//DTD HTML 3.2//EN>")) return 0;
  const std::string head = FormatTextOf(
      "<HTML>\n<HEAD>\n <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      " <TITLE>%s</TITLE>\n</HEAD>\n\n<BODY BACKCOLOR=\"%s\" TEXT=\"%s\">",
      HtmlEscape(title ? title : "Brontal HTML File"), Color(bodyColor), Color(textColor));
  return WriteLine(head) ? 1 : 0;
}

int CHtmlTableWriter::BeginTable(int columnCount, const char* caption, int border,
                                 int widthPercent, int align, int nested) {
  if (!documentOpen_ || columnCount <= 0) return 0;
  auto guard = Guard();
  // Restarting the counter makes every table's first data row use the even colour.
  rowCounter_ = 0;
  // A table in progress is closed, together with its nested wrapper when it had one, and two line
  // breaks separate it from the new one.
  if (!columns_.empty()) {
    columns_.clear();
    if (!WriteLine(nestedTable_ ? "</TABLE></td></tr></table>" : "</TABLE>") ||
        !WriteLine("<br><br>"))
      return 0;
  }
  columns_.assign(static_cast<size_t>(columnCount), Column{});
  nestedTable_ = nested != 0;
  const std::string table = FormatTextOf(
      "<TABLE width=\"%d%%\" border=%d cellspacing=\"0\" align=\"%s\">", widthPercent, border,
      AlignWord(align));
  // A nested table sits inside a full-width outer table with one cell; BeginTable and
  // CloseDocument close that wrapper again.
  if (!WriteLine(nestedTable_ ? "<table width=\"100%\" border=\"0\" cellspacing=\"0\" "
                                "cellpadding=\"0\"><tr><td>" + table
                              : table))
    return 0;
  if (caption != nullptr &&
      !WriteLine(FormatTextOf("<CAPTION ALIGN=\"TOP\"><FONT size=\"5\" %s >%s</FONT></CAPTION>",
                              kFont, HtmlEscape(caption))))
    return 0;
  return 1;
}

int CHtmlTableWriter::SetColumnText(int column, std::string_view text) {
  if (!documentOpen_) return 0;
  auto guard = Guard();
  if (column < 0 || column >= static_cast<int>(columns_.size())) return 0;
  columns_[static_cast<size_t>(column)].text = text;
  return 1;
}

int CHtmlTableWriter::SetColumnWidth(int column, int width, int inPixels) {
  if (!documentOpen_) return 0;
  auto guard = Guard();
  if (column < 0 || column >= static_cast<int>(columns_.size())) return 0;
  // The cast to unsigned also refuses negative percentages, since -5 becomes a huge value above
  // 100. Pixel widths have no bound.
  if (!inPixels && static_cast<unsigned>(width) > 100) return 0;
  columns_[static_cast<size_t>(column)].widthAttribute =
      FormatTextOf(inPixels ? "WIDTH=\"%d\"" : "WIDTH=\"%d%%\"", width);
  return 1;
}

void CHtmlTableWriter::HighlightNextRow(uint32_t color) {
  highlightColor_ = color;
  highlightNextRow_ = true;
}

void CHtmlTableWriter::SetFooterColor(uint32_t color) { footerColor_ = color; }

int CHtmlTableWriter::WriteRow(const CHtmlStyledText* style, int kind, int align) {
  // A row needs an open document with a table: nothing lands after the end.
  if (!documentOpen_ || columns_.empty()) return 0;
  auto guard = Guard();
  // An alignment outside left..center writes no <TR> tag at all.
  if (align >= HTML_LEFT && align <= HTML_CENTER &&
      !Write(FormatTextOf("<TR align=\"%s\">", AlignWord(align))))
    return 0;
  // The colour follows this order: first the stripe by row count, then the footer colour, then a
  // pending highlight. The third data row (counter 2) gets 0xFFFFFF, and a highlighted footer row
  // gets the highlight colour.
  uint32_t background = (rowCounter_ % 2) != 0 ? oddRowColor_ : evenRowColor_;
  if (kind == HTML_FOOTER_ROW) background = footerColor_;
  if (highlightNextRow_) background = highlightColor_;
  const char* cell = kind == HTML_HEADER_ROW ? "TH" : "TD";
  // A footer row is one cell spanning every column, with the first column's text and width
  // attribute. It returns without clearing the highlight or advancing the row counter.
  if (kind == HTML_FOOTER_ROW) {
    const Column& first = columns_.front();
    const std::string text = HtmlEscape(first.text);
    const int span = static_cast<int>(columns_.size());
    return Write(style ? FormatTextOf("<%s %s COLSPAN=\"%d\" bgcolor=\"%s\"><FONT size=\"%d\" "
                                      "color=\"%s\" %s>%s</FONT>",
                                      cell, first.widthAttribute, span, Color(background),
                                      style->fontSize, Color(style->fontColor), kFont, text)
                       : FormatTextOf("<%s %s COLSPAN=\"%d\" bgcolor=\"%s\"><FONT face=\"Arial\" "
                                      "size=1>%s</FONT>",
                                      cell, first.widthAttribute, span, Color(background), text))
               ? 1
               : 0;
  }
  for (const Column& column : columns_) {
    const std::string text = HtmlEscape(column.text);
    // Without a style, cells get a fixed small Arial font and no width attribute.
    const std::string markup =
        style ? FormatTextOf("<%s %s bgcolor=\"%s\"><FONT size=\"%d\" color=\"%s\" %s>%s</FONT>",
                             cell, column.widthAttribute, Color(background), style->fontSize,
                             Color(style->fontColor), kFont, text)
              : FormatTextOf("<%s bgcolor=\"%s\"><FONT face=\"Arial\" size=1>%s</FONT>", cell,
                             Color(background), text);
    if (!Write(markup)) return 0;
  }
  if (!WriteLine(" ")) return 0;
  // A highlight lasts one row and is cleared only once every cell has been written.
  highlightNextRow_ = false;
  ++rowCounter_;
  return 1;
}

int CHtmlTableWriter::CloseDocument(int banner) {
  if (!documentOpen_) return 0;
  {
    auto guard = Guard();
    rowCounter_ = 0;
    columns_.clear();
    std::string text = nestedTable_ ? "\n</TABLE></td></tr></table><p>&nbsp;</p><hr>"
                                    : "\n</TABLE><p>&nbsp;</p><hr>";
    if (banner) text += kBanner;
    text += "\n</BODY>\n</HTML>";
    // This write's result is not checked here; any failure already sits in writeError_, which
    // decides the return value.
    WriteLine(text);
    if (file_ != nullptr && std::fflush(file_) != 0) writeError_ = true;
    documentOpen_ = false;
  }
  lock_.reset();
  return writeError_ ? 0 : 1;
}
