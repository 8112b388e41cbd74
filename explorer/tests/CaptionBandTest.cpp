// The caption band as the user meets it: its right-click menu holds the view
// switches with their keys and checks and runs them, a press-and-drag on it
// moves the window, the maker's name is a link to the maker's page, and a
// recent archive that is gone leaves the box while the open one stays chosen.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/bmpcbox.h>
#include <wx/evtloop.h>
#include <wx/hyperlink.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "AboutBoxGenericModule.h"
#include "Accelerators.h"
#include "BrontalExplorerListView.h"
#include "DynamicHelpPane.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "MainFrame.h"
#include "MyFormCaption.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "UserDrivenWindow.h"
#include "WxMessageBox.h"
#include "XTestHand.h"
#include "ZipProgressDlg.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class CaptionBand : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_);
    OpenFrame(wxRect(100, 100, 800, 560));
    Wait(300);
    band_ = frame_->GetCaptionView();
  }
  void TearDown() override {
    CloseFrame(50);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
  // A point of the band itself, away from its controls (left of the name).
  wxPoint BandPoint() const { return band_->ClientToScreen(wxPoint(band_->FromDIP(3), band_->GetClientSize().y - 3)); }

  CMyFormCaption* band_ = nullptr;
  CTempFileList temps_;
  std::string work_;
};

}  // namespace

// The menu's items in order, with their keys, checked as the window shows its
// parts; choosing one with the keyboard runs it in the frame.
TEST_F(CaptionBand, RightClickMenuHoldsTheViewSwitchesAndRunsThem) {
  std::unique_ptr<wxMenu> menu(band_->CreateViewMenu());
  std::vector<std::string> labels;
  for (wxMenuItem* item : menu->GetMenuItems())
    labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  EXPECT_EQ(labels, (std::vector<std::string>{"&Always On Top", "-", "ZIP &TreeView Pane\tCtrl+Shift+T",
                                              "&ZIP Main Toolbar\tCtrl+3", "ZI&P Operations Toolbar\tCtrl+4", "-",
                                              "Help Window\tCtrl+5", "Hints and Tips Window\tCtrl+6"}));
  const auto checked = [&](int command) { return menu->FindItem(WindowCommandId(command))->IsChecked(); };
  EXPECT_FALSE(checked(606));
  EXPECT_EQ(checked(1711), frame_->IsTreePaneShown());
  EXPECT_TRUE(checked(59548));
  EXPECT_EQ(checked(59560), frame_->IsPaneShown(frame_->GetHelpPane()));

#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  // Right-click, then the first item with the keyboard: Always On Top.
  XTestHand hand;
  ASSERT_TRUE(hand.Do([&](XTestHand& h) {
    h.Click(BandPoint(), 3);
    h.Pause(400);
    h.Key(XK_Down);
    h.Key(XK_Return);
    h.Pause(200);
  }));
  Wait(200);
  EXPECT_TRUE(frame_->IsAlwaysOnTop());
  std::unique_ptr<wxMenu> again(band_->CreateViewMenu());
  EXPECT_TRUE(again->FindItem(WindowCommandId(606))->IsChecked());
#endif
}

// Pressing on the band and dragging moves the whole window, as its title bar does.
TEST_F(CaptionBand, DraggingTheBandMovesTheWindow) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  const wxPoint before = frame_->GetScreenPosition();
  const wxPoint from = BandPoint();
  XTestHand hand;
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Drag(from, from + wxPoint(120, 80)); }));
  Wait(300);
  const wxPoint moved = frame_->GetScreenPosition() - before;
  EXPECT_NEAR(moved.x, 120, 12) << "at " << frame_->GetScreenPosition().x << "," << frame_->GetScreenPosition().y;
  EXPECT_NEAR(moved.y, 80, 12);
#endif
}

// The maker's name is a link; following it shows the About box (the product
// has no web site to open).
TEST_F(CaptionBand, MakersNameOpensTheAboutBox) {
  wxHyperlinkCtrl* link = band_->makerLink();
  EXPECT_EQ(link->GetLabel(), "by Brontal LLC");
  UserScript user;
  user.Then<CAboutBoxGenericModule>([](CAboutBoxGenericModule& box) { box.EndModal(wxID_OK); });
  wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
  link->GetEventHandler()->ProcessEvent(click);
  user::Settle();
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// A recent archive that has gone is said and dropped when chosen, and the
// archive that was chosen before stays the box's choice.
TEST_F(CaptionBand, AGoneRecentArchiveLeavesTheBoxAndTheOpenOneStaysChosen) {
  UserScript user;
  std::string said;
  user.Then<wxMessageDialog>([&](wxMessageDialog& box) {
    said = box.GetMessage().utf8_string();
    user::AnswerNative(box, -5);
  });
  const std::string kept = work_ + "kept.zip";
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", kept);
  std::ofstream(work_ + "gone.zip") << "x";
  band_->AddRecentArchive(work_ + "gone.zip");
  ASSERT_EQ(frame_->OpenArchive(kept, ""), 0);
  fs::remove(work_ + "gone.zip");
  wxBitmapComboBox* box = band_->recentBox();
  ASSERT_EQ(box->GetCount(), 2u);
  box->SetSelection(1);
  wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
  chosen.SetEventObject(box);
  chosen.SetInt(1);
  box->GetEventHandler()->ProcessEvent(chosen);
  Wait(100);
  EXPECT_NE(said.find("gone.zip' is no longer there"), std::string::npos) << said;
  ASSERT_EQ(box->GetCount(), 1u);
  EXPECT_EQ(box->GetStringSelection().utf8_string(), kept);
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), kept);
}

