/*
 * Exercises the archive info and comment panels, the simple and extended add dialogs, the
 * multi-file creation dialog, the view prompt and the new-archive dialog by calling their methods
 * directly, with no user script. Pages are created on a bare wxDialog through OnDialog before they
 * are read. A fixed ArchiveTotals and a temporary Folder with two text files and a subfolder
 * supply the inputs. Results are compared with numbers worked out from those inputs.
 */
#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>

#include "AddFilesBrowser.h"
#include "AddFilesSimpleDlg.h"
#include "TemporaryFolders.h"
#include "StringTable.h"
#include "ExplorerStrings.h"
#include "GetArcInfoCommentPanel.h"
#include "GetArchiveInfoPanel.h"
#include "GradientProgressCtrl.h"
#include "OperationOptions.h"
#include "ProgramSettings.h"
#include "PromptForViewFileDlg.h"
#include "QuillonMultiFilesCreationDlg.h"
#include "ShellFileListCtrl.h"
#include "WxText.h"
#include "XTAddFilesDialog.h"
#include "XTNewZIPFileDialog.h"

namespace {

// Fixed totals: 280 packed of 800 original is the 35.0% ratio read at 334, and a needed version of
// 45 is shown as "4.5".
ArchiveTotals Totals(int type) {
  ArchiveTotals totals;
  totals.type = type;
  totals.path = "/nowhere/a.zip";
  totals.files = 12;
  totals.originalTotal = 800;
  totals.packedTotal = 280;
  totals.neededVersion = 45;
  totals.comment = "hello";
  return totals;
}

// Create must come before OnInitDialog so the page's controls exist when it fills them; the page
// becomes a child of host and goes with it.
template <typename Page>
Page* OnDialog(wxDialog& host, Page* page) {
  page->Create(&host, wxID_ANY);
  page->OnInitDialog();
  return page;
}

// temps is declared before path, so it is built first and CreateTempFolder can register the folder
// in it; member order decides this.
struct Folder {
  CTempFileList temps;
  std::string path = folder_tree::CreateTempFolder(temps);
  Folder() {
    folder_tree::CreateFolderTree(path + "pics");
    std::ofstream(path + "a.txt") << "a";
    std::ofstream(path + "b.txt") << "b";
  }
};

}  // namespace

TEST(ArchiveInfoPages, FactsAndRatioBar) {
  wxDialog host(nullptr, wxID_ANY, "host");
  const ArchiveTotals totals = Totals(ARCHIVE_ZIP);
  auto* page = OnDialog(host, new CGetArchiveInfoPanel(&totals));
  EXPECT_EQ(page->ValueText(CGetArchiveInfoPanel::kVersion), "4.5");
  EXPECT_EQ(page->ValueText(CGetArchiveInfoPanel::kRatio), "35.0%");
  // The totals' path names no file on disk, and the size shown is "0".
  EXPECT_EQ(page->ValueText(CGetArchiveInfoPanel::kFileSize), "0");
  EXPECT_EQ(page->ValueText(CGetArchiveInfoPanel::kEncrypted), "No");
  // The ratio bar holds the same 35 as the ratio text.
  EXPECT_EQ(page->ratioBar()->GetPos(), 35);
  ArchiveTotals chm = Totals(ARCHIVE_CHM);
  // The page is read without Create, so the title text comes straight from the totals.
  EXPECT_EQ(CGetArchiveInfoPanel(&chm).ValueText(CGetArchiveInfoPanel::kTitle), "ZIP Archive");
}

// The heading in its larger font gets the room its letters need: the "J" of
// "ARJ File" keeps its descender.
TEST(ArchiveInfoPages, HeadingIsTallEnoughForItsFont) {
  // The title's text comes from the registered string table; it is cleared at the end so later
  // tests see none.
  RegisterProgramStringTable(&kExplorerStringTable);
  wxDialog host(nullptr, wxID_ANY, "host");
  const ArchiveTotals totals = Totals(ARCHIVE_ARJ);
  auto* page = OnDialog(host, new CGetArchiveInfoPanel(&totals));
  // The page is put in a sizer, then fitted and laid out, so the title has its laid-out height
  // before it is compared with the text's extent.
  host.SetSizerAndFit(new wxBoxSizer(wxVERTICAL));
  host.GetSizer()->Add(page, 1, wxEXPAND);
  host.Fit();
  host.Layout();
  page->Layout();
  wxWindow* title = page->FindWindow(CGetArchiveInfoPanel::kTitle);
  EXPECT_EQ(title->GetLabel(), "ARJ File");
  EXPECT_GE(title->GetSize().y, title->GetTextExtent(title->GetLabel()).y);
  RegisterProgramStringTable(nullptr);
}

