/*
 * Tests CArchiveOperations against a recording ZIP back end and a recording host, without showing
 * any window. Each test builds an OpenArchive fixture, sets options or a selection in its
 * OperationContext, and runs one operation. It then checks what the recording zip captured
 * (extract destination, folder option, password, item list, deleted names), what the fixture saw
 * reopened, or what the report log was asked to open.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../operations/tests/OperationsTestSupport.h"
#include "ArchiveOperations.h"
#include "TemporaryFolders.h"
#include "OperationTexts.h"
#include "ProgramSettings.h"
#include "ReportLog.h"

namespace {

// The context holds pointers to this object's members, and the reopen lambda captures this, so the
// fixture must stay where it was built and never be copied.
struct OpenArchive {
  RecordingZip zip;
  // zip is declared before dispatcher, so it is constructed first and its entry points exist when
  // the dispatcher takes them.
  ArchiveOperationDispatcher dispatcher{zip.EntryPoints(), nullptr, nullptr};
  RecordingHost host;
  CProgramSettings settings;
  // There are four rows: a folder, its two files and one top-level file. The listing test counts
  // all four, and the delete test expects only the file under docs/sub/ to go.
  EntryTable all{{Row("docs/"), Row("docs/a.txt"), Row("docs/sub/b.txt"), Row("top.txt")}};
  std::vector<std::string> reopened;
  OperationContext context;
  OpenArchive() {
    context.settings = &settings;
    context.dispatcher = &dispatcher;
    context.archivePath = "/x/archive.zip";
    context.archiveType = ARCHIVE_ZIP;
    context.entries = &all;
    // Records each reopen so tests can check that the archive is shown again after a change.
    context.reopen = [this](const std::string& path) { reopened.push_back(path); };
  }
};

}  // namespace

// With prompting off, extraction takes its options from settings: the stored folder as
// destination, recreate folders off (so useFolderNames is false), and the session password. The
// host then opens that folder.
TEST(ArchiveOperations, ExtractWithoutTheDialogUsesTheStoredOptions) {
  OpenArchive open;
  open.settings.SetPromptOnZipCommand(0);
  open.settings.SetExtractRecreateFolders(0);
  const std::string folder = "/somewhere/out/";
  open.settings.SetDefaultFolder(1, 1, &folder);
  open.settings.SetSessionPassword("pw");
  const ArchiveItem top = Row("top.txt");
  // The row is a local, so it must outlive the call.
  open.context.selectedRows = {&top};
  CArchiveOperations operations(open.host);
  EXPECT_EQ(operations.ExtractSelected(open.context), 0);
  ASSERT_EQ(open.zip.extracts.size(), 1u);
  EXPECT_EQ(open.zip.extracts[0].destination, folder);
  EXPECT_FALSE(open.zip.extracts[0].useFolderNames);
  EXPECT_EQ(open.zip.extracts[0].password, "pw");
  EXPECT_EQ(open.host.opened, std::vector<std::string>{folder});
}

// With no selection, "/x/archive.zip" extracted under "/home/u" goes to "/home/u/archive/" with
// the item list "*.*". The result 44 counts as a failure, which clears the session password.
TEST(ArchiveOperations, FastExtractionTakesEverythingWhenNothingIsSelected) {
  OpenArchive open;
  CArchiveOperations operations(open.host);
  open.zip.result = 44;
  open.settings.SetSessionPassword("wrong");
  operations.FastExtract(open.context, "/home/u");
  ASSERT_EQ(open.zip.extracts.size(), 1u);
  EXPECT_EQ(open.zip.extracts[0].destination, "/home/u/archive/");
  EXPECT_EQ(open.zip.extracts[0].itemList, "\"*.*\"");
  EXPECT_EQ(open.settings.GetSessionPassword(), "") << "a failure asks for the password again";
}

// The selected folder "sub" under "docs/" expands to every entry below "docs/sub/", here only
// "docs/sub/b.txt". After that, the archive path is reopened. A second call with an empty
// selection adds no delete call.
TEST(ArchiveOperations, DeleteAFolderAndShowTheArchiveAgain) {
  OpenArchive open;
  const ArchiveItem sub = Row("sub", true);
  open.context.currentFolder = "docs/";
  open.context.selectedRows = {&sub};
  CArchiveOperations operations(open.host);
  EXPECT_EQ(operations.DeleteSelected(open.context), 0);
  ASSERT_EQ(open.zip.deletedNames.size(), 1u);
  EXPECT_EQ(open.zip.deletedNames[0], std::vector<std::string>{"docs/sub/b.txt"});
  EXPECT_EQ(open.reopened, std::vector<std::string>{"/x/archive.zip"});
  open.context.selectedRows.clear();
  operations.DeleteSelected(open.context);
  EXPECT_EQ(open.zip.deletedNames.size(), 1u) << "nothing selected deletes nothing";
}

// A fresh temporary folder gives the listing somewhere to be written: the archive path plus
// "_list.html".
TEST(ArchiveOperations, ListingOfTheWholeArchive) {
  OpenArchive open;
  CTempFileList temps;
  open.context.archivePath = folder_tree::CreateTempFolder(temps) + "a.zip";
  CReportLog log;
  std::string opened;
  // The opener records the path and reports success instead of opening anything.
  log.SetOpener([&](const std::string& path) { return opened = path, true; });
  CArchiveOperations operations(open.host);
  EXPECT_EQ(operations.ExportListing(open.context, log), 0);
  EXPECT_EQ(opened, open.context.archivePath + "_list.html");
  EXPECT_EQ(log.items().size(), 4u);
  EXPECT_EQ(log.columnTitleIds().size(), 11u);
}
