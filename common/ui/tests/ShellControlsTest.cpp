/*
 * Exercises the shell-style controls over a folder tree built on disk. It covers the file list's
 * ordering, selection, folder entry, live refresh, rename and delete; the folder tree's exact path
 * selection and confirmed creation; the places combo's filling, path matching and pick
 * notification; and the extended file dialog's style and wildcard translation. Sandbox builds a
 * temporary root holding two folders, two text files and a dot file, plus a frame that parents
 * every control and is destroyed with the sandbox. Message boxes are answered through a
 * replaceable handler, so confirmations need no user.
 */
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <fstream>

#include "DriveComboBox.h"
#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "MessageBox.h"
#include "ShellFileListCtrl.h"
#include "ShellFolderTreeCtrl.h"
#include "WxText.h"
#include "XTendedFileDlg.h"

namespace {

// Members initialise in declaration order: temps first, so root can be created through it, then
// the frame. Paths are joined by plain concatenation, so root is expected to end in a separator.
struct Sandbox {
  CTempFileList temps;
  std::string root = folder_tree::CreateTempFolder(temps);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "controls");
  Sandbox() {
    folder_tree::CreateFolderTree(root + "b-folder/inner");
    folder_tree::CreateFolderTree(root + "A-folder");
    std::ofstream(root + "z.txt") << "z";
    std::ofstream(root + "a.txt") << "a";
    // The dot file is not listed: the list expects four items, which are the two folders and the
    // two visible files.
    std::ofstream(root + ".hidden") << "h";
  }
  ~Sandbox() { frame->Destroy(); }
};

}  // namespace

TEST(ShellFileList, FoldersFirstEnteringAFolderNotifiesAndFollowsTheLabel) {
  Sandbox box;
  auto* list = new CShellFileListCtrl(box.frame, wxID_ANY, wxLC_REPORT);
  auto* label = new wxStaticText(box.frame, wxID_ANY, "");
  list->SetLocationLabel(label);
  ASSERT_TRUE(list->FillFromFolder(box.root));
  // Folders come before files, each group in name order: "A-folder", "b-folder", "a.txt", "z.txt".
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->GetItemPath(0), box.root + "A-folder");
  EXPECT_EQ(list->GetItemPath(1), box.root + "b-folder");
  EXPECT_EQ(list->GetItemPath(2), box.root + "a.txt");
  EXPECT_TRUE(list->SelectItemByPath(box.root + "z.txt"));
  EXPECT_EQ(list->GetSelectedPaths(), std::vector<std::string>{box.root + "z.txt"});
  std::string entered;
  list->SetEnterFolderNotify([&](long, const std::string& folder) { entered = folder; });
  // The notify gets the folder path without a trailing separator, while currentFolder and the
  // label get it with one. The folder holds only "inner", so one item is left.
  list->ActivateItem(1);
  EXPECT_EQ(entered, box.root + "b-folder");
  EXPECT_EQ(list->currentFolder(), box.root + "b-folder/");
  EXPECT_EQ(FromWx(label->GetLabel()), box.root + "b-folder/");
  EXPECT_EQ(list->GetItemCount(), 1);
  // A missing folder returns false and empties the list instead of keeping the previous contents.
  EXPECT_FALSE(list->FillFromFolder(box.root + "missing"));
  EXPECT_EQ(list->GetItemCount(), 0);
  list->SetViewStyle(CShellFileListCtrl::kList);
  EXPECT_EQ(list->GetViewStyle(), CShellFileListCtrl::kList);
}

TEST(ShellFolderTree, SelectsExactlyCreatesOnlyWhenAllowed) {
  Sandbox box;
  auto* tree = new CShellFolderTreeCtrl(box.frame, wxID_ANY);
  std::vector<std::string> reported;
  tree->SetNotify([&](const std::string& folder) { reported.push_back(folder); });
  ASSERT_TRUE(tree->SelectPath(box.root + "b-folder/inner"));
  EXPECT_EQ(tree->GetSelectedPath(), box.root + "b-folder/inner/");
  EXPECT_EQ(reported.back(), box.root + "b-folder/inner/");
  // "a-folder" is not "A-folder": asking for it means a new folder.
  bool asked = false;
  // The callback records that it was asked and declines, so the selection fails and no folder is
  // created.
  tree->SetCreateConfirm([&](const std::string&) { return asked = true, false; });
  EXPECT_FALSE(tree->SelectPath(box.root + "a-folder"));
  EXPECT_TRUE(asked);
  EXPECT_EQ(tree->GetSelectedPath(), "") << "a declined creation is no selection";
  EXPECT_FALSE(file_facts::FolderExists(box.root + "a-folder"));
  tree->SetCreateConfirm([](const std::string&) { return true; });
  ASSERT_TRUE(tree->SelectPath(box.root + "new/deeper"));
  EXPECT_TRUE(file_facts::FolderExists(box.root + "new/deeper"));
  EXPECT_EQ(tree->GetSelectedPath(), box.root + "new/deeper/");
  // A relative path is refused.
  EXPECT_FALSE(tree->SelectPath("relative/path"));
}

