// The add-files dialogs by keys alone, as GTK users work a file chooser: Ctrl+L
// and a typed name or path, Enter on a folder goes in with its first item
// current, typing a whole name goes to it, and Enter adds what is chosen. The
// toolkit warns of nothing meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "BrontalExplorerListView.h"
#include "CommandOutput.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "ProgramProfile.h"
#include "StderrCapture.h"
#include "TempFileList.h"
#include "XTestHand.h"
#include "TestPaths.h"

#if BRONTAL_HAVE_XTEST
namespace {

namespace fs = std::filesystem;

// Each character as a US keyboard gives it.
void TypeKeys(XTestHand& hand, const std::string& text) {
  for (const char c : text) {
    if (std::islower(static_cast<unsigned char>(c))) hand.Key(XK_a + (c - 'a'));
    else if (std::isupper(static_cast<unsigned char>(c))) hand.Key(XK_a + (c - 'A'), false, false, true);
    else if (std::isdigit(static_cast<unsigned char>(c))) hand.Key(XK_0 + (c - '0'));
    else if (c == '_') hand.Key(XK_minus, false, false, true);
    else if (c == '~') hand.Key(XK_grave, false, false, true);
    else hand.Key(c == '.' ? XK_period : c == '/' ? XK_slash : c == '-' ? XK_minus : XK_space);
  }
}

class AddFilesKeys : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    ASSERT_FALSE(work_.empty());
    archive_ = work_ + "target.zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
    fs::create_directories(work_ + "src/docs");
    for (const char* name : {"src/alpha.txt", "src/report 2024.txt", "src/reply.txt", "src/docs/inner.txt"})
      std::ofstream(work_ + name) << name;
    CatchMessageBoxes();
    OpenFrame(wxRect(0, 0, 800, 560));
    Wait(200);
  }
  void TearDown() override {
    CloseFrame(50);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
  // What the keys added: the archive's names beyond those it had.
  std::string Added() {
    std::string added;
    const std::string after = CommandOutput("unzip -Z1 '" + archive_ + "'");
    size_t at = 0;
    while (at < after.size()) {
      const size_t end = after.find('\n', at);
      const std::string name = after.substr(at, end - at);
      if (before_.find(name + "\n") == std::string::npos) added += name + ";";
      at = end == std::string::npos ? after.size() : end + 1;
    }
    return added;
  }

  CTempFileList temps_;
  std::string work_, archive_, before_;
};

TEST_F(AddFilesKeys, AFileIsAddedByKeysAlone) {
  const struct {
    const char* how;
    bool simpleDialog;
    std::string keys;  // typed after Ctrl+L, each "\n" an Enter
    std::string added;  // as the archive names it
    bool typedAhead = false;  // typed while the program is busy
  } cases[] = {
      {"a name typed relative to the shown folder", true, "src/alpha.txt\n", "alpha.txt;"},
      {"a name typed ahead of a busy program", true, "src/alpha.txt\n", "alpha.txt;", true},
      {"a folder typed, then Enter on its first item", true, "src/docs\n\n", "inner.txt;"},
      {"a whole name typed in the list", true, "src\nreport 2024.txt\n", "report 2024.txt;"},
      // The extended dialog keeps full paths by default.
      {"an absolute path in the extended dialog", false, "\n", work_.substr(1) + "src/reply.txt;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
    before_ = CommandOutput("unzip -Z1 '" + archive_ + "'");
    // The basic dialog opens where the last one was left.
    ProgramProfile().WriteString("Settings", "CurrentAddFolder", work_);
    frame_->SetUseSimpleAdd(c.simpleDialog);
    const std::string keys = c.simpleDialog ? c.keys : work_ + "src/reply.txt" + c.keys;
    const wxPoint middle = frame_->GetScreenRect().GetPosition() + frame_->GetSize() / 2;
    frame_->Raise();
    // A dialog the keys failed to end is cancelled, so that the test goes on.
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
          dialog->EndModal(wxID_CANCEL);
    });
    watchdog.StartOnce(25000);
    StderrCapture capture;
    XTestHand hand;
    ASSERT_TRUE(hand.Do([&](XTestHand& h) {
      // Keys go where the pointer is without a window manager: the dialog opens over the middle.
      h.MoveTo(middle);
      h.Pause(150);
      h.Key(XK_z, true);
      h.Key(XK_a);
      h.Pause(800);
      // Ctrl+L and the first letter come while the program is busy, the rest after.
      std::atomic<int> busy{0};
      if (c.typedAhead) {
        wxTheApp->CallAfter([&busy] {
          busy = 1;
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          busy = 2;
        });
        while (busy == 0) h.Pause(5);
      }
      h.Key(XK_l, false, true);
      for (const char key : keys) {
        if (key == '\n') {
          h.Key(XK_Return);
          h.Pause(300);
        } else {
          TypeKeys(h, std::string(1, key));
          while (busy == 1) h.Pause(5);
        }
      }
    }, 30000));
    Wait(500);
    // The first keys reach the read-only place box, focused as the dialog opens.
    const std::string printed = capture.Stop();
    for (const char* warning : {"Gtk-", "GLib-"}) EXPECT_EQ(printed.find(warning), std::string::npos) << printed;
    EXPECT_EQ(Added(), c.added);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    boxes_.clear();
    fs::remove(archive_);
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
  }
}

}  // namespace
#endif
