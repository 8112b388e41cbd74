// The explorer's dialogs at the keyboard, under a window manager as on a
// desktop: each opens with the focus where the user types or on its default
// button, Return and Escape do what the buttons say, and the start's Tip of the
// Day waits for a box that is already up. What the dialogs say is what is
// there: the add dialog's place box names the folder shown, a delete names the
// one entry it deletes, a rename to the same name renames nothing, System
// Information reads the display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <wx/bmpcbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "AboutBoxGenericModule.h"
#include "Accelerators.h"
#include "AddFilesSimpleDlg.h"
#include "ArchiveOperationDlg.h"
#include "BrontalExplorerListView.h"
#include "CommandOutput.h"
#include "EngineLoader.h"
#include "ExplorerAddFilesBrowser.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "MainFrameCommands.h"
#include "MessageBox.h"
#include "MySystemInfoDlg.h"
#include "ProfileStore.h"
#include "ProgramProfile.h"
#include "ProgramSettings.h"
#include "TempFileList.h"
#include "UnZipToPropertyPg.h"
#include "WarnMessageBoxOnOff.h"
#include "UserDrivenWindow.h"
#include "WindowManager.h"
#include "XTAddFilesDialog.h"
#include "XTestHand.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

#if BRONTAL_HAVE_XTEST
namespace {

namespace fs = std::filesystem;

// Each modal window as it opens: its kind, its title, how many were open
// beneath it and what the test read of it then. One still open after the
// keys is ended, and marked so, so that a test never hangs on it.
// What `act` gives, done on the window's own thread while the hand waits.
template <class Act>
auto OnWindowThread(Act act) {
  std::promise<decltype(act())> result;
  wxTheApp->CallAfter([&] { result.set_value(act()); });
  return result.get_future().get();
}

class ModalRecorder : public wxModalDialogHook {
 public:
  struct Seen {
    std::string kind, title, read;
    int beneath = 0;
    bool leftOpen = false;
  };
  ModalRecorder() { Register(); }
  ~ModalRecorder() override { Unregister(); }

  // Reads what the test wants of a dialog as it opens.
  std::function<std::string(wxDialog&)> read;
  std::vector<Seen> seen;
  std::vector<wxDialog*> open;

  // Ends every window left open (the last first).
  void EndLeftOpen() {
    while (!open.empty()) {
      wxDialog* dialog = open.back();
      for (Seen& s : seen)
        if (s.title == dialog->GetTitle().utf8_string()) s.leftOpen = true;
      dialog->EndModal(wxID_CANCEL);
      wxYield();
      if (!open.empty() && open.back() == dialog) open.pop_back();
    }
  }
  bool Saw(const std::type_info& kind) const {
    for (const Seen& s : seen)
      if (s.kind == kind.name()) return true;
    return false;
  }

 protected:
  int Enter(wxDialog* dialog) override {
    seen.push_back({typeid(*dialog).name(), dialog->GetTitle().utf8_string(), read ? read(*dialog) : std::string(),
                    static_cast<int>(open.size())});
    open.push_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (!open.empty() && open.back() == dialog) open.pop_back();
  }
};

// Each character as a US keyboard gives it.
void TypeFileName(XTestHand& hand, const std::string& text) {
  for (const char c : text) {
    if (std::islower(static_cast<unsigned char>(c))) hand.Key(XK_a + (c - 'a'));
    else if (std::isdigit(static_cast<unsigned char>(c))) hand.Key(XK_0 + (c - '0'));
    else hand.Key(c == '.' ? XK_period : c == '/' ? XK_slash : XK_minus);
  }
}

// The icon a column's header shows as its sort arrow, empty for none.
std::string SortArrow(wxDataViewColumn* column) {
  auto* gtkColumn = GTK_TREE_VIEW_COLUMN(column->GetGtkHandle());
  if (!gtk_tree_view_column_get_sort_indicator(gtkColumn)) return {};
  std::string name;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (GTK_IS_IMAGE(widget) && gtk_widget_get_visible(widget)) {
      const gchar* icon = nullptr;
      gtk_image_get_icon_name(GTK_IMAGE(widget), &icon, nullptr);
      if (icon != nullptr && std::string(icon).rfind("pan-", 0) == 0) name = icon;
    }
    if (GTK_IS_CONTAINER(widget)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList* child = children; child != nullptr; child = child->next) walk(GTK_WIDGET(child->data));
      g_list_free(children);
    }
  };
  walk(gtk_tree_view_column_get_button(gtkColumn));
  return name;
}

