// One archive of each kind opened in the window: the Ratio column means packed
// against original size and the Modified column has one form (four-digit year)
// for all of them, and at the first show no column cuts its texts.
#include <filesystem>
#include <map>
#include <regex>
#include <set>


#include "BrontalExplorerListView.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "ListColumns.h"
#include "NumberTexts.h"
#include "ShellTypeCache.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class EntryTexts : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    CreateFrame();
    static EngineLoader engine;
    if (engine.engine() == nullptr) {
      ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine.error();
    }
    list_ = frame_->GetListView();
    list_->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
        MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine.engine()));
    list_->SetFolderView(false);  // every file of the archive in one list
    ShowFrame(wxRect(0, 0, 1000, 600));
  }
  void TearDown() override { CloseFrame(); }

  CBrontalExplorerListView* list_ = nullptr;
};

}  // namespace

TEST_F(EntryTexts, OneRatioAndOneDateFormForEveryKind) {
  const char* const archives[] = {
      "platform/zipkit/tests/fixtures/folders.zip",  "engine/arj/tests/fixtures/method1.arj",
      "engine/lha/fuzz/corpus/h2_lh5.lzh",           "engine/gziptar/tests/fixtures/tar_ustar.tar",
      "engine/cab/tests/fixtures/mszip.cab",         "tests/fixtures/outside/rar-rarfile/rar3-solid.rar",
  };
  const std::regex date(R"(\d\d/\d\d/\d{4}  \d\d:\d\d:\d\d)");
  for (const char* archive : archives) {
    SCOPED_TRACE(archive);
    ASSERT_EQ(frame_->OpenArchive(std::string(BRONTAL_SOURCE_ROOT) + "/" + archive, ""), 0);
    const ArchiveListing& listing = list_->listing();
    ASSERT_GT(listing.RowCount(), 0u);
    bool compressed = false;
    for (size_t row = 0; row < listing.RowCount(); ++row) {
      const ArchiveItem& item = listing.Row(row);
      SCOPED_TRACE(item.name);
      const int64_t r = std::min<int64_t>(
          number_text::ComputeRatioPerMille(static_cast<int64_t>(item.packedSize), static_cast<int64_t>(item.originalSize)),
          1000);
      // An estimate (a CAB file's share of its folder) is marked as one.
      std::string ratio = listing.ColumnTextOf(row, COL_RATIO);
      if (ratio.starts_with('~')) ratio.erase(0, 1);
      EXPECT_EQ(ratio, std::to_string(r / 10) + "." + std::to_string(r % 10) + "%");
      // A column the kind holds nothing for is empty: a tar keeps no CRC.
      if (std::string(archive).ends_with(".tar")) {
        EXPECT_EQ(listing.ColumnTextOf(row, COL_CRC), "");
        EXPECT_TRUE(std::regex_match(listing.ColumnTextOf(row, COL_ATTRIBUTE), std::regex("[-dlpcbs]([-r][-w][-xsStT]){3}")))
            << listing.ColumnTextOf(row, COL_ATTRIBUTE);
      }
      EXPECT_TRUE(std::regex_match(listing.ColumnTextOf(row, COL_MODIFIED), date)) << listing.ColumnTextOf(row, COL_MODIFIED);
      compressed = compressed || item.packedSize < item.originalSize;
    }
    if (std::string(archive).find(".tar") == std::string::npos) {
      EXPECT_TRUE(compressed) << "a ratio below 100%";
    }

    // Each column, as wide as it first shows, holds its title and its texts.
    for (unsigned i = 0; i < list_->GetColumnCount(); ++i) {
      wxDataViewColumn* column = list_->GetColumn(i);
      const int kind = static_cast<int>(column->GetModelColumn());
      if (kind == COL_NAME || kind == COL_TYPE || kind == COL_PATH) continue;  // free-length texts
      int widest = list_->GetTextExtent(column->GetTitle()).x;
      for (size_t row = 0; row < listing.RowCount(); ++row)
        widest = std::max(widest, list_->GetTextExtent(wxString::FromUTF8(listing.ColumnTextOf(row, kind))).x);
      EXPECT_GE(column->GetWidth(), widest + 8) << column->GetTitle();
    }
  }
}

// A TAR's pipe, devices and link show their own type and mode letter, as
// `tar tv` does; a file and a hard link to it as files.
TEST_F(EntryTexts, SpecialTarEntriesShowTheirKind) {
  ASSERT_EQ(frame_->OpenArchive(std::string(BRONTAL_SOURCE_ROOT) + "/bench/tests/fixtures/special-entries.tar", ""), 0);
  const ArchiveListing& listing = list_->listing();
  std::map<std::string, std::pair<std::string, std::string>> shown;  // name: type, mode
  for (size_t row = 0; row < listing.RowCount(); ++row)
    shown[listing.ColumnTextOf(row, COL_NAME)] = {listing.ColumnTextOf(row, COL_TYPE),
                                                  listing.ColumnTextOf(row, COL_ATTRIBUTE)};
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown["pipe"].second, "prw-r-----");
  EXPECT_EQ(shown["tty"].second, "crw--w----");
  EXPECT_EQ(shown["disk"].second, "brw-rw----");
  EXPECT_EQ(shown["link"].second, "lrwxrwxrwx");
  EXPECT_EQ(shown["same"].second, "-rw-r--r--");
  std::set<std::string> kinds;
  for (const char* name : {"pipe", "tty", "disk", "link"}) {
    EXPECT_NE(shown[name].first, shown["same"].first) << name;
    kinds.insert(shown[name].first);
  }
  EXPECT_EQ(kinds.size(), 4u) << "each kind its own type";
  EXPECT_EQ(shown["a.txt"].first, ShellTypeCache().GetShellTypeName("a.txt"));
}