TEST(ArchiveInfoPages, RatioBarShadesAndGuards) {
  // Red 0xFC plus 5 would pass 255, so it stays at 0xFC, while 0x10 and 0x00 each gain 5.
  EXPECT_EQ(LightenColor(0xFC1000, 5), 0xFC1505u) << "a channel that would pass 255 stays";
  // 0xFF less 51 is 0xCC and 0x40 less 51 is 0x0D, while 0x20 would go below zero and so stays.
  EXPECT_EQ(DarkenColor(0x20FF40, 51), 0x20CC0Du);
  const BarShades s = MakeBarShades(0x7D75D6);
  // The light shade adds 5 to each channel: 7D to 82, 75 to 7A, D6 to DB.
  EXPECT_EQ(s.light, 0x827ADBu);
  // Over a 200-pixel bar with range 0 to 100, 50 fills half; values past either end clamp to the
  // full bar or to none.
  EXPECT_EQ(FilledLength(200, 0, 100, 50), 100);
  EXPECT_EQ(FilledLength(200, 0, 100, 150), 200);
  EXPECT_EQ(FilledLength(200, 0, 100, -5), 0);
  EXPECT_EQ(FilledLength(200, 7, 7, 7), 0) << "an empty range fills nothing";
}

TEST(ArchiveInfoPages, CommentEditableOnlyForZipAndJar) {
  wxDialog host(nullptr, wxID_ANY, "host");
  const ArchiveTotals tar = Totals(ARCHIVE_TAR);
  auto* tarPage = new CGetArcInfoCommentPanel(&tar);
  // The comment is set before initialisation so the page shows it when it is made.
  tarPage->SetCommentText("kept");
  OnDialog(host, tarPage);
  EXPECT_FALSE(tarPage->IsEditable());
  // For TAR, both the load and cut buttons are disabled along with the text.
  EXPECT_FALSE(host.FindWindow(CGetArcInfoCommentPanel::kLoadButton)->IsEnabled());
  EXPECT_FALSE(host.FindWindow(CGetArcInfoCommentPanel::kCutButton)->IsEnabled());

  wxDialog zipHost(nullptr, wxID_ANY, "host");
  const ArchiveTotals zip = Totals(ARCHIVE_ZIP);
  auto* page = new CGetArcInfoCommentPanel(&zip);
  page->SetCommentText("hello");
  OnDialog(zipHost, page);
  // Text set before initialisation does not count as a change.
  EXPECT_FALSE(page->IsCommentModified());
  // The length label counts the five characters of "hello".
  EXPECT_EQ(FromWx(static_cast<wxStaticText*>(zipHost.FindWindow(CGetArcInfoCommentPanel::kLength))->GetLabel()), "5");
  Folder folder;
  const std::string big = folder.path + "big.txt";
  std::ofstream(big) << std::string(65536, 'x');
  // A file of 65536 characters is refused and the old comment is kept; one of 65535, written over
  // it at 393, is taken and marks the comment changed.
  EXPECT_FALSE(page->LoadCommentFromFile(big));
  EXPECT_EQ(page->GetCommentText(), "hello");
  std::ofstream(big, std::ios::trunc) << std::string(65535, 'x');
  EXPECT_TRUE(page->LoadCommentFromFile(big));
  EXPECT_TRUE(page->IsCommentModified());
  EXPECT_EQ(page->GetCommentText().size(), 65535u);
  page->CutComment();
  EXPECT_EQ(page->GetCommentText(), "");
}

TEST(AddDialogs, SimpleDialogHandsBackFilesAndFolders) {
  Folder folder;
  // The dialog gets its title, the paths preselected and the folder it starts in.
  CAddFilesSimpleDlg dialog(nullptr, "Add Files to x.zip", {folder.path + "a.txt", folder.path + "pics"},
                            folder.path);
  EXPECT_EQ(dialog.GetCurrentFolder(), folder.path);
  ASSERT_TRUE(dialog.CommitChoices());
  const AddSelection& chosen = dialog.GetSelection();
  EXPECT_EQ(chosen.folder, folder.path);
  // The folder is handed back first, widened to all of its contents, then the file; relativeFiles
  // drops the current folder's prefix from each.
  EXPECT_EQ(chosen.files, (std::vector<std::string>{folder.path + "pics/*.*", folder.path + "a.txt"}));
  EXPECT_EQ(chosen.relativeFiles, (std::vector<std::string>{"pics/*.*", "a.txt"}));
  // Going to the parent and then back returns to the folder the dialog started in.
  dialog.browser()->GoToParent();
  dialog.browser()->GoBack();
  EXPECT_EQ(dialog.GetCurrentFolder(), folder.path);
}