// The middle of a column's header on the screen.
wxPoint HeaderMiddle(wxDataViewColumn* column) {
  GtkWidget* button = gtk_tree_view_column_get_button(GTK_TREE_VIEW_COLUMN(column->GetGtkHandle()));
  GtkWidget* top = gtk_widget_get_toplevel(button);
  int x = 0, y = 0, originX = 0, originY = 0;
  gtk_widget_translate_coordinates(button, top, 0, 0, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
  GtkAllocation area;
  gtk_widget_get_allocation(button, &area);
  return wxPoint(originX + x + area.width / 2, originY + y + area.height / 2);
}

class DialogKeys : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    ASSERT_FALSE(work_.empty());
    archive_ = work_ + "tour.zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
    fs::create_directories(work_ + "src");
    std::ofstream(work_ + "src/alpha.txt") << "alpha";
    ASSERT_TRUE(engine_.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine_.error();
  }
  void TearDown() override {
    CloseFrame(50);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
  void Open() {
    CreateFrame();
    frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
        MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine_.engine()));
    ShowFrame(wxRect(0, 0, 900, 640));
    Wait(300);
  }
  // `start` runs in the window's loop (it may open a modal window) while the
  // keys are pressed; what is still open afterwards is ended.
  void Keys(std::function<void()> start, std::function<void(XTestHand&)> keys) {
    std::atomic<bool> pressed{false};
    // Runs in the modal window's own loop too.
    wxTimer cleanup;
    cleanup.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (pressed) recorder_.EndLeftOpen();
    });
    cleanup.Start(100);
    frame_->CallAfter(std::move(start));
    XTestHand hand;
    EXPECT_TRUE(hand.Do(
        [&](XTestHand& h) {
          // The keys are for the dialog: they wait until it is on the screen
          // with the focus, which on a loaded machine can take seconds.
          for (int i = 0; i < 200 && !OnWindowThread([this] { return DialogHasTheFocus(); }); ++i) h.Pause(100);
          h.Pause(300);
          keys(h);
          h.Pause(700);
          pressed = true;
        },
        30000));
    Wait(300);
    cleanup.Stop();
    recorder_.EndLeftOpen();
    Wait(100);
  }
  bool DialogHasTheFocus() const {
    if (recorder_.open.empty()) return false;
    wxDialog* dialog = recorder_.open.back();
    wxWindow* focus = wxWindow::FindFocus();
    return dialog->IsShownOnScreen() && focus != nullptr && wxGetTopLevelParent(focus) == dialog;
  }
  std::string StatusText() const { return frame_->GetStatusBar()->GetStatusText(1).utf8_string(); }

  TestWindowManager windowManager_;
  EngineLoader engine_;
  ModalRecorder recorder_;
  CTempFileList temps_;
  std::string work_, archive_;
};

TEST_F(DialogKeys, ReturnAndEscapePressTheButtonsTheySay) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  // About: Return is OK, not System Info.
  Keys([this] { user::Command(frame_, WindowCommandId(ID_ABOUT)); }, [](XTestHand& h) { h.Key(XK_Return); });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].kind, typeid(CAboutBoxGenericModule).name());
  EXPECT_FALSE(recorder_.seen[0].leftOpen) << "Return did not close About";
  EXPECT_FALSE(recorder_.Saw(typeid(CMySystemInfoDlg))) << "Return pressed System Info";

  // An archive that fails to open, with a long name: the box has OK alone, and Escape closes it.
  recorder_.seen.clear();
  const std::string bad = work_ + std::string(180, 'n') + ".zip";
  std::ofstream(bad, std::ios::binary) << std::string("PK\3\4", 4) << std::string(64, 'x');
  Keys([this, bad] { frame_->OpenArchive(bad, ""); }, [](XTestHand& h) { h.Key(XK_Escape); });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].kind, typeid(CWarnMessageBoxOnOff).name());
  EXPECT_FALSE(recorder_.seen[0].leftOpen) << "Escape did not close the OK-only box";
}

