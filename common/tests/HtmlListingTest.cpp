/*
 * Checks the HTML listing that CReportLog exports for an archive, the CHtmlTableWriter beneath it,
 * and how CReportLog stamps and trims events. The fixture registers a program-wide string table
 * for column titles and makes a temporary folder. It names the archive with HTML-special
 * characters, adds eleven column ids, and swaps the opener for a lambda that only records paths.
 * Listings are compared with golden files after the temporary folder's text is replaced by "/x/",
 * so the files do not depend on where the test runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "HtmlTableWriter.h"
#include "ReportLog.h"
#include "StringTable.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace {

// Titles for some of the column ids added in SetUp; 631, 406 and 600 have no entry here, so the
// golden files hold whatever the log writes for an id the table lacks.
const StringTableEntry kListingTexts[] = {
    {167, "Name"},        {175, "Original"}, {180, "Compressed"},
    {186, "Modified"},    {192, "Type"},     {403, "Ratio"},
    {404, "CRC"},         {597, "Method"},   {462, "ZIP Archive File Empty!"},
    {1745, "End of ZIP Files List Export!"}, {1746, "ZIP Files List Export"},
};
const CStringTable kListingTable(kListingTexts);

// BRONTAL_UPDATE_GOLDEN=1 rewrites the golden file from `actual` (read the diff before committing).
std::string Golden(const char* name, const std::string& actual) {
  const std::string path = std::string(BRONTAL_SOURCE_ROOT) + "/common/tests/fixtures/" + name;
  // Writing before reading makes the returned text equal actual on a rewrite run; without the
  // variable, the stored fixture is what the test compares against.
  if (std::getenv("BRONTAL_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << actual;
  return WholeFile(path);
}

// Every item gets the same date, ratio and method, so the golden files differ only through name,
// sizes and CRC.
ArchiveItem ListedItem(std::string name, uint64_t size, uint64_t packed, std::string crc) {
  ArchiveItem item;
  item.name = std::move(name);
  item.originalSize = size;
  item.packedSize = packed;
  item.date = "12/31/25 23:59:58";
  item.ratio = "50.0%";
  item.crc = std::move(crc);
  item.method = "Deflated";
  return item;
}

class HtmlListing : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramStringTable(&kListingTable);
    folder = folder_tree::CreateTempFolder(temps);
    // Hostile in the folder name too: it reaches the heading and the summary row.
    archive = folder + "a<b>&\"c\".zip";
    for (int id : {167, 175, 180, 186, 192, 403, 404, 597, 631, 406, 600}) log.AddColumn(id);
    // Records each path the export asks to open and reports success, so tests can assert whether a
    // listing was opened and which one.
    log.SetOpener([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
  }
  void TearDown() override { RegisterProgramStringTable(nullptr); }
  // The listing with the temporary folder's name taken out, so it can be compared.
  std::string Listing() {
    std::string text = WholeFile(CReportLog::ListingPathFor(archive));
    // The search restarts from the front after each replacement and ends because "/x/" cannot
    // contain the temporary folder's text; a folder "/tmp/t1/" turns "/tmp/t1/a<b>..." into
    // "/x/a<b>...".
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "/x/");
    return text;
  }

  CTempFileList temps;
  CReportLog log;
  std::string folder, archive;
  std::vector<std::string> opened;
};

}  // namespace

TEST_F(HtmlListing, TwoEntriesWithHostileNamesAreEscapedEverywhere) {
  // 5,000,000,000 does not fit in 32 bits, so the golden file shows whether sizes reach the
  // listing whole.
  log.AddItem(ListedItem("a<b>&\"c\"/x.txt", 5000000000ULL, 12, "0x0000ABCD"));
  log.AddItem(ListedItem("<script>alert(1)</script>", 0, 0, ""));
  ASSERT_EQ(log.ExportHtmlListing(archive), 0);
  EXPECT_EQ(opened, std::vector<std::string>{archive + "_list.html"});
  const std::string listing = Listing();
  EXPECT_EQ(listing, Golden("listing_two_entries.html", listing));
}

TEST_F(HtmlListing, EmptyArchiveGetsTheEmptyRow) {
  ASSERT_EQ(log.ExportHtmlListing(archive), 0);
  const std::string listing = Listing();
  EXPECT_EQ(listing, Golden("listing_empty.html", listing));
}

TEST_F(HtmlListing, AFailedExportNeverOpensAnOlderListing) {
  std::ofstream(archive + "_list.html") << "old listing";
  ::chmod(folder.c_str(), 0500);  // nothing new can be written beside the archive
  const bool canWrite = ::access(folder.c_str(), W_OK) == 0;  // root writes anyway
  // The refusal is checked only when the permission change really blocks writes; the rest of the
  // test runs either way.
  if (!canWrite) {
    EXPECT_EQ(log.ExportHtmlListing(archive), 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(WholeFile(archive + "_list.html"), "old listing");
  }
  ::chmod(folder.c_str(), 0700);
  // The listing's name taken by a folder: the finished file cannot be put there.
  const std::string blocked = folder + "b.zip";
  // A folder with a child sits where the listing would go, so no file can take that name.
  ASSERT_TRUE(folder_tree::CreateFolderTree(blocked + "_list.html/keep"));
  EXPECT_EQ(log.ExportHtmlListing(blocked), 1);
  EXPECT_TRUE(file_facts::FolderExists(blocked + "_list.html/keep"));
  // rfind with start 0 matches only at the front, so this flags any leftover whose name begins
  // with the listing's name and a dot.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().rfind("b.zip_list.html.", 0), std::string::npos)
        << "no private file left behind";
  EXPECT_EQ(log.ExportHtmlListing(""), 1);
  EXPECT_EQ(log.ExportHtmlListing(folder + "missing/b.zip"), 1);
  EXPECT_TRUE(opened.empty());
}

TEST(HtmlTableWriter, RowsColoursAndRefusals) {
  CTempFileList temps;
  const std::string file = folder_tree::CreateTempFolder(temps) + "t.html";
  CHtmlTableWriter writer;
  EXPECT_EQ(writer.BeginTable(2, nullptr, 1, 100, HTML_LEFT, 0), 0) << "no document yet";
  // A mode of 2 is refused while HTML_CREATE below opens the file; the title "T&T" comes out as
  // T&amp;T and 0xFFFFFF as #FFFFFF.
  EXPECT_EQ(writer.OpenDocument(file, 0, 2, nullptr, 0xFFFFFF, 0), 0);
  ASSERT_EQ(writer.OpenDocument(file, 0, HTML_CREATE, "T&T", 0xFFFFFF, 0), 1);
  ASSERT_EQ(writer.BeginTable(2, nullptr, 1, 100, HTML_CENTER, 0), 1);
  EXPECT_EQ(writer.SetColumnText(2, "x"), 0);
  // A width of 101 is refused unless the third argument is 1; 50 is taken with 0.
  EXPECT_EQ(writer.SetColumnWidth(0, 101, 0), 0);
  EXPECT_EQ(writer.SetColumnWidth(0, 101, 1), 1);
  EXPECT_EQ(writer.SetColumnWidth(1, 50, 0), 1);
  // Cell texts stay set between rows: all three rows below repeat "x<y" and "1", the first escaped
  // as x&lt;y.
  writer.SetColumnText(0, "x<y");
  writer.SetColumnText(1, "1");
  EXPECT_EQ(writer.WriteRow(nullptr, HTML_DATA_ROW, HTML_LEFT), 1);
  writer.HighlightNextRow(0x123456);
  // The highlight colours only this row, and alignment 3 writes no <TR> opener, as the expected
  // text shows; the next row is white again.
  EXPECT_EQ(writer.WriteRow(nullptr, HTML_DATA_ROW, 3), 1);
  EXPECT_EQ(writer.WriteRow(nullptr, HTML_DATA_ROW, HTML_LEFT), 1);
  EXPECT_EQ(writer.CloseDocument(0), 1);
  EXPECT_EQ(writer.WriteRow(nullptr, HTML_DATA_ROW, HTML_LEFT), 0) << "a closed document takes no row";
  EXPECT_EQ(WholeFile(file),
            "<!DOCTYPE HTML PUBLIC -//W3C//DTD HTML 3.2//EN>\n"
            "<HTML>\n<HEAD>\n <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
            " <TITLE>T&amp;T</TITLE>\n</HEAD>\n\n"
            "<BODY BACKCOLOR=\"#FFFFFF\" TEXT=\"#000000\">\n"
            "<TABLE width=\"100%\" border=1 cellspacing=\"0\" align=\"CENTER\">\n"
            "<TR align=\"LEFT\"><TD bgcolor=\"#FFFFFF\"><FONT face=\"Arial\" size=1>x&lt;y</FONT>"
            "<TD bgcolor=\"#FFFFFF\"><FONT face=\"Arial\" size=1>1</FONT> \n"
            "<TD bgcolor=\"#123456\"><FONT face=\"Arial\" size=1>x&lt;y</FONT>"
            "<TD bgcolor=\"#123456\"><FONT face=\"Arial\" size=1>1</FONT> \n"
            "<TR align=\"LEFT\"><TD bgcolor=\"#FFFFFF\"><FONT face=\"Arial\" size=1>x&lt;y</FONT>"
            "<TD bgcolor=\"#FFFFFF\"><FONT face=\"Arial\" size=1>1</FONT> \n"
            "\n</TABLE><p>&nbsp;</p><hr>\n</BODY>\n</HTML>\n");
  // Appending to the existing file writes no second head.
  ASSERT_EQ(writer.OpenDocument(file, 1, HTML_APPEND, nullptr, 0, 0), 1);
  EXPECT_EQ(writer.CloseDocument(0), 1);
  const std::string text = WholeFile(file);
  // The search starts at 1 to skip the DOCTYPE the file begins with, so any hit would be a second
  // head.
  EXPECT_EQ(text.find("<!DOCTYPE", 1), std::string::npos);
}

TEST(ReportLog, EventsAreStampedAndCut) {
  CReportLog log;
  // AddEvent with no detail gives kind 1 with empty time of day and detail but a stamp;
  // AddTimedEvent gives kind 0 with an eight-character time.
  log.AddEvent("started", nullptr);
  log.AddTimedEvent(std::string(300, 'm').c_str(), "/a/file");
  ASSERT_EQ(log.events().size(), 2u);
  EXPECT_EQ(log.events()[0].kind, 1);
  EXPECT_TRUE(log.events()[0].timeOfDay.empty());
  EXPECT_TRUE(log.events()[0].detail.empty());
  EXPECT_FALSE(log.events()[0].stamp.empty());
  EXPECT_EQ(log.events()[1].kind, 0);
  EXPECT_EQ(log.events()[1].timeOfDay.size(), 8u);
  EXPECT_EQ(log.events()[1].message.size(), 259u);
  // A limit of 3 would split the second two-byte sequence, so only the first is kept.
  EXPECT_EQ(CutUtf8("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9");
  for (int i = 0; i < 40; ++i) log.AddColumn(i);
  EXPECT_EQ(log.columnTitleIds().size(), 32u);
}