// An archive chosen in the box opens, and the entry list takes the keyboard.
TEST_F(CaptionBand, ARecentArchiveChosenOpensWithTheListFocused) {
  const std::string first = work_ + "first.zip", second = work_ + "second.zip";
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", first);
  fs::copy_file(first, second);
  ASSERT_EQ(frame_->OpenArchive(second, ""), 0);
  ASSERT_EQ(frame_->OpenArchive(first, ""), 0);
  wxBitmapComboBox* box = band_->recentBox();
  box->SetFocus();
  Wait(100);
  const int at = box->FindString(wxString::FromUTF8(second), true);
  ASSERT_NE(at, wxNOT_FOUND);
  box->SetSelection(at);
  wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
  chosen.SetEventObject(box);
  chosen.SetInt(at);
  box->GetEventHandler()->ProcessEvent(chosen);
  Wait(200);
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), second);
  wxWindow* focus = wxWindow::FindFocus();
  CBrontalExplorerListView* list = frame_->GetListView();
  EXPECT_TRUE(focus == list || (focus != nullptr && list->IsDescendant(focus)))
      << "focus on " << (focus ? focus->GetClassInfo()->GetClassName() : L"nothing");
}

// At the first start's width the label reads (a contrast of 4.5:1 at least
// against the band) and nothing is painted under it but the band: the right
// picture never covers the text. Read from the screen, as the user sees it.
TEST_F(CaptionBand, LabelReadsAndIsClearOfThePictureAtTheDefaultWidth) {
  EXPECT_GE(CMyFormCaption::ContrastRatio(CMyFormCaption::ReadableOn(wxColour(205, 199, 194), wxColour(255, 240, 255)),
                                          wxColour(205, 199, 194)),
            4.5);
  EXPECT_EQ(CMyFormCaption::ReadableOn(wxColour(60, 40, 90), wxColour(255, 240, 255)), wxColour(255, 240, 255))
      << "the band's own colour where it reads";
  frame_->SetSize(frame_->FromDIP(wxSize(535, 735)));
  Wait(300);
  band_->Refresh();
  band_->Update();
  Wait(100);
  const wxRect label = band_->LabelRect();
  ASSERT_GT(label.width, 20);
  wxBitmap shot(label.width, label.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    const wxPoint at = band_->ClientToScreen(label.GetPosition());
    memory.Blit(0, 0, label.width, label.height, &screen, at.x, at.y);
  }
  const wxImage image = shot.ConvertToImage();
  const wxColour band = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  // The pixel that stands out most is the text's own colour.
  wxColour text = band;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
      if (CMyFormCaption::ContrastRatio(pixel, band) > CMyFormCaption::ContrastRatio(text, band)) text = pixel;
    }
  EXPECT_GE(CMyFormCaption::ContrastRatio(text, band), 4.5)
      << "text " << text.GetAsString(wxC2S_HTML_SYNTAX) << " on " << band.GetAsString(wxC2S_HTML_SYNTAX);
  // Every pixel is the band, the text or a blend of the two (anti-aliasing).
  int strays = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      double best = 1e9;
      for (int step = 0; step <= 32; ++step) {
        const double t = step / 32.0;
        const double dr = image.GetRed(x, y) - (band.Red() + t * (text.Red() - band.Red()));
        const double dg = image.GetGreen(x, y) - (band.Green() + t * (text.Green() - band.Green()));
        const double db = image.GetBlue(x, y) - (band.Blue() + t * (text.Blue() - band.Blue()));
        best = std::min(best, dr * dr + dg * dg + db * db);
      }
      strays += best > 40 * 40;
    }
  EXPECT_EQ(strays, 0) << "pixels of something else (the right picture) under the label";
}

// A press and drag inside the progress window of an operation moves the main
// window, as a drag of its title bar does.
TEST_F(CaptionBand, DraggingInTheProgressWindowMovesTheMainWindow) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  CZipProgressDlg progress(frame_);
  progress.Start("Working");
  progress.Show();
  Wait(300);
  const wxPoint before = frame_->GetScreenPosition();
  // Left of the "Total Progress" label's line, away from Stop.
  wxWindow* label = wxWindow::FindWindowById(1356, &progress);
  ASSERT_NE(label, nullptr);
  const wxPoint from = label->ClientToScreen(wxPoint(3, label->GetSize().y / 2));
  XTestHand hand;
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Drag(from, from + wxPoint(90, 60)); }));
  Wait(300);
  const wxPoint moved = frame_->GetScreenPosition() - before;
  EXPECT_NEAR(moved.x, 90, 12) << "at " << frame_->GetScreenPosition().x << "," << frame_->GetScreenPosition().y;
  EXPECT_NEAR(moved.y, 60, 12);
  EXPECT_FALSE(progress.IsStopRequested());
  progress.Hide();
#endif
}