TEST_F(DialogKeys, TheAddDialogTakesATypedNameAndNamesTheFolderItShows) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  frame_->SetUseSimpleAdd(true);
  ProgramProfile().WriteString("Settings", "CurrentAddFolder", work_ + "src/");
  recorder_.read = [](wxDialog& dialog) {
    auto* places = dynamic_cast<wxBitmapComboBox*>(dialog.FindWindow(kAddBrowserPlaces));
    return places != nullptr ? places->GetStringSelection().utf8_string() : std::string();
  };
  // The name typed as the dialog opens, then Return.
  Keys([this] { user::Command(frame_, WindowCommandId(ID_ADD_FILES)); }, [](XTestHand& h) {
    TypeFileName(h, "alpha.txt");
    h.Key(XK_Return);
  });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].kind, typeid(CAddFilesSimpleDlg).name());
  EXPECT_EQ(recorder_.seen[0].read, "src  (" + work_ + "src/)") << "the place box names the folder shown";
  EXPECT_FALSE(recorder_.seen[0].leftOpen);
  EXPECT_NE(CommandOutput("unzip -Z1 '" + archive_ + "'").find("alpha.txt\n"), std::string::npos) << "nothing added";

  // Opened again: a file clicked in the folder's list, then Return, adds it.
  recorder_.seen.clear();
  wxDialog* shown = nullptr;
  recorder_.read = [&shown](wxDialog& dialog) {
    shown = &dialog;
    return std::string();
  };
  std::ofstream(work_ + "src/beta.txt") << "beta";
  Keys([this] { user::Command(frame_, WindowCommandId(ID_ADD_FILES)); }, [&shown](XTestHand& h) {
    // Where the row is on the screen, asked of the window's own thread.
    std::promise<wxPoint> row;
    wxTheApp->CallAfter([&] {
      auto* list = shown != nullptr ? dynamic_cast<wxListCtrl*>(shown->FindWindow(kAddBrowserList)) : nullptr;
      const long item = list != nullptr ? list->FindItem(-1, "beta.txt") : -1;
      wxRect rect;
      if (item < 0 || !list->GetItemRect(item, rect)) {
        row.set_value(wxDefaultPosition);
        return;
      }
      row.set_value(list->ClientToScreen(wxPoint(rect.x + rect.width / 4, rect.y + rect.height / 2)));
    });
    const wxPoint at = row.get_future().get();
    if (at == wxDefaultPosition) return;
    h.Click(at);
    h.Key(XK_Return);
  });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_FALSE(recorder_.seen[0].leftOpen) << "Return left the dialog open";
  EXPECT_NE(CommandOutput("unzip -Z1 '" + archive_ + "'").find("beta.txt\n"), std::string::npos) << "Return added nothing";
}

