// A drag of list rows to another window, as a user's hand does it: the
// pointer is pressed on a selected row, moved onto a second window that takes
// dropped files, and released (XTest events on the display under Xvfb).
#include <atomic>
#include <filesystem>
#include <thread>

#include <wx/dnd.h>
#include <wx/frame.h>

#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "UserDrivenWindow.h"

#if BRONTAL_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's macro would take a name the tests use (the user script's Always).
#undef Always
#include "TestPaths.h"
#endif

namespace {

namespace fs = std::filesystem;

// The second window's target: keeps the paths of the files dropped on it.
class FilesKept : public wxFileDropTarget {
 public:
  explicit FilesKept(std::vector<std::string>* files) : files_(files) {}
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override {
    pointerOver = true;
    return wxFileDropTarget::OnDragOver(x, y, suggested);
  }
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    for (const wxString& name : names) files_->push_back(name.utf8_string());
    return true;
  }

 private:
  std::vector<std::string>* files_;

 public:
  static inline std::atomic<bool> pointerOver{false};
};

#if BRONTAL_HAVE_XTEST
// The hand, on its own display connection and thread, so the program's loop
// keeps running while the button is down.
void DragWithPointer(wxPoint from, wxPoint to) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  XTestFakeMotionEvent(display, -1, from.x, from.y, 0);
  XFlush(display);
  pause(150);
  XTestFakeButtonEvent(display, 1, True, 0);
  XFlush(display);
  pause(150);
  constexpr int kSteps = 30;
  for (int i = 1; i <= kSteps; ++i) {
    XTestFakeMotionEvent(display, -1, from.x + (to.x - from.x) * i / kSteps,
                         from.y + (to.y - from.y) * i / kSteps, 0);
    XFlush(display);
    pause(25);
  }
  // The button comes up once the target has seen the drag (a loaded machine is slow).
  for (int i = 0; i < 200 && from != to && !FilesKept::pointerOver; ++i) pause(25);
  pause(200);
  XTestFakeButtonEvent(display, 1, False, 0);
  XFlush(display);
  XCloseDisplay(display);
}
#endif

using ListDragOut = ExplorerFrameTest;

TEST_F(ListDragOut, RowsDraggedToAnotherWindowArriveAsExistingFiles) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  fs::create_directories(work);
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip",
                work + "dragged.zip");
  OpenFrame(wxRect(0, 0, 640, 480));
  std::vector<std::string> received;
  auto* target = new wxFrame(nullptr, wxID_ANY, "drop here", wxPoint(760, 100), wxSize(300, 300));
  target->SetDropTarget(new FilesKept(&received));
  target->Show();
  Wait(300);

  CBrontalExplorerListView* list = frame_->GetListView();
  ASSERT_EQ(frame_->OpenArchive(work + "dragged.zip", ""), 0);
  list->ShowFolder("docs/");
  list->SelectAllItems(true);
  Wait(200);
  wxDataViewItemArray rows;
  list->GetSelections(rows);
  ASSERT_FALSE(rows.empty());
  const wxRect row = list->GetItemRect(rows[0]);
  ASSERT_FALSE(row.IsEmpty());
  const wxPoint from = list->GetMainWindow()->ClientToScreen(wxPoint(row.x + 20, row.y + row.height / 2));
  const wxPoint to = target->ClientToScreen(wxPoint(150, 150));

  std::thread hand(DragWithPointer, from, to);
  for (int i = 0; i < 400 && received.empty(); ++i) Wait(25);
  hand.join();
  Wait(200);

  ASSERT_FALSE(received.empty()) << "no drop arrived from " << from.x << "," << from.y;
  EXPECT_EQ(received.size(), rows.size()) << "every selected row is dragged";
  for (const std::string& file : received) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(list->AcceptsDrops()) << "the list takes drops again once its drag is over";

  // A click without a drag on one of several selected rows selects it alone.
  std::thread click(DragWithPointer, from, from);
  for (int i = 0; i < 80; ++i) Wait(25);
  click.join();
  Wait(100);
  wxDataViewItemArray after;
  list->GetSelections(after);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], rows[0]);

  target->Destroy();
  CloseFrame(100);
  fs::remove_all(work);
#endif
}

}  // namespace
