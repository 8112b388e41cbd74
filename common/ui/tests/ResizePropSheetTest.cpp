/*
 * Tests how the resizable property sheet persists to the program profile under its own section. It
 * checks the page index it reopens on and stores on close, a 44-byte window placement record, and
 * fallbacks for an out-of-range index or a short record. It also checks that an off-screen
 * placement is moved back onto a display and that pages carry help topics. RunSheet queues a
 * callback with CallAfter that runs inside the modal loop DoModal starts: it records the opening
 * page, switches pages and ends the dialog.
 */
#include <gtest/gtest.h>
#include <wx/bookctrl.h>

#include "MyResizePropPage.h"
#include "MyResizePropSheet.h"
#include "ProgramProfile.h"
#include "TemporaryHive.h"

namespace {

constexpr char kSection[] = "DialogSheets\\ShowSettings";

// Opens the sheet, notes the page it opened on, switches to `switchTo` and
// closes it with `button`.
int RunSheet(CMyResizePropSheet& sheet, int* openedOn, int switchTo, int button) {
  // The callback has to be queued before DoModal, which blocks until EndModal is called from
  // inside the loop.
  sheet.CallAfter([&sheet, openedOn, switchTo, button] {
    *openedOn = sheet.GetBookCtrl()->GetSelection();
    // A negative switchTo leaves the sheet on the page it opened on.
    if (switchTo >= 0) sheet.GetBookCtrl()->SetSelection(switchTo);
    sheet.EndModal(button);
  });
  return sheet.DoModal();
}

void AddPages(CMyResizePropSheet& sheet) {
  for (const char* title : {"General", "Folders", "View"}) sheet.AddPage(new CMyResizePropPage(), title);
}

class ResizePropSheetTest : public ::testing::Test {
 protected:
  // The profile is chosen before any sheet reads or writes, so the section lands in the fixture's
  // temporary hive.
  void SetUp() override { SetProgramProfile(kExplorerProfileTitle); }
  TemporaryHive hive_;
};

TEST_F(ResizePropSheetTest, ReopensOnTheStoredPageAndStoresItWhateverClosesIt) {
  ProgramProfile().WriteInt(kSection, "CurrentPageIndx", 2);
  int openedOn = -1;
  {
    // A start page of -1 means the stored index is used, which is 2 here.
    CMyResizePropSheet sheet("Settings", kSection, -1, 0, nullptr);
    AddPages(sheet);
    EXPECT_EQ(RunSheet(sheet, &openedOn, 1, wxID_CANCEL), wxID_CANCEL);
    EXPECT_EQ(openedOn, 2);
  }
  // The sheet was cancelled while on page 1, yet 1 is stored, so the index is saved however the
  // sheet closes; the default of 9 would show a missing value.
  EXPECT_EQ(ProgramProfile().GetInt(kSection, "CurrentPageIndx", 9), 1u);
  std::vector<uint8_t> placement;
  ASSERT_TRUE(ProgramProfile().GetBinary(kSection, "WindowPlacement", &placement));
  EXPECT_EQ(placement.size(), 44u);

  CMyResizePropSheet explicitStart("Settings", kSection, 0, 0, nullptr);
  AddPages(explicitStart);
  RunSheet(explicitStart, &openedOn, -1, wxID_OK);
  EXPECT_EQ(openedOn, 0) << "an explicit start page wins over the stored one";
}

TEST_F(ResizePropSheetTest, ABadStoredPageOrPlacementFallsBackQuietly) {
  // Index 7 exceeds the three pages and the record is 43 bytes, one short of 44: both are ignored
  // and the sheet opens on page 0.
  ProgramProfile().WriteInt(kSection, "CurrentPageIndx", 7);
  const std::vector<uint8_t> shortRecord(43, 1);
  ProgramProfile().WriteBinary(kSection, "WindowPlacement", shortRecord.data(), shortRecord.size());
  CMyResizePropSheet sheet("Settings", kSection, -1, 0, nullptr);
  AddPages(sheet);
  int openedOn = -1;
  RunSheet(sheet, &openedOn, -1, wxID_OK);
  EXPECT_EQ(openedOn, 0);
}

TEST_F(ResizePropSheetTest, PlacementIsPutBackOnAVisibleDisplay) {
  WindowPlacement far;
  // A normal rectangle at 20000,20000 lies off the displays, and the sheet is expected to appear
  // below 5000 on both axes.
  far.normal = {20000, 20000, 20500, 20400};
  const auto record = far.Encode();
  ProgramProfile().WriteBinary(kSection, "WindowPlacement", record.data(), record.size());
  CMyResizePropSheet sheet("Settings", kSection, -1, 0, nullptr);
  AddPages(sheet);
  wxRect shown;
  sheet.CallAfter([&] {
    shown = sheet.GetRect();
    sheet.EndModal(wxID_OK);
  });
  sheet.DoModal();
  EXPECT_LT(shown.GetLeft(), 5000);
  EXPECT_LT(shown.GetTop(), 5000);
}

TEST_F(ResizePropSheetTest, PagesCarryTheirHelpTopics) {
  CMyResizePropSheet sheet("Information", "DialogSheets\\ArchiveInfoPnl", 0, 0, nullptr);
  auto* page = new CMyResizePropPage();
  sheet.AddPage(page, "Info");
  // A new page's topic is "index.html" until SetHelpTopic replaces it; the first page added is the
  // active one.
  EXPECT_EQ(page->GetHelpTopic(), "index.html");
  page->SetHelpTopic("explorer zip file_info_page.html");
  EXPECT_EQ(sheet.GetActivePropPage(), page);
  EXPECT_EQ(sheet.GetActivePropPage()->GetHelpTopic(), "explorer zip file_info_page.html");
}

}  // namespace
