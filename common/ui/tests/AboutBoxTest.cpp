/*
 * Drives the about box through ModalDriver, whose When handlers act on each dialog as it comes up:
 * the first checks the about box and opens system info, the second reads that dialog's text and
 * closes it, and the third checks the about box is still shown and closes it with OK. The second
 * test builds the box without showing it and checks the component-line flag and the credits label.
 */
#include <gtest/gtest.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AboutBoxGenericModule.h"
#include "ModalDriver.h"
#include "MySystemInfoDlg.h"
#include "WxText.h"

namespace {

TEST(AboutBox, EmptyTitleNoComponentLineAndSystemInfoAndBack) {
  ModalDriver driver;
  bool aboutStayedOpen = false;
  std::string infoText;
  driver.When<CAboutBoxGenericModule>([](CAboutBoxGenericModule* about) {
    EXPECT_EQ(about->GetTitle(), "Brontal Explorer v2.5");
    EXPECT_FALSE(about->FindWindow(CAboutBoxGenericModule::kComponentLineId)->IsShown());
    auto* title = static_cast<wxStaticText*>(about->FindWindow(CAboutBoxGenericModule::kTitleLineId));
    EXPECT_EQ(title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The maker's links (4481, 4482) are left out: the product has no web site.
    EXPECT_EQ(about->FindWindow(4481), nullptr);
    EXPECT_EQ(about->FindWindow(4482), nullptr);
    auto* picture = static_cast<wxStaticBitmap*>(about->FindWindow(CAboutBoxGenericModule::kPictureId));
    EXPECT_TRUE(picture->GetBitmap().GetMask() != nullptr) << "the key colour is cut away";
    ClickButton(about, CAboutBoxGenericModule::kSystemInfoId);
  });
  driver.When<CMySystemInfoDlg>([&](CMySystemInfoDlg* info) {
    infoText = FromWx(info->text()->GetValue());
    EXPECT_TRUE(info->text()->IsEditable());
    info->EndModal(wxID_OK);
  });
  driver.When<CAboutBoxGenericModule>([&](CAboutBoxGenericModule* about) {
    aboutStayedOpen = about->IsShown();
    ClickButton(about, wxID_OK);
  });
  // An empty title and a last argument of 0 are what the first handler's checks rely on: the
  // default title and a hidden component line.
  CAboutBoxGenericModule about("", "/nowhere/help.chm", nullptr, 0);
  EXPECT_EQ(about.DoModal(), wxID_OK);
  // Every handler registered with the driver must have run, so a dialog that never appeared fails
  // here.
  EXPECT_TRUE(driver.done());
  EXPECT_TRUE(aboutStayedOpen);
  // rfind starting at position 0 matches only at the very start, so the system info text must
  // begin with the computer section.
  EXPECT_EQ(infoText.rfind("--- Computer ---\nUserName: ", 0), 0u);
  EXPECT_NE(infoText.find("\n\n--- Toolkit Version ---\nwxWidgets Ver. 3."), std::string::npos);
  const wxSize screen = wxGetDisplaySize();
  EXPECT_NE(infoText.find("\n\n--- Screen Resolution ---\nScreen resolution: " +
                          std::to_string(screen.x) + "x" + std::to_string(screen.y)),
            std::string::npos);
}

TEST(AboutBox, TheComponentLineShowsWithTheFlagAndTheCreditsAreReadable) {
  CAboutBoxGenericModule about("Brontal Explorer Wizard", "", nullptr, 1);
  EXPECT_EQ(about.GetTitle(), "Brontal Explorer Wizard");
  EXPECT_TRUE(about.FindWindow(CAboutBoxGenericModule::kComponentLineId)->IsShown());
  // The credits carry a non-ASCII sign, which must survive into the label.
  bool credits = false;
  for (wxWindow* child : about.GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child))
      credits |= FromWx(text->GetLabel()).find("Copyright © the Brontal developers") != std::string::npos;
  EXPECT_TRUE(credits);
}

}  // namespace