// The middle of a dialog's control on the screen; wxDefaultPosition when the
// dialog or the control is missing.
wxPoint ControlMiddle(wxDialog* dialog, int id) {
  wxWindow* control = dialog != nullptr ? dialog->FindWindow(id) : nullptr;
  if (control == nullptr) return wxDefaultPosition;
  const wxRect rect = control->GetScreenRect();
  return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// A name typed into the name box is a choice: "Add to ZIP" is enabled by it,
// and a click on it adds the file.
TEST_F(DialogKeys, AddToZipIsEnabledByATypedNameAndAClickAddsIt) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  frame_->SetUseSimpleAdd(true);
  ProgramProfile().WriteString("Settings", "CurrentAddFolder", work_ + "src/");
  wxDialog* shown = nullptr;
  recorder_.read = [&shown](wxDialog& dialog) {
    shown = &dialog;
    return std::string();
  };
  bool enabledByTyping = false;
  Keys([this] { user::Command(frame_, WindowCommandId(ID_ADD_FILES)); }, [&](XTestHand& h) {
    TypeFileName(h, "alpha.txt");
    h.Pause(300);
    const wxPoint button = OnWindowThread([&] {
      wxWindow* ok = shown != nullptr ? shown->FindWindow(wxID_OK) : nullptr;
      enabledByTyping = ok != nullptr && ok->IsEnabled();
      return ControlMiddle(shown, wxID_OK);
    });
    if (button != wxDefaultPosition) h.Click(button);
  });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_TRUE(enabledByTyping) << "Add to ZIP stayed grey with a typed name";
  EXPECT_FALSE(recorder_.seen[0].leftOpen) << "the click did nothing";
  EXPECT_NE(CommandOutput("unzip -Z1 '" + archive_ + "'").find("alpha.txt\n"), std::string::npos) << "nothing added";
}

// Return in Copy ZIP's destination box is the dialog's default button: the
// typed folder is taken and the archive copied there.
TEST_F(DialogKeys, ReturnInCopyZipsDestinationBoxCopies) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  fs::create_directories(work_ + "copies");
  wxDialog* shown = nullptr;
  recorder_.read = [&shown](wxDialog& dialog) {
    shown = &dialog;
    return std::string();
  };
  Keys([this] { user::Command(frame_, WindowCommandId(ID_COPY_ARCHIVE)); }, [&](XTestHand& h) {
    // The folder written into the box as a paste would, the caret in it.
    const bool ready = OnWindowThread([&] {
      auto* box = shown != nullptr ? dynamic_cast<wxComboBox*>(shown->FindWindow(CArchiveOperationDlg::kPathCombo))
                                   : nullptr;
      if (box == nullptr) return false;
      box->SetValue(wxString::FromUTF8(work_ + "copies"));
      box->SetFocus();
      box->SetInsertionPointEnd();
      return true;
    });
    if (!ready) return;
    h.Pause(300);
    h.Key(XK_Return);
  });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_FALSE(recorder_.seen[0].leftOpen) << "Return left Copy ZIP open";
  EXPECT_TRUE(fs::exists(work_ + "copies/tour.zip")) << "Return copied nothing";
  EXPECT_TRUE(fs::exists(archive_));
}

// UnZIP To opens on the archive's folder, the status line saying so; a typed
// folder with a doubled separator is the folder the shell would take, made
// when the user agrees and extracted into.
TEST_F(DialogKeys, UnzipToOpensOnTheArchivesFolderAndTakesADoubledSeparator) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  wxDialog* shown = nullptr;
  recorder_.read = [&shown, this](wxDialog& dialog) {
    if (shown == nullptr) shown = &dialog;
    auto* box = dynamic_cast<wxComboBox*>(dialog.FindWindow(CUnZipToPropertyPg::kPathCombo));
    return (box != nullptr ? box->GetValue().utf8_string() : std::string()) + "|" + StatusText();
  };
  Keys([this] { user::Command(frame_, WindowCommandId(ID_EXTRACT)); }, [&](XTestHand& h) {
    const wxPoint unzip = OnWindowThread([&] {
      auto* box = shown != nullptr ? dynamic_cast<wxComboBox*>(shown->FindWindow(CUnZipToPropertyPg::kPathCombo))
                                   : nullptr;
      if (box == nullptr) return wxDefaultPosition;
      box->SetValue(wxString::FromUTF8(work_ + "dir//e3/"));
      return ControlMiddle(shown, wxID_OK);
    });
    if (unzip == wxDefaultPosition) return;
    h.Click(unzip);
    h.Pause(900);
    h.Key(XK_Return);  // "Create folder?": Yes
  });
  ASSERT_GE(recorder_.seen.size(), 2u);
  EXPECT_EQ(recorder_.seen[0].kind, typeid(CUnZipToPropertyPg).name());
  const std::string folder = work_;
  EXPECT_EQ(recorder_.seen[0].read,
            folder + "|Retrieving User-Settings for UnZIP To dialog. Opening '" + folder + "'.");
  EXPECT_EQ(recorder_.seen[1].kind, typeid(CWarnMessageBoxOnOff).name());
  for (const ModalRecorder::Seen& seen : recorder_.seen) EXPECT_FALSE(seen.leftOpen) << seen.title;
  EXPECT_TRUE(fs::exists(work_ + "dir/e3/docs/a.txt")) << "nothing extracted into dir/e3";
}

