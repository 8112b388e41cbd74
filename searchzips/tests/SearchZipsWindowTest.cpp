// The search window driven as a user drives it: buttons, menu commands and the
// modal dialogs they open, on the real controls.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>

#include "BrontalSearchFormViewPanel.h"
#include "BrontalSearchZipsPane.h"
#include "HelpCoverage.h"
#include "SearchZipsFrame.h"
#include "ModalDriver.h"
#include "MyHistoryComboBox.h"
#include "OpenZipSearchPrjDlg.h"
#include "Registry.h"
#include "SaveZipSearchPrjDlg.h"
#include "SearchZIPFilesListCtrl.h"
#include "SearchZipsApp.h"
#include "StderrCapture.h"
#include "TypingHand.h"
#include "WarnMessageBoxOnOff.h"
#include "WindowManager.h"
#include "WxTestEnvironment.h"
#include "SearchZipsStrings.h"
#include "WxText.h"
#include "ZipSearchProjects.h"
#include "TestPaths.h"

// Last: Xlib's macros would take names the headers above use.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

const auto* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment("searchzips_gui_tests"));
const fs::path kFixtures = fs::path(BRONTAL_SOURCE_ROOT) / "searchzips/core/tests/fixtures";

void ForgetProgramSettings() {
  RegDeleteTree(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer FindZips");
}

CMainFrame* OpenFrame() {
  InitSearchZipsProgram();
  auto* frame = new CMainFrame();
  frame->Show();
  wxYield();
  return frame;
}

void CloseFrame(CMainFrame* frame) {
  frame->Close(true);
  wxYield();
}

template <class Condition>
bool WaitFor(Condition done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Click(wxWindow* parent, int id) { ClickButton(parent, id); }

void RunCommand(wxFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  frame->ProcessWindowEvent(event);
}

template <class T>
T* Control(wxWindow* parent, int id) {
  return dynamic_cast<T*>(parent->FindWindow(id));
}

std::string StatusText(CMainFrame* frame) { return FromWx(frame->GetStatusBar()->GetStatusText(0)); }

class SearchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetProgramSettings();
    root_ = fs::temp_directory_path() / ("searchzips-gui-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "sub");
    fs::copy_file(kFixtures / "deep_folder.zip", root_ / "first.zip");
    fs::copy_file(kFixtures / "streamed_then_match.zip", root_ / "sub" / "second.zip");
    std::ofstream(root_ / "empty.zip").close();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Look In set as the user types it, then Search Now pressed.
  void Search(CMainFrame* frame) {
    Control<wxComboBox>(frame->pane(), CBrontalSearchZipsPane::kLookInId)->SetValue(ToWx(root_.string()));
    Click(frame->pane(), CBrontalSearchZipsPane::kSearchNowId);
  }

  fs::path root_;
};

// The text under the results at the window's size: all of it, in lines that
// fit the column (none cut at the window's edge or shortened).
void ExpectSelectionTextWhole(CMainFrame* frame, const std::string& text) {
  wxTheApp->Yield(true);  // the texts are fitted once the column has its width
  auto* label = dynamic_cast<wxStaticText*>(frame->results()->FindWindow(CBrontalSearchFormViewPanel::kSelectionLabelId));
  ASSERT_NE(label, nullptr);
  std::string shown = FromWx(label->GetLabel());
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  EXPECT_EQ(shown, text);
  EXPECT_LE(label->GetBestSize().x, label->GetSize().x) << text;
  const wxRect column = label->GetScreenRect(), window = frame->GetScreenRect();
  EXPECT_LE(column.GetRight(), window.GetRight()) << text;
}

TEST(SearchZipsWindow, FirstStartSizeAndAHiddenPaneStaysHidden) {
  ForgetProgramSettings();
  CMainFrame* frame = OpenFrame();
  // 730 high, 600 wide or as wide as its status line needs (below).
  EXPECT_EQ(frame->GetSize().y, 730);
  EXPECT_GE(frame->GetSize().x, 600);
  EXPECT_LE(frame->GetSize().x, 800);
  const wxRect screen = wxDisplay(0u).GetGeometry();
  EXPECT_NEAR(frame->GetPosition().x, (screen.width - frame->GetSize().x) / 2, 2);
  EXPECT_TRUE(frame->splitter()->IsSplit());
  EXPECT_EQ(frame->splitter()->GetSashPosition(), CMainFrame::kPaneWidth);

  RunCommand(frame, CMainFrame::kOptionsView);  // View > "Search ZIP Files Options View"
  EXPECT_FALSE(frame->splitter()->IsSplit());
  CloseFrame(frame);

  frame = OpenFrame();
  EXPECT_FALSE(frame->splitter()->IsSplit());
  EXPECT_FALSE(frame->IsOptionsViewShown());
  // The pane's caption close button and the command bring it back and hide it again.
  RunCommand(frame, CMainFrame::kOptionsView);
  EXPECT_TRUE(frame->splitter()->IsSplit());
  Click(frame->pane(), CBrontalSearchZipsPane::kCaptionCloseId);
  EXPECT_FALSE(frame->splitter()->IsSplit());
  CloseFrame(frame);
}

// At the first start's size the status line shows its texts whole: the end of
// a search, a project loaded, a search under way in a folder of a usual depth.
TEST(SearchZipsWindow, TheFirstStartsStatusLineShowsItsTextsWhole) {
  ForgetProgramSettings();
  CMainFrame* frame = OpenFrame();
  wxStatusBar* bar = frame->GetStatusBar();
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(0, field));
  const std::string home = "/home/" + std::string(8, 'u');
  for (const std::string& text :
       {SearchEndStatus(false, 12345), SearchEndStatus(true, 12345),
        FormatText(kSearchZipsStringTable.Load(448), {std::string(CBrontalSearchZipsPane::kDefaultProjectName)}),
        SearchProgressStatus(home + "/Documents/Archives/2026", 12345)}) {
    const int needed = bar->GetTextExtent(ToWx(text)).x + frame->FromDIP(8);
    EXPECT_LE(needed, field.width) << text;
  }
  ExpectSelectionTextWhole(frame, kSearchZipsStringTable.Load(152));
  CloseFrame(frame);
}

// Under a window manager, as on a desktop, the window starts and closes without
// a word from the toolkit (its menu and tool bars once got a window 2 pixels wide).
// Started, typed into (each text box of the form, the size limits ticked, and
// the name box of Save Search) and closed under a window manager, the window
// makes the toolkit warn of nothing.
TEST(SearchZipsWindow, StartsTakesTypingAndClosesWithoutToolkitWarningsUnderAWindowManager) {
  ForgetProgramSettings();  // the search pane shown, as at a first start
  TestWindowManager windowManager;
  std::string printed;
  size_t typedInto = 0;
  {
    StderrCapture capture;
    CMainFrame* frame = OpenFrame();
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    WaitFor([&] { return std::chrono::steady_clock::now() > settled; });
    EXPECT_TRUE(frame->IsShown());
    wxWindow* pane = frame->pane();
    for (const int id : {CBrontalSearchZipsPane::kAtLeastCheckId, CBrontalSearchZipsPane::kAtMostCheckId}) {
      auto* box = Control<wxCheckBox>(pane, id);
      box->SetValue(true);
      wxCommandEvent tick(wxEVT_CHECKBOX, id);
      tick.SetEventObject(box);
      tick.SetInt(1);
      box->ProcessWindowEvent(tick);
    }
    typedInto += typing_hand::TypeIntoEveryTextBox(frame);
    Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId)->SetValue("");
    {
      ModalDriver driver;
      driver.When<CVornelSaveZipSearchPrj>([&](CVornelSaveZipSearchPrj* dialog) {
        typing_hand::Settle(200);
        typedInto += typing_hand::TypeIntoEveryTextBox(dialog);
        dialog->EndModal(wxID_CANCEL);
      });
      Click(pane, CBrontalSearchZipsPane::kSaveSearchId);
      EXPECT_TRUE(driver.done());
    }
    // Saved on closing under a name of its own.
    Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId)->SetValue("Typing tour");
    CloseFrame(frame);
    printed = capture.Stop();
  }
  ForgetProgramSettings();
  // Named, Look In, the name a found ZIP must contain, the two sizes, Switch to, the saved search's name.
  EXPECT_EQ(typedInto, 7u);
  for (const char* warning : {"Gtk-", "Gdk-", "GLib-"}) EXPECT_EQ(printed.find(warning), std::string::npos) << printed;
}

