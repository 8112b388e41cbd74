// A file opened with View, changed in the viewer and saved, is not lost when
// the explorer closes: it asks, and each answer does what it says (put back
// into the archive as that entry, kept in the user's documents, discarded).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/dataview.h>
#include <wx/stattext.h>

#include "Accelerators.h"
#include "ArchiveOperations.h"
#include "BrontalExplorerListView.h"
#include "ChangedViewCopyDlg.h"
#include "CommandOutput.h"
#include "ExplorerFrameTest.h"
#include "KeptCopies.h"
#include "ListColumns.h"
#include "MainFrame.h"
#include "PromptForViewFileDlg.h"
#include "TempFileList.h"
#include "TemporaryFolders.h"
#include "TestPaths.h"
#include "UserDrivenWindow.h"
#include "WholeFile.h"

namespace {

namespace fs = std::filesystem;

class ViewedCopyAtExit : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    // The desktop's opener records what it was given; the user's home is the test's.
    fs::create_directories(work_ + "bin");
    std::ofstream(work_ + "bin/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << work_ << "opened.txt'\n";
    fs::permissions(work_ + "bin/xdg-open", fs::perms::owner_all);
    for (const char* name : {"PATH", "HOME", "XDG_CONFIG_HOME"})
      saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
    setenv("PATH", (work_ + "bin:" + saved_[0].second).c_str(), 1);
    fs::create_directories(work_ + "home/.config");
    setenv("HOME", (work_ + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work_ + "home/.config").c_str(), 1);
  }
  void TearDown() override {
    CloseFrame();
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Opens the archive flat, views docs/a.txt and returns the copy the viewer was given.
  std::string ViewEntry(const std::string& archive) {
    settings_.SetPromptOnViewCommand(0);
    OpenFrame();
    CBrontalExplorerListView* list = frame_->GetListView();
    EXPECT_EQ(frame_->OpenArchive(archive, ""), 0);
    if (!list->IsFlatView()) list->SetFolderView(false);
    const ArchiveListing& listing = list->listing();
    auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
    list->UnselectAll();
    for (size_t row = 0; row < listing.RowCount(); ++row)
      if (listing.ColumnTextOf(row, COL_NAME) == "a.txt") list->Select(model->GetItem(static_cast<unsigned>(row)));
    EXPECT_EQ(list->SelectedRows().size(), 1u);
    EXPECT_TRUE(user::Command(frame_, WindowCommandId(1698)));
    user::Settle();
    std::string opened;
    for (int i = 0; i < 500 && opened.empty(); ++i) {
      wxMilliSleep(10);
      opened = WholeFile(work_ + "opened.txt");
    }
    while (!opened.empty() && opened.back() == '\n') opened.pop_back();
    fs::remove(work_ + "opened.txt");
    return opened;
  }

  CTempFileList temps_;
  std::string work_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace

TEST_F(ViewedCopyAtExit, EachAnswerDoesWhatItSays) {
  const std::string keptFolder = work_ + "home/Documents/Brontal Explorer kept copies";
  const struct {
    const char* what;
    int button;
  } answers[] = {{"put back", CChangedViewCopyDlg::kPutBackId},
                 {"keep", CChangedViewCopyDlg::kKeepId},
                 {"discard", CChangedViewCopyDlg::kDiscardId}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.what);
    const std::string archive = work_ + answer.what + ".zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive);
    boxes_.clear();
    CatchMessageBoxes();
    const std::string copy = ViewEntry(archive);
    ASSERT_FALSE(copy.empty()) << "the viewer was given the copy";
    EXPECT_EQ(WholeFile(copy), "hello\n");
    // The user edits the copy in the viewer and saves it.
    std::ofstream(copy, std::ios::trunc) << "hello, edited\n";

    UserScript user;
    std::string asked;
    user.Then<CChangedViewCopyDlg>([&](CChangedViewCopyDlg& dialog) {
      for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child)) asked = text->GetLabel().utf8_string();
      // The text is wrapped to the box's width.
      std::replace(asked.begin(), asked.end(), '\n', ' ');
      user::Click(&dialog, answer.button);
    });
    CloseFrame();
    EXPECT_TRUE(user.done()) << "asked at exit";
    EXPECT_NE(asked.find("'docs/a.txt'"), std::string::npos) << asked;
    EXPECT_NE(asked.find(keptFolder), std::string::npos) << asked;

    const std::string stored = CommandOutput("unzip -p '" + archive + "' docs/a.txt 2>&1");
    const std::string keptCopy = keptFolder + "/a.txt";
    if (answer.button == CChangedViewCopyDlg::kPutBackId) {
      EXPECT_EQ(stored, "hello, edited\n") << "the archive holds the edit under the entry's own name";
      EXPECT_NE(CommandOutput("unzip -l '" + archive + "'").find("docs/sub/b.txt"), std::string::npos);
    } else {
      EXPECT_EQ(stored, "hello\n") << "the archive is as it was";
    }
    if (answer.button == CChangedViewCopyDlg::kKeepId) {
      EXPECT_EQ(WholeFile(keptCopy), "hello, edited\n");
      EXPECT_FALSE(fs::exists(copy));
      ASSERT_FALSE(boxes_.empty());
      EXPECT_NE(boxes_.back().find(keptCopy), std::string::npos) << "it says where";
      fs::remove(keptCopy);
    }
    // Nothing is left changed and unanswered: the program's end deletes the rest.
    EXPECT_TRUE(ProgramTempFiles().ChangedFiles().empty());
    EXPECT_FALSE(fs::exists(keptCopy)) << "only Keep keeps a copy";
  }
}

// A changed copy nobody was asked about (the explorer ended on a signal) is
// moved to the kept copies' folder at the program's end, never deleted; an
// unchanged one goes with its folder.
TEST_F(ViewedCopyAtExit, UnaskedChangedCopiesAreKeptAtTheEnd) {
  CTempFileList list;
  const std::string folder = folder_tree::CreateTempFolder(list);
  std::ofstream(folder + "edited.txt") << "one";
  std::ofstream(folder + "same.txt") << "two";
  list.Watch(folder + "edited.txt");
  list.Watch(folder + "same.txt");
  // Same size, time set back: only the bytes tell.
  const auto time = fs::last_write_time(folder + "edited.txt");
  std::ofstream(folder + "edited.txt", std::ios::trunc) << "ONE";
  fs::last_write_time(folder + "edited.txt", time);
  EXPECT_EQ(list.ChangedFiles(), std::vector<std::string>{folder + "edited.txt"});
  // A copy kept earlier under that name stays as it is.
  fs::create_directories(KeptCopiesFolder());
  std::ofstream(KeptCopiesFolder() + "/edited.txt") << "earlier";
  EXPECT_TRUE(list.DeleteAll());
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_EQ(list.keptFiles().size(), 1u);
  EXPECT_EQ(list.keptFiles()[0], KeptCopiesFolder() + "/edited, 2.txt");
  EXPECT_EQ(WholeFile(list.keptFiles()[0]), "ONE");
  EXPECT_EQ(WholeFile(KeptCopiesFolder() + "/edited.txt"), "earlier");
}
