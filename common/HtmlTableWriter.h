// Writes an HTML 3.2 document of tables row by row: the caller fills a row's
// cells column by column and writes it; the writer picks the row's background
// (alternating, highlighted or footer) and wraps every cell in a font tag.
// Every text it is given is written escaped, so a name like a<b>&"c" shows as
// itself and never as markup.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The style of one row: font colour (0xRRGGBB) and HTML font size.
struct CHtmlStyledText {
  uint32_t fontColor = 0;
  int fontSize = 1;
  std::string text;
};

enum HtmlAlign : int { HTML_LEFT = 0, HTML_RIGHT = 1, HTML_CENTER = 2 };
enum HtmlRowKind : int { HTML_DATA_ROW = 0, HTML_HEADER_ROW = 1, HTML_FOOTER_ROW = 2 };
enum HtmlOpenMode : int { HTML_APPEND = 0, HTML_CREATE = 1 };

class CHtmlTableWriter {
 public:
  CHtmlTableWriter() = default;
  virtual ~CHtmlTableWriter();
  CHtmlTableWriter(const CHtmlTableWriter&) = delete;
  CHtmlTableWriter& operator=(const CHtmlTableWriter&) = delete;

  // Mode 0 appends (the head only when the file is new), 1 creates or empties.
  // A null title gives "Brontal HTML File". 1 on success, 0 on failure.
  int OpenDocument(const std::string& fileName, int threadSafe, int mode, const char* title,
                   uint32_t bodyColor, uint32_t textColor);
  // Ends the current table, if any, and starts a new one.
  int BeginTable(int columnCount, const char* caption, int border, int widthPercent, int align,
                 int nested);
  int SetColumnText(int column, std::string_view text);
  int SetFirstColumnText(std::string_view text) { return SetColumnText(0, text); }
  // Percent widths above 100 are refused.
  int SetColumnWidth(int column, int width, int inPixels);
  void HighlightNextRow(uint32_t color);
  void SetFooterColor(uint32_t color);
  int WriteRow(const CHtmlStyledText* style, int kind, int align);
  // Ends the table and the document; 1 when every byte was written. The file stays
  // open until the next document or the writer's end.
  int CloseDocument(int banner);

  bool IsDocumentOpen() const { return documentOpen_; }
  // 0 while every write so far succeeded.
  bool HadWriteError() const { return writeError_; }
  const std::string& fileName() const { return fileName_; }

 private:
  struct Column {
    std::string text;
    std::string widthAttribute;
  };
  bool Write(std::string_view bytes);
  bool WriteLine(std::string_view text) { return Write(std::string(text) + "\n"); }
  std::unique_lock<std::mutex> Guard();
  void CloseFile();

  std::string fileName_;
  std::vector<Column> columns_;
  uint32_t evenRowColor_ = 0xFFFFFF;
  uint32_t oddRowColor_ = 0xF0F0F0;
  uint32_t highlightColor_ = 0xFF0000;
  uint32_t footerColor_ = 0x80FF80;
  bool highlightNextRow_ = false;
  bool nestedTable_ = false;
  bool documentOpen_ = false;
  bool writeError_ = false;
  int rowCounter_ = 0;
  FILE* file_ = nullptr;
  std::unique_ptr<std::mutex> lock_;  // only for a thread-safe document
};

// & < > " and ' as entities.
std::string HtmlEscape(std::string_view text);