// Save Search's dialog leaves room for its whole title beside the frame's
// icon and buttons: laid out to its one box, the window manager cut the
// title's middle out ("Save ZIP File... arch Project").
TEST(SearchZipsWindow, SaveSearchDialogShowsItsWholeTitle) {
  ForgetProgramSettings();
  TestWindowManager windowManager;
  CMainFrame* frame = OpenFrame();
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  WaitFor([&] { return std::chrono::steady_clock::now() > settled; });
  wxWindow* pane = frame->pane();
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId)->SetValue("");
  std::string title;
  int width = 0, needed = 0;
  {
    ModalDriver driver;
    driver.When<CVornelSaveZipSearchPrj>([&](CVornelSaveZipSearchPrj* dialog) {
      typing_hand::Settle(200);
      title = dialog->GetTitle().utf8_string();
      wxClientDC dc(dialog);
      dc.SetFont(dialog->GetFont().Bold());
      // The title in a bold title font, beside an icon and three buttons of 24 px.
      needed = dc.GetTextExtent(dialog->GetTitle()).GetWidth() + dialog->FromDIP(4 * 24);
      width = dialog->GetSize().GetWidth();
      dialog->EndModal(wxID_CANCEL);
    });
    Click(pane, CBrontalSearchZipsPane::kSaveSearchId);
    EXPECT_TRUE(driver.done());
  }
  // Saved on closing under a name of its own, without asking again.
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId)->SetValue("Title check");
  CloseFrame(frame);
  ForgetProgramSettings();
  EXPECT_EQ(title, "Save ZIP Files Search Project");
  EXPECT_GE(width, needed);
}

