// Encryption chosen in the settings holds on every road files take into an
// archive: the basic and the extended add dialog, the drop sheet and the path
// the program was started with. Without a session password the encryption
// dialog asks for one; cancelling it adds nothing and says so. The result is
// checked with an outside reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "AddFilesBrowser.h"
#include "Accelerators.h"
#include "AddFilesSimpleDlg.h"
#include "BrontalExplorerListView.h"
#include "CommandOutput.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "ListDropTarget.h"
#include "MainFrameCommands.h"
#include "MyResizePropSheet.h"
#include "ProgramProfile.h"
#include "UserDrivenWindow.h"
#include "WholeFile.h"
#include "XTAddFilesDialog.h"
#include "ZIPandAESForAddEncryptionDlg.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string SevenZip() {
  for (const char* tool : {"7zz", "7z"})
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0) return tool;
  return {};
}

// The entry of `archive` whose path ends in `name` as the outside reader lists
// it ("Encrypted", "Method"), empty when it is not there.
std::map<std::string, std::string> OutsideEntry(const std::string& tool, const std::string& archive,
                                                const std::string& name) {
  std::istringstream lines(CommandOutput(tool + " l -slt -pnone '" + archive + "' 2>/dev/null"));
  std::map<std::string, std::string> entry, found;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      if (EndsWith(entry["Path"], name)) found = entry;
      entry.clear();
      continue;
    }
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) entry[line.substr(0, eq)] = line.substr(eq + 3);
  }
  if (EndsWith(entry["Path"], name)) found = entry;
  return found;
}

enum class Road { kBasicDialog, kExtendedDialog, kDropSheet, kCommandLine };

const char* RoadName(Road road) {
  switch (road) {
    case Road::kBasicDialog: return "basic add dialog";
    case Road::kExtendedDialog: return "extended add dialog";
    case Road::kDropSheet: return "drop sheet";
    case Road::kCommandLine: return "command line";
  }
  return "";
}

const Road kRoads[] = {Road::kBasicDialog, Road::kExtendedDialog, Road::kDropSheet, Road::kCommandLine};

class EncryptedAdd : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_ + "in");
    std::ofstream(work_ + "in/secret.txt") << std::string(3000, 's') << " not for everyone";
    OpenFrame();
    list_ = frame_->GetListView();
    // AES-256 chosen on the settings page, no password typed there.
    settings_.SetEncryptionUsed(4);
    settings_.SetSessionPassword("");
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  // The archive the road adds to: an open copy of a small ZIP, or for the
  // command line the archive the program proposes beside the file.
  std::string Target(Road road) {
    if (road == Road::kCommandLine) return work_ + "in/secret.zip";
    const std::string archive = work_ + std::string(RoadName(road)) + ".zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive);
    EXPECT_EQ(frame_->OpenArchive(archive, ""), 0);
    return archive;
  }

  // The user takes in/secret.txt along `road`, answering every window on the way.
  void Add(Road road, UserScript& user) {
    const std::string file = work_ + "in/secret.txt";
    auto basic = [&](CAddFilesSimpleDlg& dialog) {
      dialog.browser()->SetCurrentFolder(work_ + "in/");
      dialog.browser()->Preselect({file});
      user::Click(&dialog, wxID_OK);
    };
    switch (road) {
      case Road::kBasicDialog:
        user.Then<CAddFilesSimpleDlg>(basic);
        user::Command(frame_, WindowCommandId(ID_USE_BASIC_ADD));
        break;
      case Road::kExtendedDialog:
        user.Then<CXTAddFilesDialog>([&](CXTAddFilesDialog& dialog) {
          dialog.browser()->SetCurrentFolder(work_ + "in/");
          dialog.browser()->Preselect({file});
          if (!dialog.IsExpanded()) user::Click(&dialog, CXTAddFilesDialog::kToggle);
          // The dialog's own encryption question is not asked for.
          user::Tick(user::Find<wxCheckBox>(&dialog, CXTAddFilesDialog::kEncryption), false);
          user::Click(&dialog, wxID_OK);
        });
        user::Command(frame_, WindowCommandId(ID_USE_EXTENDED_ADD));
        break;
      case Road::kDropSheet:
        // The sheet opens on the page it was left on; this one opens on the first.
        ProgramProfile().WriteInt("DialogSheets\\DragAndDropDlg", "CurrentPageIndx", 0);
        user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) { user::Click(&sheet, wxID_OK); });
        list_->dropTarget()->Deliver({file}, false);
        break;
      case Road::kCommandLine:
        frame_->SetUseSimpleAdd(true);
        user.Then<CAddFilesSimpleDlg>(basic);
        list_->OpenCommandLinePath(file);
        break;
    }
    user::Settle();
  }

  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(1).utf8_string(); }

  CBrontalExplorerListView* list_ = nullptr;
  CTempFileList temps_;
  std::string work_;
};

}  // namespace

