// The compiled help built beside the programs, read through our CHM
// reader and shown in the shared viewer: topics, anchors, relative links,
// pictures, contents and index; web links go to the browser.
#include <gtest/gtest.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <wx/filesys.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>
#include <wx/notebook.h>

#include "ChmArchive.h"
#include "ChmFileSystemHandler.h"
#include "DesktopActions.h"
#include "HelpContents.h"
#include "HelpViewer.h"
#include "HelpViewerFrame.h"
#include "ModalDriver.h"
#include "WholeFile.h"
#include "WxText.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

const std::string kHelpFile = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerHlp.CHM";

// Every topic (and anchor) the programs ask the help for.
const char* const kTopics[] = {
    "index.html", "what_is.html", "faq.html", "tutorials and_more.html", "brontal ostrel.html",
    "explorer dialog_boxes.html#ViewFileDialog", "explorer dialog_boxes.html#create_new_folder_dialog",
    "explorer add_filesdlg_smpl.html", "explorer encryption_dlg.html", "explorer extraction_dlg.html",
    "explorer zip file_cmnt_page.html", "explorer zip file_info_page.html",
    "explorer zip operations_dlg.html", "explorer zip operations_dlg.html#rename_zip_operation",
    "explorer favorites_zipfilesdlg.html", "explorer sett_generalpage.html", "explorer sett_folderspage.html",
    "explorer sett_compressionpage.html", "explorer sett_multivolpage.html",
    "explorer sett_shell_integ_page.html", "explorer sett_startuppage.html", "explorer sett_viewspage.html",
    "explorer tools and_modules.html#explorer_wizard_details",
    "explorer tools and_modules.html#explorer_searchzips_details",
    "explorer tools and_modules.html#explorer_inplace_details", "findzips.html"};

std::string Page(ChmArchive& archive, const std::string& name) {
  const ChmEntry* entry = archive.Find("/" + name);
  std::vector<uint8_t> bytes;
  if (entry == nullptr || archive.Read(*entry, bytes) != 0) return {};
  return std::string(bytes.begin(), bytes.end());
}

bool HasAnchor(const std::string& page, const std::string& anchor) {
  return page.find("name=\"" + anchor + "\"") != std::string::npos;
}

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