TEST_F(DialogKeys, TheTipOfTheDayWaitsForTheBoxOfAnArchiveThatFailedToOpen) {
  profile_.WriteInt("Tip", "StartUp", 1);
  Open();
  const std::string bad = work_ + "broken.zip";
  std::ofstream(bad, std::ios::binary) << std::string("PK\3\4", 4) << std::string(64, 'x');
  // As a start with an archive named on the command line: the open, and the start's timer.
  Keys(
      [this, bad] {
        frame_->StartStartUpTimers();
        frame_->OpenArchive(bad, "");
      },
      [](XTestHand& h) {
        h.Key(XK_Return);  // the box's OK
        h.Pause(900);
        h.Key(XK_Escape);  // the tip, once it shows
      });
  ASSERT_GE(recorder_.seen.size(), 2u);
  EXPECT_EQ(recorder_.seen[0].kind, typeid(CWarnMessageBoxOnOff).name());
  for (const ModalRecorder::Seen& s : recorder_.seen) EXPECT_EQ(s.beneath, 0) << s.title << " opened over another box";
}

TEST_F(DialogKeys, DeletingOneEntryNamesItAndSeveralAreCounted) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  frame_->GetListView()->SetFocus();
  std::vector<std::string> questions;
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
    questions.push_back(text);
    return static_cast<int>(IDNO);
  });
  CBrontalExplorerListView* list = frame_->GetListView();
  for (const int rows : {1, 2}) {
    list->UnselectAll();
    auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
    for (int row = 0; row < rows; ++row) list->Select(model->GetItem(static_cast<unsigned>(row)));
    XTestHand hand;
    frame_->Raise();
    ASSERT_TRUE(hand.Do([](XTestHand& h) {
      h.Pause(300);
      h.Key(XK_Delete);
      h.Pause(500);
    }));
    Wait(200);
  }
  SetMessageBoxHandler(nullptr);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].find("Are you sure you would like to delete '"), 0u) << questions[0];
  EXPECT_EQ(questions[0].find("1 items"), std::string::npos) << questions[0];
  EXPECT_EQ(questions[1], "Are you sure you would like to delete 2 items?");
}

TEST_F(DialogKeys, RenamingToTheSameNameRenamesNothing) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  Keys([this] { user::Command(frame_, WindowCommandId(ID_RENAME_ARCHIVE)); }, [](XTestHand& h) { h.Key(XK_Return); });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_FALSE(recorder_.seen[0].leftOpen) << "Return did not press Rename";
  EXPECT_EQ(StatusText().find("renamed"), std::string::npos) << StatusText();
  EXPECT_TRUE(fs::exists(archive_));
}

TEST_F(DialogKeys, SystemInformationReadsTheDisplay) {
  Open();
  recorder_.read = [](wxDialog& dialog) {
    auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CMySystemInfoDlg::kTextId));
    return text != nullptr ? text->GetValue().utf8_string() : std::string();
  };
  Keys([this] { user::Command(frame_, WindowCommandId(ID_SYSTEM_INFORMATION)); },
       [](XTestHand& h) { h.Key(XK_Escape); });
  ASSERT_EQ(recorder_.seen.size(), 1u);
  const std::string& text = recorder_.seen[0].read;
  EXPECT_EQ(text.find("can not enumerate"), std::string::npos) << text;
  EXPECT_NE(text.find("Color depth: "), std::string::npos) << text;
}

