// Under a dark theme the places the programs paint themselves read as well as
// the toolkit's own: the ratio bar of the archive information page and the
// help viewer's page, read from the screen as the user sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/html/winpars.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "ColourContrast.h"
#include "GetArchiveInfoPanel.h"
#include "GradientProgressCtrl.h"
#include "HelpViewerFrame.h"
#include "WxTestEnvironment.h"
#include "TestPaths.h"

namespace {

// The toolkit reads the theme once, when it starts: set it before that.
const int kDarkTheme = setenv("GTK_THEME", "Adwaita:dark", 1);
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment("explorer_dark_theme_tests"));

void Wait(int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
}

wxImage Shot(wxWindow* window, const wxRect& area) {
  window->Refresh();
  window->Update();
  Wait(100);
  wxBitmap shot(area.width, area.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    const wxPoint at = window->ClientToScreen(area.GetPosition());
    memory.Blit(0, 0, area.width, area.height, &screen, at.x, at.y);
  }
  return shot.ConvertToImage();
}

wxColour Pixel(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The background is the commonest colour of the area; the text is the pixel
// that stands out most from it.
struct Reading {
  wxColour background, text;
  double contrast() const { return ContrastRatio(text, background); }
};

Reading Read(const wxImage& image, const wxRect& area) {
  std::map<unsigned long, int> counts;
  for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
    for (int x = area.GetLeft(); x <= area.GetRight(); ++x) ++counts[Pixel(image, x, y).GetRGB()];
  auto commonest = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > commonest->second) commonest = it;
  Reading reading;
  reading.background.SetRGB(static_cast<wxUint32>(commonest->first));
  reading.text = reading.background;
  for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
    for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
      if (ContrastRatio(Pixel(image, x, y), reading.background) > reading.contrast())
        reading.text = Pixel(image, x, y);
  return reading;
}

bool IsDark(const wxColour& c) { return ContrastRatio(c, *wxWHITE) > ContrastRatio(c, *wxBLACK); }

std::string Html(const wxColour& c) { return c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

class DarkTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kDarkTheme, 0);
    ASSERT_TRUE(wxSystemSettings::GetAppearance().IsDark()) << "the toolkit did not take the dark theme";
  }
};

}  // namespace

// 70.8%: the text lies on the filled part; the part left empty is the dark
// window's own background, not a light block.
TEST_F(DarkTheme, RatioBarTextReadsAndItsEmptyPartIsDark) {
  wxFrame host(nullptr, wxID_ANY, "host");
  ArchiveTotals totals;
  totals.path = "/nowhere/a.zip";
  totals.files = 3;
  totals.originalTotal = 1000;
  totals.packedTotal = 708;
  auto* page = new CGetArchiveInfoPanel(&totals);
  page->Create(&host, wxID_ANY);
  page->OnInitDialog();
  host.SetSizer(new wxBoxSizer(wxVERTICAL));
  host.GetSizer()->Add(page, 1, wxEXPAND);
  host.Fit();
  host.Show();
  Wait(300);
  CGradientProgressCtrl* bar = page->ratioBar();
  ASSERT_EQ(bar->GetPos(), 70);
  const wxSize size = bar->GetClientSize();
  ASSERT_GT(size.y, 100);
  const wxImage image = Shot(bar, wxRect(size));
  // Inside the rim, from just under the fill's top edge to just above its bottom.
  const int fillTop = size.y - FilledLength(size.y, 0, 100, 70);
  const Reading ratio = Read(image, wxRect(wxPoint(6, fillTop + 3), wxPoint(size.x - 7, size.y - 4)));
  EXPECT_GE(ratio.contrast(), 4.5) << "text " << Html(ratio.text) << " on " << Html(ratio.background);
  const wxColour empty = Pixel(image, size.x / 2, fillTop / 2);
  EXPECT_TRUE(IsDark(empty)) << Html(empty);
}

// The page takes the theme's background and text colours; links read too.
TEST_F(DarkTheme, HelpPageIsDarkAndItsTextReads) {
  const std::string helpFile = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerHlp.CHM";
  if (!std::filesystem::exists(helpFile)) {
    if (std::system("command -v chmcmd >/dev/null") != 0)
      GTEST_SKIP() << "chmcmd (Debian fp-utils-3.2.2) is missing: no help file was built";
    FAIL() << helpFile << " was not built";
  }
  ASSERT_TRUE(CHelpViewerFrame::ShowAddress(helpFile + "::/index.html"));
  CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
  ASSERT_NE(viewer, nullptr);
  Wait(300);
  wxHtmlWindow* pane = viewer->page();
  const wxSize size = pane->GetClientSize();
  ASSERT_GT(size.x, 100);
  ASSERT_GT(size.y, 100);
  const Reading page = Read(Shot(pane, wxRect(size)), wxRect(size));
  EXPECT_TRUE(IsDark(page.background)) << Html(page.background);
  EXPECT_GE(page.contrast(), 4.5) << "text " << Html(page.text) << " on " << Html(page.background);
  // The parser keeps the colour the page's links were drawn in.
  const wxColour link = pane->GetParser()->GetLinkColor();
  EXPECT_GE(ContrastRatio(link, page.background), 4.5) << "links " << Html(link) << " on " << Html(page.background);
  viewer->Destroy();
  Wait(50);
}
