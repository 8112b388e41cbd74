// On a display scaled by two (with the desktop's text scale halved, as GNOME
// sets it for X programs) the explorer draws its pictures from pixels of their
// own at the doubled size, every toolbar picture alike, and the caption band's
// painted text scales with every other text.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/dcclient.h>

#include "Accelerators.h"
#include "ExplorerFrameTest.h"
#include "MainFrameCommands.h"
#include "MyFormCaption.h"
#include "WxTestEnvironment.h"

namespace {

// The toolkit reads the scales once, when it starts: set them before that.
const int kScale = setenv("GDK_SCALE", "2", 1) | setenv("GDK_DPI_SCALE", "0.5", 1);
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment("explorer_hidpi_tests"));

// A picture made by enlarging a smaller one pixel for pixel: every 2x2 (or
// 3x3, from a third of the size) block one colour.
bool IsEnlarged(const wxImage& image) {
  auto same = [&image](int x, int y, int u, int v) {
    return image.GetRed(x, y) == image.GetRed(u, v) && image.GetGreen(x, y) == image.GetGreen(u, v) &&
           image.GetBlue(x, y) == image.GetBlue(u, v) &&
           (!image.HasAlpha() || image.GetAlpha(x, y) == image.GetAlpha(u, v));
  };
  for (const int block : {2, 3}) {
    bool uniform = true;
    for (int y = 0; uniform && y + block <= image.GetHeight(); y += block)
      for (int x = 0; uniform && x + block <= image.GetWidth(); x += block)
        for (int v = 0; uniform && v < block; ++v)
          for (int u = 0; uniform && u < block; ++u) uniform = same(x, y, x + u, y + v);
    if (uniform) return true;
  }
  return false;
}

// The screen's own pixels (device pixels, twice the window's logical ones).
wxImage ScreenPixels(const wxRect& device) {
  wxImage image(device.width, device.height);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return wxImage();
  XImage* shot = XGetImage(display, DefaultRootWindow(display), device.x, device.y, device.width, device.height,
                           AllPlanes, ZPixmap);
  if (shot != nullptr) {
    for (int y = 0; y < device.height; ++y)
      for (int x = 0; x < device.width; ++x) {
        const unsigned long pixel = XGetPixel(shot, x, y);
        image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
      }
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return image;
}

class HiDpi : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(kScale, 0);
    OpenFrame(wxRect(0, 0, 620, 420));
    Wait(300);
    ASSERT_EQ(frame_->GetContentScaleFactor(), 2.0) << "the toolkit did not take GDK_SCALE";
  }
  void TearDown() override { CloseFrame(); }
};

TEST_F(HiDpi, EveryToolbarPictureIsDrawnAtTheSameSizeFromPixelsOfItsOwn) {
  for (const int bar : {ID_MAIN_TOOLBAR, ID_OPERATIONS_TOOLBAR}) {
    auto* toolbar = dynamic_cast<wxAuiToolBar*>(frame_->FindWindow(WindowCommandId(bar)));
    ASSERT_NE(toolbar, nullptr);
    for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
      const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i));
      if (tool->GetKind() == wxITEM_SEPARATOR) continue;
      SCOPED_TRACE(tool->GetLabel().utf8_string());
      const wxBitmap picture = tool->GetBitmapBundle().GetBitmapFor(toolbar);
      EXPECT_EQ(picture.GetSize(), wxSize(48, 48));
      EXPECT_FALSE(IsEnlarged(picture.ConvertToImage()));
    }
  }
}

TEST_F(HiDpi, TheCaptionBandsEmblemIsSharpOnTheScreen) {
  CMyFormCaption* band = frame_->GetCaptionView();
  band->Refresh();
  band->Update();
  Wait(200);
  const wxRect emblem = band->EmblemRect();
  const wxPoint at = band->ClientToScreen(emblem.GetPosition());
  const wxImage shot = ScreenPixels(wxRect(at.x * 2, at.y * 2, emblem.width * 2, emblem.height * 2));
  ASSERT_TRUE(shot.IsOk());
  EXPECT_FALSE(IsEnlarged(shot)) << "the emblem is a doubled small picture";
  // The emblem itself, not the band behind it: its navy and gold are there.
  int gold = 0;
  for (int y = 0; y < shot.GetHeight(); ++y)
    for (int x = 0; x < shot.GetWidth(); ++x)
      if (shot.GetRed(x, y) == 250 && shot.GetGreen(x, y) == 204 && shot.GetBlue(x, y) == 21) ++gold;
  EXPECT_GT(gold, 4 * 100);
}

TEST_F(HiDpi, TheCaptionBandsTextScalesWithTheDesktopsText) {
  CMyFormCaption* band = frame_->GetCaptionView();
  wxClientDC dc(band);
  auto height = [&dc](const wxFont& font) {
    dc.SetFont(font);
    return dc.GetTextExtent("Brontal 2.5").y;
  };
  const int text = height(band->GetFont());
  // At 96 dpi the title is about 1.7 times the desktop's text and the label
  // about its height; sized in pixels they came out twice that here.
  EXPECT_LT(height(band->titleFont()), text * 2.3);
  EXPECT_LT(height(band->labelFont()), text * 1.4);
}

}  // namespace