// The status bar shows CAP, NUM and SCRL beside the texts while those keys are
// locked on the keyboard, whoever locked them.
TEST(SearchZipsWindow, StatusBarShowsTheLockedKeys) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const unsigned numMask = XkbKeysymToModifiers(display, XK_Num_Lock);
  const auto lock = [&](unsigned mask, bool on) {
    XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
    XFlush(display);
  };
  lock(LockMask | numMask, false);
  CMainFrame* frame = OpenFrame();
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_EQ(bar->GetFieldsCount(), 4);
  const auto shown = [&] {
    return std::vector<std::string>{bar->GetStatusText(1).utf8_string(), bar->GetStatusText(2).utf8_string(),
                                    bar->GetStatusText(3).utf8_string()};
  };
  using Texts = std::vector<std::string>;
  EXPECT_TRUE(WaitFor([&] { return shown() == Texts{"", "", ""}; }, 5)) << shown()[0] << shown()[1];
  lock(LockMask, true);
  EXPECT_TRUE(WaitFor([&] { return shown()[0] == "CAP"; }, 5));
  if (numMask != 0) {
    lock(numMask, true);
    EXPECT_TRUE(WaitFor([&] { return shown() == Texts{"CAP", "NUM", ""}; }, 5)) << shown()[1];
  }
  lock(LockMask | numMask, false);
  EXPECT_TRUE(WaitFor([&] { return shown() == Texts{"", "", ""}; }, 5));
  // The texts keep the first pane.
  frame->ShowStatusText("Ready");
  EXPECT_EQ(bar->GetStatusText(0), "Ready");
  CloseFrame(frame);
  XCloseDisplay(display);
}