TEST(AddDialogs, ExtendedDialogKeepsNameOnlyPathMode) {
  Folder folder;
  CProgramSettings settings;
  // Each setter takes two arguments; the getters read with nullptr return the second value given:
  // 2, 9 and 1.
  settings.SetAddFilesMode(2, 2);
  settings.SetCompressionLevel(4, 9);
  settings.SetAddFilesAction(2, 1);
  CXTAddFilesDialog dialog(nullptr, "Add Files to x.zip", &settings, {folder.path + "b.txt"}, true, folder.path);
  // The path-mode choice opens on row 2 from the settings, and commit keeps that row.
  EXPECT_EQ(static_cast<wxChoice*>(dialog.FindWindow(CXTAddFilesDialog::kPathMode))->GetSelection(), 2);
  ASSERT_TRUE(dialog.CommitChoices());
  EXPECT_EQ(dialog.GetOptions().pathModeRow, 2);
  StoreAddDialogOptions(settings, dialog.GetOptions());
  EXPECT_EQ(settings.GetAddFilesMode(nullptr), 2);
  EXPECT_EQ(settings.GetCompressionLevel(nullptr), 9);
  EXPECT_EQ(settings.GetAddFilesAction(nullptr), 1);
  EXPECT_EQ(dialog.GetSelection().files, std::vector<std::string>{folder.path + "b.txt"});
  // ToggleAdvanced flips the expanded state whichever way it started.
  const bool folded = dialog.IsExpanded();
  dialog.ToggleAdvanced();
  EXPECT_NE(dialog.IsExpanded(), folded);
}

TEST(MultiFilesDialog, RemoveReloadAndChange) {
  CQuillonMultiFilesCreationDlg dialog(nullptr, {"/a/1.txt", "/a/2.txt"}, "/out/x.gz");
  auto* ok = dialog.FindWindow(wxID_OK);
  EXPECT_TRUE(ok->IsEnabled());
  dialog.model().Remove({0, 1});
  dialog.ReloadList();
  EXPECT_EQ(dialog.GetFileList().size(), 2u);
  // Changing the folder keeps the archive name x.gz and replaces only its folder.
  dialog.ChangeFolder("/elsewhere");
  EXPECT_EQ(dialog.GetArchivePath(), "/elsewhere/x.gz");
}

TEST(ViewPrompt, ChoicesGoToTheSettings) {
  Folder folder;
  CProgramSettings settings;
  settings.SetPromptOnViewCommand(1);
  CPromptForViewFileDlg dialog(folder.path + "a.txt", nullptr, &settings);
  dialog.ChooseOtherViewer("/usr/bin/less");
  dialog.SetHidePrompt(true);
  // Confirm writes all three choices at once: the other viewer's mode and program, and the prompt
  // switched off from 1 to 0.
  dialog.Confirm();
  EXPECT_EQ(settings.GetOpenViewFileMode(), 256);
  EXPECT_EQ(settings.GetLastViewProgram(), "/usr/bin/less");
  EXPECT_EQ(settings.GetPromptOnViewCommand(), 0);
}

TEST(NewArchiveDialog, KindSetsTheExtensionBeforeTheReplaceQuestion) {
  Folder folder;
  CXTNewZIPFileDialog dialog(nullptr);
  // Kind 2 appends .jar to "backup" and records the JAR type, with the continue flag left off.
  ASSERT_TRUE(dialog.Accept(folder.path + "backup", 2, false));
  EXPECT_EQ(dialog.GetChoice().path, folder.path + "backup.jar");
  EXPECT_EQ(dialog.GetChoice().type, ARCHIVE_JAR);
  EXPECT_FALSE(dialog.GetContinueFlag());
  std::ofstream(folder.path + "a.zip") << "x";
  // "a.txt" becomes "a.zip", which exists: the question comes (answered No without a window).
  EXPECT_FALSE(dialog.Accept(folder.path + "a.txt", 1, true));
}