TEST(DriveComboBox, PlacesFillOnceSelectByPathAndNotifyOnPick) {
  Sandbox box;
  auto* combo = new CDriveComboBox(box.frame, wxID_ANY);
  const std::vector<Place> places = {{Place::Root, "/", "File System"},
                                     {Place::Home, "/home/ann/", "Home"},
                                     {Place::Volume, "/media/ann/USB/", "USB"}};
  // FillPlaces returns the number of places added; FillDrives then returns -1 and adds nothing, so
  // three items stay.
  EXPECT_EQ(combo->FillPlaces(places), 3);
  EXPECT_EQ(combo->FillDrives(), -1);
  EXPECT_EQ(combo->GetCount(), 3u);
  combo->SelectDriveOfPath("/media/ann/USB/");
  EXPECT_EQ(combo->GetSelection(), 2);
  std::vector<std::string> picked;
  combo->OnSelEndOk();  // no notify window: the pick is still recorded
  EXPECT_EQ(combo->selectedRoot(), "/media/ann/USB/");
  // A folder below a place is named itself, one item after the places.
  for (const char* folder : {"/media/ann/USB/photos", "/home/ann/src/"}) {
    // A folder below a place adds one item after the places and replaces any earlier one, so the
    // count stays 4 with index 3 selected for both folders.
    combo->SelectDriveOfPath(folder);
    EXPECT_EQ(combo->GetCount(), 4u);
    EXPECT_EQ(combo->GetSelection(), 3);
  }
  EXPECT_EQ(combo->GetStringSelection().utf8_string(), "src  (/home/ann/src/)");
  combo->OnSelEndOk();
  EXPECT_EQ(combo->selectedRoot(), "/home/ann/src/");
  // A place's path without its trailing separator matches the place itself, and the extra item
  // goes, leaving three.
  combo->SelectDriveOfPath("/home/ann");
  EXPECT_EQ(combo->GetCount(), 3u);
  EXPECT_EQ(combo->GetSelection(), 1);
  combo->SetNotify([&](const std::string& root) { picked.push_back(root); });
  combo->SetSelection(1);
  combo->OnSelEndOk();
  EXPECT_EQ(picked, std::vector<std::string>{"/home/ann/"});
}

TEST(ExtendedFileDialog, KeepsOnlyItsOwnFlagsAndNeedsTheApplication) {
  CXTendedFileDlg save(false, "zip", "", 0x800000 | 0x1000 | 0x2, "ZIP Files (*.zip)|*.zip||", nullptr);
  std::string name;
  EXPECT_FALSE(save.PromptFileName(nullptr, name, "x|*.x||", 0, 0, false)) << "no application";
  // The empty pair that ends the filter text is dropped, and an empty filter becomes a single
  // all-files pair.
  EXPECT_EQ(CXTendedFileDlg::WxWildcard("ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar||"),
            "ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar");
  EXPECT_EQ(CXTendedFileDlg::WxWildcard(""), "All Files (*)|*");
  EXPECT_EQ(save.WxStyle(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  CXTendedFileDlg open(true, "", "", 0x1000, "", nullptr);
  EXPECT_EQ(open.WxStyle(), wxFD_OPEN);
}

TEST(ShellFileList, FollowsItsFolderRenamesWithinItAndDeletesAfterAsking) {
  Sandbox box;
  // A GUI event loop is made active so change notifications can be delivered while the test
  // yields.
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* list = new CShellFileListCtrl(box.frame, wxID_ANY, wxLC_REPORT);
  ASSERT_TRUE(list->FillFromFolder(box.root));
  ASSERT_EQ(list->GetItemCount(), 4);

  // A file made by another program appears without the user asking.
  std::ofstream(box.root + "new.txt") << "n";
  // Polls up to 200 times at 10 ms each, about two seconds, and stops as soon as a fifth item
  // appears.
  for (int i = 0; i < 200 && list->GetItemCount() < 5; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
  EXPECT_EQ(list->GetItemCount(), 5) << "the list follows its folder";

  std::vector<std::string> told;
  // The handler answers yes to every box and records its text; the three renames leave two texts.
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
    told.push_back(text);
    return IDYES;
  });
  const long z = list->FindItem(-1, "z.txt");
  EXPECT_FALSE(list->RenameItem(z, "../escaped.txt")) << "a name, never a path";
  EXPECT_FALSE(list->RenameItem(z, "a.txt")) << "an existing name is not overwritten";
  EXPECT_TRUE(file_facts::FileExists(box.root + "a.txt"));
  EXPECT_TRUE(list->RenameItem(z, "y.txt"));
  EXPECT_TRUE(file_facts::FileExists(box.root + "y.txt"));
  EXPECT_EQ(told.size(), 2u);

  told.clear();
  list->SetItemState(list->FindItem(-1, "b-folder"), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // The delete asks once through the handler, then removes the folder from disk and from the list.
  list->DeleteSelectedItems();
  EXPECT_EQ(told.size(), 1u) << "asked first";
  EXPECT_FALSE(file_facts::FolderExists(box.root + "b-folder"));
  EXPECT_EQ(list->FindItem(-1, "b-folder"), -1);
  // The handler is cleared so it does not outlive the vector it captures by reference.
  SetMessageBoxHandler(nullptr);
}