TEST_F(EncryptedAdd, EveryRoadAsksForThePasswordAndEncryptsWithTheChosenKind) {
  const std::string tool = SevenZip();
  for (const Road road : kRoads) {
    SCOPED_TRACE(RoadName(road));
    settings_.SetSessionPassword("");
    const std::string archive = Target(road);
    UserScript user;
    int asked = 0;
    user.Always<CZIPandAESForAddEncryptionDlg>([&](CZIPandAESForAddEncryptionDlg& dialog) {
      ++asked;
      EXPECT_TRUE(dialog.IsKindOffered(4));
      dialog.SetMasked(false);
      dialog.SetPasswordText("road pass", "");
      user::Click(&dialog, wxID_OK);
    });
    Add(road, user);
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    EXPECT_EQ(asked, 1) << "asked once for the missing password";
    // Kept for the session (a newly made archive shown afterwards starts one of its own).
    if (road != Road::kCommandLine) {
      EXPECT_EQ(settings_.GetSessionPassword(), "road pass");
    }
    if (tool.empty()) continue;
    const auto entry = OutsideEntry(tool, archive, "secret.txt");
    EXPECT_EQ(entry.count("Encrypted") ? entry.at("Encrypted") : "(no entry)", "+");
    EXPECT_NE(entry.count("Method") ? entry.at("Method").find("AES-256") : std::string::npos, std::string::npos);
    EXPECT_EQ(std::system((tool + " t -p'road pass' '" + archive + "' >/dev/null 2>&1").c_str()), 0);
  }
  if (tool.empty()) GTEST_SKIP() << "7zz or 7z is needed for the outside check";
}

TEST_F(EncryptedAdd, CancellingThePasswordAddsNothingAndSaysSo) {
  for (const Road road : kRoads) {
    SCOPED_TRACE(RoadName(road));
    const std::string archive = Target(road);
    const std::string before = WholeFile(archive);
    UserScript user;
    int asked = 0;
    user.Always<CZIPandAESForAddEncryptionDlg>([&](CZIPandAESForAddEncryptionDlg& dialog) {
      ++asked;
      user::Click(&dialog, wxID_CANCEL);
    });
    Add(road, user);
    EXPECT_TRUE(user.done());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    EXPECT_EQ(WholeFile(archive), before) << "nothing added";
    EXPECT_EQ(Status(), "Adding cancelled: no password was given for the chosen encryption. Nothing was added.");
    EXPECT_EQ(settings_.GetEncryptionUsed(), 4) << "the choice stays";
  }
}

// A password typed on the settings page is the one the add uses.
TEST_F(EncryptedAdd, TheSessionPasswordFromTheSettingsIsUsedWithoutAsking) {
  const std::string archive = Target(Road::kBasicDialog);
  settings_.SetEncryptionUsed(1);
  settings_.SetSessionPassword("typed in settings");
  UserScript user;
  Add(Road::kBasicDialog, user);
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  EXPECT_NE(Status().find("Successfully Added"), std::string::npos) << Status();
  const std::string tool = SevenZip();
  if (tool.empty()) GTEST_SKIP() << "7zz or 7z is needed for the outside check";
  EXPECT_EQ(OutsideEntry(tool, archive, "secret.txt")["Encrypted"], "+");
  EXPECT_EQ(std::system((tool + " t -p'typed in settings' '" + archive + "' >/dev/null 2>&1").c_str()), 0);
}

// No password in the question adds in the clear, as the dialog says, and the
// stored choice becomes none; the status must not let the user believe otherwise.
// An empty answer concerns that one add: the kind chosen in the settings stays,
// is saved as it was, and the next add asks again.
TEST_F(EncryptedAdd, AnEmptyPasswordAddsInTheClearAndTheStatusSaysSo) {
  for (const Road road : {Road::kBasicDialog, Road::kCommandLine}) {
    SCOPED_TRACE(RoadName(road));
    settings_.SetEncryptionUsed(4);
    settings_.SetSessionPassword("");
    const std::string archive = Target(road);
    int asked = 0;
    UserScript user;
    user.Always<CZIPandAESForAddEncryptionDlg>([&](CZIPandAESForAddEncryptionDlg& dialog) {
      ++asked;
      dialog.SetMasked(false);
      dialog.SetPasswordText("", "");
      user::Click(&dialog, wxID_OK);
    });
    Add(road, user);
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(Status().find("WITHOUT encryption"), std::string::npos) << Status();
    EXPECT_EQ(settings_.GetEncryptionUsed(), 4) << "the settings' choice stays";
    const std::string tool = SevenZip();
    if (!tool.empty()) {
      EXPECT_EQ(OutsideEntry(tool, archive, "secret.txt")["Encrypted"], "-");
    }
  }
  // The next add asks again; a password given there encrypts with the settings' kind.
  fs::copy_file(work_ + "in/secret.txt", work_ + "in/second.txt");
  std::string archive = frame_->GetListView()->GetArchivePath();
  int asked = 0;
  UserScript user;
  user.Always<CZIPandAESForAddEncryptionDlg>([&](CZIPandAESForAddEncryptionDlg& dialog) {
    ++asked;
    dialog.SetMasked(false);
    dialog.SetPasswordText("pass1234", "pass1234");
    user::Click(&dialog, wxID_OK);
  });
  user.Then<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg& dialog) {
    dialog.browser()->SetCurrentFolder(work_ + "in/");
    dialog.browser()->Preselect({work_ + "in/second.txt"});
    user::Click(&dialog, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(ID_USE_BASIC_ADD));
  user::Settle();
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  EXPECT_EQ(asked, 1);
  const std::string tool = SevenZip();
  if (!tool.empty()) {
    EXPECT_EQ(OutsideEntry(tool, archive, "second.txt")["Encrypted"], "+");
    EXPECT_EQ(OutsideEntry(tool, archive, "second.txt")["Method"].rfind("AES-256", 0), 0u)
        << OutsideEntry(tool, archive, "second.txt")["Method"];
  }
  CloseFrame();
  EXPECT_EQ(settings_.GetEncryptionUsed(), 4) << "the record the program saves at exit";
}