// On a first start nothing is stored yet; a drop-down still lists what its box
// shows rather than opening as an empty strip. The text is listed before the
// list drops (GTK sizes the list before the program hears of the drop-down),
// also after the boxes were filled again (Clear Form, a chosen search).
TEST(SearchZipsWindow, FirstDropDownsListWhatTheBoxesShow) {
  ForgetProgramSettings();
  CMainFrame* frame = OpenFrame();
  const auto expectListed = [&](const char* when) {
    for (const int id : {CBrontalSearchZipsPane::kNamedId, CBrontalSearchZipsPane::kLookInId,
                         CBrontalSearchZipsPane::kContainsId, CBrontalSearchZipsPane::kProjectBoxId}) {
      auto* box = Control<wxComboBox>(frame->pane(), id);
      ASSERT_NE(box, nullptr) << id;
      if (box->GetValue().empty()) continue;
      EXPECT_NE(box->FindString(box->GetValue(), true), wxNOT_FOUND)
          << when << ": " << id << " shows \"" << box->GetValue() << "\"";
    }
  };
  expectListed("at start");
  Control<wxComboBox>(frame->pane(), CBrontalSearchZipsPane::kLookInId)->SetValue("/srv/elsewhere");
  Control<wxComboBox>(frame->pane(), CBrontalSearchZipsPane::kNamedId)->SetValue("backup*.zip");
  expectListed("after new texts");
  CloseFrame(frame);
}

TEST_F(SearchTree, SearchListsNewestFindFirstAndReportsTheCount) {
  CMainFrame* frame = OpenFrame();
  Search(frame);
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  CVornelSearchZIPFilesListCtrl* list = frame->results()->list();
  ASSERT_EQ(list->GetItemCount(), 2);
  // The start folder is listed before its subfolder, so the subfolder's find is on top.
  EXPECT_EQ(FromWx(list->GetItemText(0, 0)), "second.zip");
  EXPECT_EQ(FromWx(list->GetItemText(0, 1)), (root_ / "sub").string() + "/");
  EXPECT_EQ(FromWx(list->GetItemText(1, 0)), "first.zip");
  EXPECT_EQ(FromWx(list->GetItemText(1, 2)), "1KB");
  EXPECT_EQ(StatusText(frame), "Search complete, 2 files found!");
  ExpectSelectionTextWhole(frame, kSearchZipsStringTable.Load(134));

  // A contains mask narrows it to the archive holding the file.
  Control<wxComboBox>(frame->pane(), CBrontalSearchZipsPane::kContainsId)->SetValue("readme.TXT");
  Control<wxCheckBox>(frame->pane(), CBrontalSearchZipsPane::kIncludeSubfoldersId)->SetValue(false);
  Search(frame);
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(FromWx(list->GetItemText(0, 0)), "first.zip");
  EXPECT_EQ(StatusText(frame), "Search complete, 1 file found!");

  if (const char* hold = std::getenv("SEARCHZIPS_TEST_HOLD_MS")) {
    // Time for a screenshot of the finished search from outside, wide enough for every column.
    frame->SetSize(0, 0, 1100, 730);
    Control<wxComboBox>(frame->pane(), CBrontalSearchZipsPane::kContainsId)->SetValue("");
    Control<wxCheckBox>(frame->pane(), CBrontalSearchZipsPane::kIncludeSubfoldersId)->SetValue(true);
    Search(frame);
    WaitFor([&] { return !frame->pane()->IsSearching(); });
    for (int column = 0; column < 4; ++column) list->SetColumnWidth(column, wxLIST_AUTOSIZE);
    WaitFor([] { return false; }, std::atoi(hold) / 1000);
  }
  CloseFrame(frame);
}

// A Look In folder that is gone: the question comes before the list is touched;
// No keeps the rows and the count the status bar gives of them, Yes clears
// both. The box names no settings pane this program does not have.
TEST_F(SearchTree, AMissingLookInFolderAsksBeforeTheListGoes) {
  CMainFrame* frame = OpenFrame();
  Search(frame);
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  ASSERT_EQ(frame->results()->GetResultCount(), 2);
  const std::string status = StatusText(frame);
  auto* lookIn = Control<wxComboBox>(frame->pane(), CBrontalSearchZipsPane::kLookInId);
  for (const int answer : {wxID_NO, wxID_YES}) {
    lookIn->SetValue(ToWx((root_ / "gone").string()));
    int rowsWhileAsked = -1;
    bool tipShown = true;
    ModalDriver driver;
    driver.When<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff* box) {
      rowsWhileAsked = frame->results()->GetResultCount();
      tipShown = false;
      for (wxWindow* child : box->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel().Contains("Settings/General"))
          tipShown = true;
      ClickButton(box, answer);
    });
    Click(frame->pane(), CBrontalSearchZipsPane::kSearchNowId);
    ASSERT_TRUE(WaitFor([&] { return driver.done(); }));
    EXPECT_EQ(rowsWhileAsked, 2) << "the list went before the question";
    EXPECT_FALSE(tipShown);
    if (answer == wxID_NO) {
      EXPECT_EQ(frame->results()->GetResultCount(), 2);
      EXPECT_EQ(StatusText(frame), status);
    } else {
      EXPECT_EQ(frame->results()->GetResultCount(), 0);
      EXPECT_EQ(StatusText(frame), "");
    }
  }
  CloseFrame(frame);
}