TEST_F(DialogKeys, TheSortArrowPointsTheWayTheListIsOrdered) {
  for (const char* name : {"apple.txt", "mango.txt", "zebra.txt"}) std::ofstream(work_ + name) << name;
  ASSERT_EQ(std::system(("cd '" + work_ + "' && zip -q names.zip apple.txt mango.txt zebra.txt").c_str()), 0);
  Open();
  ASSERT_EQ(frame_->OpenArchive(work_ + "names.zip", ""), 0);
  Wait(200);
  CBrontalExplorerListView* list = frame_->GetListView();
  wxDataViewColumn* name = list->GetColumn(0);
  ASSERT_EQ(name->GetModelColumn(), 0u);
  const auto first = [&] { return list->listing().Row(0).name; };
  // The first start's order: Z at the top, the arrow pointing down.
  EXPECT_EQ(first(), "zebra.txt");
  EXPECT_EQ(SortArrow(name), "pan-down-symbolic");
  XTestHand hand;
  ASSERT_TRUE(hand.Do([&](XTestHand& h) {
    h.Click(HeaderMiddle(name));
    h.Pause(300);
  }));
  Wait(200);
  EXPECT_EQ(first(), "apple.txt");
  EXPECT_EQ(SortArrow(name), "pan-up-symbolic");
}

TEST_F(DialogKeys, AFastExtractShowsTheFolderAsTheUnzipToDialogWasLeftAndNeverABox) {
  // A desktop with no program for folders: xdg-open says so (status 3) and notes each call.
  const std::string bin = work_ + "bin/";
  fs::create_directories(bin);
  std::ofstream(bin + "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << work_ << "opened'\nexit 3\n";
  fs::permissions(bin + "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  CatchMessageBoxes();
  Open();
  for (const bool openFolder : {true, false}) {
    SCOPED_TRACE(openFolder ? "Open UnZIP Folder ticked" : "unticked");
    settings_.SetExtractOpenFolder(openFolder ? 1 : 0);
    fs::remove_all(work_ + "tour");
    fs::remove(work_ + "opened");
    ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
    // The UnZIP button's menu, "Fast Extract to" beside the archive; Return takes the box's Yes.
    Keys([this] { user::Command(frame_, WindowCommandId(ID_FAST_TO_CURRENT)); },
         [](XTestHand& h) { h.Key(XK_Return); });
    EXPECT_TRUE(fs::is_directory(work_ + "tour")) << "nothing extracted";
    EXPECT_EQ(fs::exists(work_ + "opened"), openFolder);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    boxes_.clear();
  }
  setenv("PATH", path.c_str(), 1);
}

TEST_F(DialogKeys, TheExtendedAddDialogShowsItsOptionsWhole) {
  Open();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  frame_->SetUseSimpleAdd(false);
  ProgramProfile().WriteInt("Settings", "bSimplDlgButExp", 0);
  wxRect box, inside;
  wxSize needed;
  // Advanced >> pressed once the dialog shows, then the encryption box measured.
  wxTimer hand;
  int step = 0;
  hand.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (recorder_.open.empty()) return;
    wxDialog* dialog = recorder_.open.back();
    if (step++ == 0) {
      user::Click(dialog, CXTAddFilesDialog::kToggle);
      return;
    }
    wxWindow* encryption = dialog->FindWindow(CXTAddFilesDialog::kEncryption);
    box = wxRect(encryption->GetScreenPosition(), encryption->GetSize());
    inside = wxRect(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
    needed = encryption->GetBestSize();
    hand.Stop();
    dialog->EndModal(wxID_CANCEL);
  });
  hand.Start(500);
  user::Command(frame_, WindowCommandId(ID_ADD_FILES));
  Wait(200);
  ASSERT_TRUE(recorder_.Saw(typeid(CXTAddFilesDialog)));
  ASSERT_FALSE(box.IsEmpty());
  EXPECT_GE(box.width, needed.x) << "the check box is cut";
  EXPECT_TRUE(inside.Contains(box)) << "the check box reaches past the dialog's edge";
}

}  // namespace
#endif