TEST_F(HelpViewer, EveryTopicAndEveryLinkOfTheHelpResolves) {
  ChmArchive archive;
  ASSERT_EQ(archive.Open(kHelpFile), 0);
  for (const std::string topic : kTopics) {
    const size_t hash = topic.find('#');
    const std::string page = Page(archive, topic.substr(0, hash));
    ASSERT_NE(page.find("<title>"), std::string::npos) << topic;
    if (hash != std::string::npos) {
      EXPECT_TRUE(HasAnchor(page, topic.substr(hash + 1))) << topic;
    }
  }
  // Each link and picture inside the help names a page (and anchor) it holds;
  // nothing points at the web, since the product has no site.
  int pages = 0, links = 0;
  for (const ChmEntry& entry : archive.entries()) {
    if (!entry.name.ends_with(".html")) continue;
    ++pages;
    const std::string source = Page(archive, entry.name.substr(1));
    const std::regex link(R"re((href|src)="([^"]*)")re", std::regex::icase);
    for (std::sregex_iterator it(source.begin(), source.end(), link), end; it != end; ++it) {
      ++links;
      const std::string target = (*it)[2];
      EXPECT_EQ(target.find("://"), std::string::npos) << entry.name << " links to " << target;
      EXPECT_FALSE(target.starts_with("mailto:")) << entry.name << " links to " << target;
      const size_t hash = target.find('#');
      const std::string file = hash == 0 ? entry.name.substr(1) : target.substr(0, hash);
      const std::string page = Page(archive, file);
      EXPECT_FALSE(page.empty() && archive.Find("/" + file) == nullptr) << entry.name << " links to " << target;
      if (hash != std::string::npos) {
        EXPECT_TRUE(HasAnchor(page, target.substr(hash + 1))) << entry.name << " links to " << target;
      }
    }
  }
  EXPECT_GE(pages, 25);
  EXPECT_GT(links, 100);
  // The contents list every page once; the index names them all.
  std::string contents;
  ASSERT_TRUE(CChmFileSystemHandler::ReadObject(kHelpFile, "/contents.hhc", contents));
  const auto items = ParseHelpContents(contents);
  EXPECT_EQ(static_cast<int>(items.size()), pages);
  EXPECT_EQ(items.front().local, "index.html");
  EXPECT_EQ(items.front().depth, 0);
  ASSERT_TRUE(CChmFileSystemHandler::ReadObject(kHelpFile, "/index.hhk", contents));
  EXPECT_EQ(static_cast<int>(ParseHelpContents(contents).size()), pages);
}

TEST_F(HelpViewer, OpensATopicAtItsAnchorAndFollowsRelativeLinksAndPictures) {
  InstallChmHelpViewer();
  // As a dialog's Help button asks for its page.
  ASSERT_TRUE(desktop_actions::ShowHelpTopic(kHelpFile, "explorer dialog_boxes.html#ViewFileDialog", false));
  CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->IsShown());
  EXPECT_EQ(viewer->page()->GetOpenedPageTitle(), "The dialog boxes");
  EXPECT_EQ(viewer->page()->GetOpenedAnchor(), "ViewFileDialog");
  EXPECT_GE(viewer->index()->GetCount(), 25u);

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

// Sitemap values are HTML: the contents and index show their entities decoded.
TEST_F(HelpViewer, ContentsAndIndexShowEntitiesDecoded) {
  struct Case { const char* html; const char* text; } cases[] = {
      {"Compression &amp; Encryption", "Compression & Encryption"}, {"&lt;b&gt;", "<b>"},
      {"caf&#233; &#xE9;", "caf\u00e9 \u00e9"}, {"A &ndash; B", "A \u2013 B"},
      {"R&D; &bogus; & &#0;", "R&D; &bogus; & &#0;"}};
  for (const Case& c : cases) EXPECT_EQ(DecodeHtmlEntities(c.html), c.text) << c.html;

  ASSERT_TRUE(CHelpViewerFrame::ShowAddress(kHelpFile + "::/index.html"));
  CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
  std::vector<std::string> shown;
  std::function<void(wxTreeItemId)> walk = [&](wxTreeItemId parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = viewer->contents()->GetFirstChild(parent, cookie); item.IsOk();
         item = viewer->contents()->GetNextChild(parent, cookie)) {
      shown.push_back(FromWx(viewer->contents()->GetItemText(item)));
      walk(item);
    }
  };
  walk(viewer->contents()->GetRootItem());
  for (unsigned row = 0; row < viewer->index()->GetCount(); ++row)
    shown.push_back(FromWx(viewer->index()->GetString(row)));
  const std::regex entity("&#?[A-Za-z0-9]+;");
  int named = 0;
  for (const std::string& text : shown) {
    EXPECT_FALSE(std::regex_search(text, entity)) << text;
    named += text == "Settings: Compression & Encryption";
  }
  EXPECT_EQ(named, 2) << "once in the contents, once in the index";
}

// A section far down a long page is at the top of the view once the new
// viewer has its size: the anchor is not measured at the width before it.
TEST_F(HelpViewer, ALateSectionOfALongPageIsAtTheTopOfTheView) {
  InstallChmHelpViewer();
  ASSERT_TRUE(desktop_actions::ShowHelpTopic(
      kHelpFile, "explorer tools and_modules.html#explorer_searchzips_details", false));
  CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
  ASSERT_NE(viewer, nullptr);
  for (int i = 0; i < 50; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
  wxHtmlWindow* page = viewer->page();
  const wxString anchor("explorer_searchzips_details");
  const wxHtmlCell* cell = page->GetInternalRepresentation()->Find(wxHTML_COND_ISANCHOR, &anchor);
  ASSERT_NE(cell, nullptr);
  // The section's first words, where the view is scrolled to: the anchor
  // itself sits lower or higher in their line as the fonts have it.
  const wxHtmlCell* words = cell;
  while (words != nullptr && words->IsFormattingCell()) words = words->GetNext();
  if (words == nullptr) words = cell;
  int unitX = 0, unitY = 0, startX = 0, startY = 0;
  page->GetScrollPixelsPerUnit(&unitX, &unitY);
  page->GetViewStart(&startX, &startY);
  const int top = startY * unitY;
  const int wordsY = words->GetAbsPos().y;
  EXPECT_LE(std::abs(wordsY - top), 2 * std::max(unitY, 1))
      << "the section's words at " << wordsY << " (the anchor at " << cell->GetAbsPos().y
      << "), the view from " << top;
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
  ASSERT_TRUE(CHelpViewerFrame::ShowAddress(kHelpFile + "::/faq.html"));
  CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
  viewer->page()->OnLinkClicked(wxHtmlLinkInfo("https://www.debian.org/"));
  EXPECT_EQ(viewer->page()->GetOpenedPageTitle(), "Frequently asked questions") << "the page stays";
  setenv("PATH", path.c_str(), 1);
  for (int i = 0; i < 100 && !fs::exists(record); ++i) wxMilliSleep(10);
  EXPECT_EQ(WholeFile(record), "https://www.debian.org/\n");
  fs::remove_all(folder);
}

// Help asked for from a modal dialog opens beside it and is out of reach of
// the dialog's grab (GTK holds every window of the dialog's window group), also
// when the viewer was open before the dialog.
TEST_F(HelpViewer, StaysUsableBesideTheModalDialogThatAskedForHelp) {
  InstallChmHelpViewer();
  const auto group = [](GtkWidget* window) { return gtk_window_get_group(GTK_WINDOW(window)); };
  // The program's main window owns the dialog, as in the programs.
  auto* main = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(0, 0), wxSize(400, 300));
  main->Show();
  wxTheApp->SetTopWindow(main);
  for (const bool openBefore : {false, true}) {
    if (openBefore) {
      ASSERT_TRUE(desktop_actions::ShowHelpTopic(kHelpFile, "index.html", true));
    }
    ModalDriver driver;
    bool usable = false, ownGroup = false;
    driver.When<wxDialog>([&](wxDialog* dialog) {
      EXPECT_TRUE(desktop_actions::ShowHelpTopic(kHelpFile, "faq.html", true));
      CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
      usable = viewer->IsShown() && viewer->IsEnabled() &&
               viewer->page()->GetOpenedPageTitle() == "Frequently asked questions";
      ownGroup = group(viewer->GetHandle()) != group(dialog->GetHandle());
      dialog->EndModal(wxID_OK);
    });
    wxDialog dialog(main, wxID_ANY, "Asks for help");
    dialog.ShowModal();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(usable) << openBefore;
    EXPECT_TRUE(ownGroup) << openBefore << ": the dialog's grab would hold the viewer";
  }
  wxTheApp->SetTopWindow(nullptr);
  main->Destroy();
}

// The viewer never keeps a program alive: it closes with the main window.
TEST_F(HelpViewer, ClosesWithTheProgramsMainWindow) {
  InstallChmHelpViewer();
  auto* main = new wxFrame(nullptr, wxID_ANY, "Main");
  main->Show();
  wxTheApp->SetTopWindow(main);
  ASSERT_TRUE(desktop_actions::ShowHelpTopic(kHelpFile, "index.html", true));
  ASSERT_NE(CHelpViewerFrame::Current(), nullptr);
  main->Close(true);
  for (int i = 0; i < 20 && CHelpViewerFrame::Current() != nullptr; ++i) wxYield(), wxMilliSleep(10);
  EXPECT_EQ(CHelpViewerFrame::Current(), nullptr);
  wxTheApp->SetTopWindow(nullptr);
}