// At the default size a found archive's name and size are whole: the columns
// are as wide as the font needs, and a small archive shows its bytes.
TEST_F(SearchTree, NamesAndSizesAreReadableAtTheDefaultSize) {
  CMainFrame* frame = OpenFrame();
  Search(frame);
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  CVornelSearchZIPFilesListCtrl* list = frame->results()->list();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(FromWx(list->GetItemText(0, 0)), "second.zip");
  EXPECT_EQ(FromWx(list->GetItemText(0, 2)), "336 bytes");
  const int iconAndMargins = 16 + list->FromDIP(24);
  for (const int column : {0, 2, 3}) {
    for (long row = 0; row < list->GetItemCount(); ++row) {
      const wxString text = list->GetItemText(row, column);
      EXPECT_LE(list->GetTextExtent(text).x + (column == 0 ? iconAndMargins : list->FromDIP(12)),
                list->GetColumnWidth(column))
          << "column " << column << " cuts \"" << text << "\"";
    }
  }
  CloseFrame(frame);
}

TEST_F(SearchTree, SizeLimitsThatExcludeEachOtherFindNothing) {
  CMainFrame* frame = OpenFrame();
  wxWindow* pane = frame->pane();
  Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kAtLeastCheckId)->SetValue(true);
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kAtLeastBoxId)->SetValue("100");
  Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kAtMostCheckId)->SetValue(true);
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kAtMostBoxId)->SetValue("50");
  Search(frame);
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  EXPECT_EQ(frame->results()->GetResultCount(), 0);
  EXPECT_EQ(StatusText(frame), "Search complete, no files found!");
  CloseFrame(frame);
}

TEST_F(SearchTree, StopEndsTheSearchWithTheStoppedText) {
  for (int i = 0; i < 300; ++i) {
    const fs::path folder = root_ / ("d" + std::to_string(i));
    fs::create_directories(folder);
    fs::copy_file(kFixtures / "deep_folder.zip", folder / "x.zip");
  }
  CMainFrame* frame = OpenFrame();
  Search(frame);
  ASSERT_TRUE(frame->pane()->IsSearching());
  EXPECT_EQ(FromWx(frame->pane()->FindWindow(CBrontalSearchZipsPane::kSearchNowId)->GetLabel()),
            "Stop Search");
  RunCommand(frame, CMainFrame::kStopSearch);  // Action > Stop Search
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  EXPECT_EQ(StatusText(frame).rfind("Searching stopped, ", 0), 0u) << StatusText(frame);
  EXPECT_LT(frame->results()->GetResultCount(), 302);
  CloseFrame(frame);
}

TEST_F(SearchTree, ClosingMidSearchAsksAndNoSearchesOn) {
  wxWeakRef<CMainFrame> frame = OpenFrame();
  Search(frame);
  ASSERT_TRUE(frame->pane()->IsSearching());
  {
    ModalDriver driver;
    driver.When<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff* box) { ClickButton(box, wxID_NO); });
    frame->Close();
    EXPECT_TRUE(driver.done());
  }
  wxYield();
  ASSERT_TRUE(frame);
  EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame.get()));
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  EXPECT_EQ(StatusText(frame), "Search complete, 2 files found!");

  Search(frame);
  {
    ModalDriver driver;
    driver.When<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff* box) { ClickButton(box, wxID_YES); });
    frame->Close();
    EXPECT_TRUE(driver.done());
  }
  EXPECT_TRUE(!frame || wxTheApp->IsScheduledForDestruction(frame.get()));
  wxYield();
}

