#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>

#include "MessageBox.h"
#include "ProgramProfile.h"
#include "StringTable.h"
#include "TemporaryHive.h"
#include "WarnMessageBoxOnOff.h"
#include "WarningBoxStore.h"

namespace {

const StringTableEntry kWarningTexts[] = {
    {6012, "Brontal Explorer 2.5 Warning!"},
    {420, "Folder '%s' not found. Create folder?"},
};
const CStringTable kWarningTable(kWarningTexts);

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

// The box flashes while it waits for an answer. Answered by a button (not by a
// click on the box, which ends the flashing), nothing of the flash outlives it:
// the desktop's timed reset of an attention request once reached the window
// after it was gone (a warning of a dead widget, a write into a dead frame).
TEST_F(WarnMessageBoxTest, NothingOfItsFlashingOutlivesTheAnsweredBox) {
  // Over the program's window, which keeps the focus: the box is not active.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner");
  frame->Show();
  frame->Raise();
  frame->SetFocus();
  for (int i = 0; i < 20 && !frame->IsActive(); ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(20);
  }
  {
    CWarnMessageBoxOnOff box("Confirm", "Delete the archive?", "AreYouSureOnZipDelete", frame, true);
    box.CallAfter([&box] {
      for (int i = 0; i < 10; ++i) {  // a few flashes
        wxTheApp->Yield(true);
        wxMilliSleep(100);
      }
      wxCommandEvent click(wxEVT_BUTTON, wxID_NO);
      click.SetEventObject(box.FindWindow(wxID_NO));
      box.ProcessWindowEvent(click);
    });
    EXPECT_EQ(box.DoModal(), IDCANCEL);
  }
  // Past the toolkit's five seconds: the listener fails the test on its warnings.
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(5500);
       std::chrono::steady_clock::now() < end;) {
    wxTheApp->Yield(true);
    wxMilliSleep(20);
  }
  frame->Destroy();
}

TEST_F(WarnMessageBoxTest, TextsFromTheStringTableWithTheArgumentInPlace) {
  RegisterProgramStringTable(&kWarningTable);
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

// An entry's long name is shown whole, over lines, in a box of normal width;
// a name too long for a few lines keeps its start and its end.
TEST_F(WarnMessageBoxTest, ALongNameIsShownOverLinesInABoxOfNormalWidth) {
  const std::string name = "b-" + std::string(120, 'b') + "-end.txt";
  const std::string huge = "c-" + std::string(5000, 'c') + "-last.txt";
  for (const std::string& shown : {name, huge}) {
    SCOPED_TRACE(shown.size());
    CWarnMessageBoxOnOff box("Error!", "The entry could not be extracted:\n'" + shown + "' & more", "X", nullptr, false);
    EXPECT_LT(box.GetSize().x, box.FromDIP(700));
    auto* message = static_cast<wxStaticText*>(box.FindWindow(CWarnMessageBoxOnOff::kMessageId));
    ASSERT_NE(message, nullptr);
    EXPECT_LT(message->GetSize().x, box.GetSize().x);
    wxString text = message->GetLabelText();
    text.Replace("\n", "");
    const std::string joined = text.utf8_string();
    EXPECT_NE(joined.find("The entry could not be extracted:'"), std::string::npos) << joined;
    EXPECT_NE(joined.find("' & more"), std::string::npos) << joined;
    if (shown == name) {
      EXPECT_NE(joined.find(name), std::string::npos) << joined;
    } else {
      EXPECT_NE(joined.find("'c-cccc"), std::string::npos) << joined;
      EXPECT_NE(joined.find("cccc-last.txt'"), std::string::npos) << joined;
      EXPECT_NE(joined.find("..."), std::string::npos) << joined;
      const wxString lines = message->GetLabelText();
      EXPECT_LE(std::count(lines.begin(), lines.end(), '\n'), 6) << lines.utf8_string();
    }
  }
}

// For a moment before the window manager has placed it, the box can be given
// less room than its controls need: it is not laid out at that size, so no
// control is squeezed below its own (the toolkit would warn of the check box).
TEST_F(WarnMessageBoxTest, ASizeBelowItsControlsLeavesThemWhole) {
  CWarnMessageBoxOnOff box("Folder not found", "Folder '/tmp/x' not found. Create folder?", "X", nullptr, true);
  wxCheckBox* check = box.GetDontShowCheckBox();
  const wxSize whole = check->GetSize();
  box.Show();
  for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
  box.SetMinSize(wxDefaultSize);
  box.SetMaxSize(wxDefaultSize);
  box.SetClientSize(wxSize(box.FromDIP(60), box.FromDIP(40)));
  for (int i = 0; i < 50; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(2);
  }
  EXPECT_GE(check->GetSize().x, whole.x);
  box.Hide();
}

// Only a program with a place that shows silenced boxes again tells of it, and
// the tip is whole within the box.
TEST_F(WarnMessageBoxTest, TheResetTipOnlyWhereTheProgramHasThePlace) {
  const auto tipOf = [](CWarnMessageBoxOnOff& box) -> wxStaticText* {
    for (wxWindow* child : box.GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel().Contains("Settings/General"))
        return text;
    return nullptr;
  };
  {
    CWarnMessageBoxOnOff box("Heading", "Message", "X", nullptr, true);
    EXPECT_EQ(tipOf(box), nullptr);
  }
  CWarnMessageBoxOnOff::ShowResetTip();
  CWarnMessageBoxOnOff box("Heading", "Message", "X", nullptr, true);
  wxStaticText* tip = tipOf(box);
  ASSERT_NE(tip, nullptr);
  wxString text = tip->GetLabel();
  text.Replace("\n", " ");
  EXPECT_EQ(text, "Tip: You can reset the display of warning messages in the Settings/General Pane");
  EXPECT_LE(tip->GetRect().GetRight(), box.GetClientSize().x);
  EXPECT_GE(tip->GetSize().x, tip->GetBestSize().x);
}

}  // namespace
