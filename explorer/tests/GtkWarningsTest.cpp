// The toolkit prints a warning when a control gets less room than it needs.
// None may appear while the window starts and a user opens each of its
// dialogs (every page of the tabbed ones, the file choosers, the start and
// extended add dialogs), types into each of its text boxes and closes it, under
// a window manager as on a desktop (windows are sized differently there than on
// a bare display).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <wx/bookctrl.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/propdlg.h>

#include "Accelerators.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "MainFrameCommands.h"
#include "StderrCapture.h"
#include "TypingHand.h"
#include "UserDrivenWindow.h"
#include "WindowManager.h"
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include "TestPaths.h"


namespace {

namespace fs = std::filesystem;

using GtkWarnings = ExplorerFrameTest;

TEST_F(GtkWarnings, NoneAtStartOrInATourOfTheDialogs) {
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  fs::create_directories(work);
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", work + "tour.zip");

  TestWindowManager windowManager;
  std::string printed;
  {
    StderrCapture capture;
    OpenFrame();
    Wait(300);
    ASSERT_EQ(frame_->OpenArchive(work + "tour.zip", ""), 0);
    Wait(200);

    // Each dialog is looked at (every page of a tabbed one) and closed.
    UserScript user;
    std::vector<std::string> seen, typedIn;
    size_t typedBoxes = 0;
    user.Always<wxDialog>([&](wxDialog& dialog) {
      seen.push_back(dialog.GetTitle().utf8_string());
      if (dynamic_cast<wxMessageDialog*>(&dialog) != nullptr || dynamic_cast<wxFileDialog*>(&dialog) != nullptr) {
        Wait(150);
        user::AnswerNative(dialog, -6);  // Cancel
        return;
      }
      Wait(150);
      // A user types into each of its text boxes (on every page of a tabbed one).
      size_t typed = 0;
      if (auto* sheet = dynamic_cast<wxPropertySheetDialog*>(&dialog)) {
        wxBookCtrlBase* book = sheet->GetBookCtrl();
        for (size_t page = 0; page < book->GetPageCount(); ++page) {
          book->SetSelection(page);
          Wait(100);
          typed += typing_hand::TypeIntoEveryTextBox(book->GetPage(page));
        }
      } else {
        typed = typing_hand::TypeIntoEveryTextBox(&dialog);
      }
      if (typed > 0) typedIn.push_back(dialog.GetTitle().utf8_string());
      typedBoxes += typed;
      dialog.EndModal(wxID_CANCEL);
    });
    for (const int command : {ID_SETTINGS, ID_COPY_ARCHIVE, ID_RENAME_ARCHIVE, ID_ADD_FILES, ID_EXTRACT,
                              ID_ARCHIVE_INFO, ID_ABOUT, ID_SYSTEM_INFORMATION, ID_TIP_OF_THE_DAY,
                              ID_TOOLBAR_FAVORITES, ID_OPEN_ARCHIVE, ID_NEW_ARCHIVE, ID_USE_EXTENDED_ADD,
                              ID_QUICK_START}) {
      user::Command(frame_, WindowCommandId(command));
      user::Settle();
      Wait(100);
    }
    EXPECT_GE(seen.size(), 8u);
    EXPECT_GE(typedIn.size(), 5u) << "dialogs typed into";
    std::printf("%zu text boxes typed into, in %zu dialogs\n", typedBoxes, typedIn.size());
    CloseFrame(100);
    printed = capture.Stop();
  }
  EXPECT_EQ(printed.find("Gtk-"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("GLib-"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Gdk-"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("-WARNING"), std::string::npos) << printed;  // dconf's, for one
  EXPECT_EQ(printed.find("Debug:"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("wxWidgets"), std::string::npos) << printed;
  fs::remove_all(work);
}

}  // namespace