TEST_F(SearchTree, OpenButtonStartsTheExplorerWithThePathAsOneArgument) {
  const fs::path install = root_ / "install dir";
  fs::create_directories(install);
  const fs::path record = root_ / "arguments.txt";
  {
    std::ofstream launcher(install / "BrontalExplorer");
    launcher << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string() << ".part'\nmv '"
             << record.string() << ".part' '" << record.string() << "'\n";
  }
  fs::permissions(install / "BrontalExplorer", fs::perms::owner_all);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Brontal\\Brontal Explorer v2.5", &key),
            ERROR_SUCCESS);
  RegSetString(key, "InstallationFolder", install.string() + "/");
  RegCloseKey(key);

  CMainFrame* frame = OpenFrame();
  Search(frame);
  ASSERT_TRUE(WaitFor([&] { return !frame->pane()->IsSearching(); }));
  CVornelSearchZIPFilesListCtrl* list = frame->results()->list();
  ASSERT_GE(list->GetItemCount(), 1);
  wxWindow* open = frame->results()->FindWindow(CBrontalSearchFormViewPanel::kOpenButtonId);
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_FALSE(open->IsEnabled());  // nothing selected
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(open->IsEnabled());
  Click(frame->results(), CBrontalSearchFormViewPanel::kOpenButtonId);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(record); }));
  std::ifstream in(record);
  std::string program, path, extra;
  std::getline(in, program);
  std::getline(in, path);
  EXPECT_EQ(program, (install / "BrontalExplorer").string());
  EXPECT_EQ(path, list->RowPath(0));
  EXPECT_FALSE(std::getline(in, extra));
  CloseFrame(frame);
}

// The form as the user left it is the form the next start shows: the search
// saved at exit comes back, by whatever name it was saved.
TEST(SearchZipsWindow, TheFormComesBackAsItWasLeftAfterARestart) {
  ForgetProgramSettings();
  for (const char* project : {CBrontalSearchZipsPane::kDefaultProjectName, "Photos"}) {
    SCOPED_TRACE(project);
    CMainFrame* frame = OpenFrame();
    wxWindow* pane = frame->pane();
    Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId)->SetValue(project);
    Control<wxComboBox>(pane, CBrontalSearchZipsPane::kLookInId)->SetValue("/srv/archives");
    Control<wxComboBox>(pane, CBrontalSearchZipsPane::kNamedId)->SetValue("photos*.zip");
    Control<wxComboBox>(pane, CBrontalSearchZipsPane::kContainsId)->SetValue("*.jpg");
    Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kIncludeSubfoldersId)->SetValue(false);
    CloseFrame(frame);

    frame = OpenFrame();
    pane = frame->pane();
    EXPECT_EQ(frame->pane()->GetProjectName(), project);
    EXPECT_EQ(FromWx(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kLookInId)->GetValue()), "/srv/archives");
    EXPECT_EQ(FromWx(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kNamedId)->GetValue()), "photos*.zip");
    EXPECT_EQ(FromWx(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kContainsId)->GetValue()), "*.jpg");
    EXPECT_FALSE(Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kIncludeSubfoldersId)->GetValue());
    // Reset for the next round's start.
    Control<wxComboBox>(pane, CBrontalSearchZipsPane::kNamedId)->SetValue("*.zip");
    CloseFrame(frame);
  }
}

