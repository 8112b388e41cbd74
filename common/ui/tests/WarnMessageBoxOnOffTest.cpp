#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include "MessageBox.h"
#include "ProgramProfile.h"
#include "StringTable.h"
#include "TemporaryHive.h"
#include "WarnMessageBoxOnOff.h"
#include "WarningBoxStore.h"

namespace {

const StringTableEntry kTexts[] = {
    {6012, "Brontal Explorer 2.5 Warning!"},
    {420, "Folder '%s' not found. Create folder?"},
};
const CStringTable kTable(kTexts);

// Answers the box from inside its modal loop.
int Answer(CWarnMessageBoxOnOff& box, bool tick, int button) {
  box.CallAfter([&box, tick, button] {
    if (box.GetDontShowCheckBox()->IsEnabled()) box.GetDontShowCheckBox()->SetValue(tick);
    wxCommandEvent click(wxEVT_BUTTON, button);
    click.SetEventObject(box.FindWindow(button));
    box.ProcessWindowEvent(click);
  });
  return box.DoModal();
}

class WarnMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramProfile(kExplorerProfileTitle); }
  TemporaryHive hive_;
};

TEST_F(WarnMessageBoxTest, YesWithTheBoxTickedSilencesItAndNoStoresNothing) {
  {
    CWarnMessageBoxOnOff box("Confirm", "Delete the archive?", "AreYouSureOnZipDelete", nullptr, true);
    EXPECT_EQ(Answer(box, true, wxID_NO), IDCANCEL);
  }
  EXPECT_EQ(ProgramProfile().GetInt(kWarningBoxesSection, "AreYouSureOnZipDelete", 99), 99u);
  {
    CWarnMessageBoxOnOff box("Confirm", "Delete the archive?", "AreYouSureOnZipDelete", nullptr, true);
    EXPECT_EQ(Answer(box, true, wxID_YES), IDOK);
  }
  EXPECT_EQ(ReadWarningBoxState("AreYouSureOnZipDelete"), 1);
  CWarnMessageBoxOnOff silenced("Confirm", "Delete the archive?", "AreYouSureOnZipDelete", nullptr, true);
  EXPECT_TRUE(silenced.IsSilenced());
  EXPECT_EQ(silenced.DoModal(), IDOK);
  EXPECT_FALSE(silenced.IsShown());
}

TEST_F(WarnMessageBoxTest, ErrorNoticesCannotBeSilenced) {
  CWarnMessageBoxOnOff box("Error", "CRC error", "ExtractionError", nullptr, false);
  EXPECT_FALSE(box.GetDontShowCheckBox()->IsEnabled());
  EXPECT_EQ(Answer(box, true, wxID_YES), IDOK);
  EXPECT_EQ(ProgramProfile().GetInt(kWarningBoxesSection, "ExtractionError", 99), 0u);
}

TEST_F(WarnMessageBoxTest, TextsFromTheStringTableWithTheArgumentInPlace) {
  RegisterProgramStringTable(&kTable);
  CWarnMessageBoxOnOff box(6012, 420, "FolderPathNotFound", nullptr, "/home/u/new", false);
  EXPECT_EQ(box.GetHeading(), "Brontal Explorer 2.5 Warning!");
  EXPECT_EQ(box.GetMessageText(), "Folder '/home/u/new' not found. Create folder?");
  RegisterProgramStringTable(nullptr);

  CWarnMessageBoxOnOff plain("Heading", "100% as %s written", "X", nullptr, true);
  EXPECT_EQ(plain.GetMessageText(), "100% as %s written");
}

TEST_F(WarnMessageBoxTest, WidensButNeverGrowsTaller) {
  CWarnMessageBoxOnOff box("Heading", "Message", "X", nullptr, true);
  const wxSize size = box.GetSize();
  EXPECT_EQ(box.GetMaxSize().GetHeight(), size.GetHeight());
  EXPECT_EQ(box.GetMaxSize().GetWidth(), -1);
}

}  // namespace
