// The compiled help built beside the programs, read through the engine's CHM
// reader and shown in the shared viewer: topics, anchors, relative links,
// pictures, contents and index; web links go to the browser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/filesys.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>

#include "AppUtilities.h"
#include "ChmArchive.h"
#include "ChmFileSystemHandler.h"
#include "HelpContents.h"
#include "HelpViewer.h"
#include "HelpViewerFrame.h"
#include "WxText.h"

namespace {

namespace fs = std::filesystem;

const std::string kHelpFile = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerHlp.CHM";

// Every topic the programs pass to the help.
const char* const kTopics[] = {
    "index.html", "what_is.html", "faq.html", "tutorials and_more.html", "special_offersreferrals.html",
    "brontal ostrel.html", "explorer dialog_boxes.html", "explorer add_filesdlg_smpl.html",
    "explorer encryption_dlg.html", "explorer extraction_dlg.html", "explorer zip file_cmnt_page.html",
    "explorer zip file_info_page.html"};

class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kHelpFile)) {
      if (std::system("command -v chmcmd >/dev/null") != 0)
        GTEST_SKIP() << "chmcmd (Debian fp-utils-3.2.2) is missing: no help file was built";
      FAIL() << kHelpFile << " was not built";
    }
  }
  void TearDown() override {
    if (CHelpViewerFrame* viewer = CHelpViewerFrame::Current()) viewer->Destroy();
    wxYield();
  }
};

}  // namespace

TEST_F(HelpViewer, EveryTopicIsInTheBuiltHelpFile) {
  ChmArchive archive;
  ASSERT_EQ(archive.Open(kHelpFile), 0);
  for (const char* topic : kTopics) {
    const ChmEntry* entry = archive.Find("/" + std::string(topic));
    ASSERT_NE(entry, nullptr) << topic;
    std::vector<uint8_t> page;
    ASSERT_EQ(archive.Read(*entry, page), 0) << topic;
    EXPECT_NE(std::string(page.begin(), page.end()).find("<title>"), std::string::npos) << topic;
  }
  // The contents name every topic; the index lists them by title.
  std::string contents;
  ASSERT_TRUE(CChmFileSystemHandler::ReadObject(kHelpFile, "/contents.hhc", contents));
  const auto items = ParseHelpContents(contents);
  EXPECT_EQ(items.size(), std::size(kTopics));
  EXPECT_EQ(items.front().local, "index.html");
  EXPECT_EQ(items.front().depth, 0);
  int nested = 0;
  for (const auto& item : items) nested += item.depth == 1;
  EXPECT_EQ(nested, 5) << "the dialog pages sit below 'The dialog boxes'";
}

TEST_F(HelpViewer, OpensATopicAtItsAnchorAndFollowsRelativeLinksAndPictures) {
  InstallChmHelpViewer();
  // As a dialog's Help button asks for its page.
  ASSERT_TRUE(CAppUtilities().ShowHelpTopic(kHelpFile, "explorer dialog_boxes.html#ViewFileDialog", "https://x/", false));
  CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->IsShown());
  EXPECT_EQ(viewer->page()->GetOpenedPageTitle(), "The dialog boxes");
  EXPECT_EQ(viewer->page()->GetOpenedAnchor(), "ViewFileDialog");
  EXPECT_EQ(viewer->index()->GetCount(), std::size(kTopics));

  // A link to a page with a blank in its name, relative to the shown one.
  viewer->page()->OnLinkClicked(wxHtmlLinkInfo("explorer extraction_dlg.html"));
  EXPECT_EQ(viewer->page()->GetOpenedPageTitle(), "Extract To");
  viewer->page()->HistoryBack();
  EXPECT_EQ(viewer->page()->GetOpenedPageTitle(), "The dialog boxes");

  // The start page's picture resolves inside the help file.
  ASSERT_TRUE(CHelpViewerFrame::ShowAddress(kHelpFile + "::/index.html"));
  EXPECT_EQ(CHelpViewerFrame::Current(), viewer) << "one viewer, reused";
  wxFileSystem files;
  files.ChangePathTo(viewer->page()->GetOpenedPage());
  std::unique_ptr<wxFSFile> picture(files.OpenFile("images/explorer.png"));
  ASSERT_NE(picture, nullptr);
  wxImage image(*picture->GetStream(), wxBITMAP_TYPE_PNG);
  EXPECT_EQ(image.GetWidth(), 32);
  EXPECT_EQ(CHelpViewerFrame::ShowAddress(kHelpFile + "::/no-such-page.html"), false);
}

TEST_F(HelpViewer, WebLinksOpenInTheBrowser) {
  std::string folder = (fs::temp_directory_path() / "brontal-help-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  folder += "/";
  const std::string record = folder + "opened.txt";
  std::ofstream(folder + "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << record << "'\n";
  fs::permissions(folder + "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder + ":" + path).c_str(), 1);
  ASSERT_TRUE(CHelpViewerFrame::ShowAddress(kHelpFile + "::/special_offersreferrals.html"));
  CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
  viewer->page()->OnLinkClicked(wxHtmlLinkInfo("https://brontal.example/"));
  EXPECT_EQ(viewer->page()->GetOpenedPageTitle(), "Referral Bonuses and Special Offers") << "the page stays";
  setenv("PATH", path.c_str(), 1);
  for (int i = 0; i < 100 && !fs::exists(record); ++i) wxMilliSleep(10);
  std::ifstream in(record);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "https://brontal.example/\n");
}