TEST(SearchZipsWindow, ProjectsComeBackAfterARestartAndADeletedOneStaysDeleted) {
  ForgetProgramSettings();
  CMainFrame* frame = OpenFrame();
  wxWindow* pane = frame->pane();
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kLookInId)->SetValue("/srv/archives");
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kNamedId)->SetValue("backup*.zip");
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kContainsId)->SetValue("setup*.exe");
  Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kIncludeSubfoldersId)->SetValue(false);
  Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kAtLeastCheckId)->SetValue(true);
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kAtLeastBoxId)->SetValue("100");
  // An empty project box: Save Search asks for the name.
  Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId)->SetValue("");
  {
    ModalDriver driver;
    driver.When<CVornelSaveZipSearchPrj>([](CVornelSaveZipSearchPrj* dialog) {
      dialog->nameBox()->SetValue("Disk\\C");
      dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
      ClickButton(dialog, wxID_OK);
    });
    Click(pane, CBrontalSearchZipsPane::kSaveSearchId);
    EXPECT_TRUE(driver.done());
  }
  EXPECT_EQ(frame->pane()->GetProjectName(), "Disk\\C");
  // A second search saved under its name: "Switch to" offers both, as Open Search does.
  auto* projects = Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId);
  projects->SetValue("Other");
  Click(pane, CBrontalSearchZipsPane::kSaveSearchId);
  EXPECT_NE(projects->FindString("Disk\\C", true), wxNOT_FOUND);
  EXPECT_NE(projects->FindString("Other", true), wxNOT_FOUND);
  projects->SetValue("Disk\\C");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, std::string(kSavedProjectsKey) + "\\Disk+C", &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  CloseFrame(frame);

  frame = OpenFrame();
  pane = frame->pane();
  {
    ModalDriver driver;
    driver.When<CVornelOpenZipSearchPrj>([](CVornelOpenZipSearchPrj* dialog) {
      const int index = dialog->list()->FindString("Disk\\C");
      ASSERT_NE(index, wxNOT_FOUND);
      dialog->list()->SetSelection(index);
      dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
      ClickButton(dialog, wxID_OK);
    });
    RunCommand(frame, CMainFrame::kOpenSearch);  // File > Open ZIP Search
    EXPECT_TRUE(driver.done());
  }
  EXPECT_EQ(FromWx(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kLookInId)->GetValue()),
            "/srv/archives");
  EXPECT_EQ(FromWx(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kNamedId)->GetValue()),
            "backup*.zip");
  EXPECT_EQ(FromWx(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kContainsId)->GetValue()),
            "setup*.exe");
  EXPECT_FALSE(Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kIncludeSubfoldersId)->GetValue());
  EXPECT_TRUE(Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kAtLeastCheckId)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(pane, CBrontalSearchZipsPane::kAtMostCheckId)->GetValue());
  EXPECT_EQ(FromWx(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kAtLeastBoxId)->GetValue()),
            "100");
  EXPECT_EQ(frame->pane()->GetProjectName(), "Disk\\C");
  EXPECT_EQ(FromWx(frame->GetTitle()), "Brontal Explorer Search ZIPs - Disk\\C");

  {
    ModalDriver driver;
    driver.When<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff* box) { ClickButton(box, wxID_YES); });
    Click(pane, CBrontalSearchZipsPane::kDeleteSearchId);
    EXPECT_TRUE(driver.done());
  }
  EXPECT_EQ(frame->pane()->GetProjectName(), "");
  EXPECT_EQ(Control<wxComboBox>(pane, CBrontalSearchZipsPane::kProjectBoxId)->FindString("Disk\\C", true),
            wxNOT_FOUND);
  // Closing with an empty project box asks for a name; Cancel writes nothing.
  {
    ModalDriver driver;
    driver.When<CVornelSaveZipSearchPrj>(
        [](CVornelSaveZipSearchPrj* dialog) { ClickButton(dialog, wxID_CANCEL); });
    CloseFrame(frame);
    EXPECT_TRUE(driver.done());
  }
  const auto names = ListZipSearchProjects();
  EXPECT_EQ(names, std::vector<std::string>{"Other"});
}

}  // namespace

// Help > Help Topics (and F1) opens the search program's section of the help,
// which names every control of the window by its label.
TEST(SearchZipsWindow, HelpTopicsOpensThePageThatNamesEachControl) {
  ASSERT_TRUE(fs::exists(help_coverage::HelpFile())) << "the help is built with the programs";
  CMainFrame* frame = OpenFrame();
  help_coverage::TopicRecorder help;
  const int id = frame->GetMenuBar()->FindMenuItem("&Help", "&Help Topics");
  ASSERT_NE(id, wxNOT_FOUND);
  const std::unique_ptr<wxAcceleratorEntry> key(frame->GetMenuBar()->FindItem(id)->GetAccel());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ToString(), "F1");
  EXPECT_TRUE(frame->ProcessCommand(id));
  const std::string topic = help.Take();
  EXPECT_EQ(topic, "explorer tools and_modules.html#explorer_searchzips_details");
  EXPECT_EQ(help_coverage::Problems(frame, topic), "");
  CloseFrame(frame);
}
