/*
 * Checks the bitmap helpers by drawing into 24-bit memory bitmaps and reading pixels back as HTML
 * colour strings: key-colour transparency with and without a size limit, greyed icons that keep
 * their alpha, and the alpha-blended bands painted for a frame.
 */
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "BitmapDrawing.h"

namespace {

// Converts to wxImage on each call; colours are compared as "#RRGGBB" strings so a mismatch prints
// readably.
std::string PixelOf(const wxBitmap& bitmap, int x, int y) {
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
}
std::string Html(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString(); }

TEST(BitmapDrawing, AKeyColouredBorderShowsTheBackgroundAndTheBitmapStaysAsItWas) {
  // Blue with a one-pixel border of the key colour.
  wxImage image(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool border = x == 0 || y == 0 || x == 9 || y == 9;
      // The border colour must match kPictureKeyColour, as the check on the picture's corner at
      // the end confirms.
      image.SetRGB(x, y, 0, border ? 255 : 0, border ? 0 : 255);
    }
  const wxBitmap picture(image);
  EXPECT_EQ(GetBitmapSize(picture), wxSize(10, 10));
  wxBitmap target(30, 30, 24);
  // Drawing twice into the same target shows the first draw leaves nothing behind on the picture
  // that would change the second.
  for (int pass = 0; pass < 2; ++pass) {
    {
      wxMemoryDC dc(target);
      dc.SetBackground(*wxRED_BRUSH);
      dc.Clear();
      DrawTransparentBitmap(dc, picture, 5, 5, kPictureKeyColour);
    }
    // With the picture placed at (5,5), target (5,5) is its border, (10,10) is inside it, and
    // (20,20) lies past its 10x10 extent, which ends at 14.
    EXPECT_EQ(PixelOf(target, 5, 5), Html(*wxRED)) << "the border is transparent, pass " << pass;
    EXPECT_EQ(PixelOf(target, 10, 10), Html(*wxBLUE));
    EXPECT_EQ(PixelOf(target, 20, 20), Html(*wxRED));
  }
  EXPECT_EQ(picture.GetMask(), nullptr);
  EXPECT_EQ(PixelOf(picture, 0, 0), Html(kPictureKeyColour));

  {
    wxMemoryDC dc(target);
    dc.SetBackground(*wxRED_BRUSH);
    dc.Clear();
    // Only 5x5 pixels from the origin are drawn: target (3,3) is picture (3,3), inside the border,
    // and (7,7) lies outside the drawn square.
    DrawTransparentBitmapSized(dc, picture, wxSize(5, 5), 0, 0, kPictureKeyColour);
  }
  EXPECT_EQ(PixelOf(target, 3, 3), Html(*wxBLUE));
  EXPECT_EQ(PixelOf(target, 7, 7), Html(*wxRED)) << "only the given size is drawn";
}

TEST(BitmapDrawing, AGreyedIconKeepsBlackAndAlpha) {
  wxImage image(4, 1);
  const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  image.InitAlpha();
  const unsigned char alpha[4] = {255, 128, 64, 255};
  for (int x = 0; x < 4; ++x) {
    image.SetRGB(x, 0, colours[x][0], colours[x][1], colours[x][2]);
    image.SetAlpha(x, 0, alpha[x]);
  }
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  const wxIcon grey = CreateGrayedIcon(icon);
  ASSERT_TRUE(grey.IsOk());
  wxBitmap bitmap;
  bitmap.CopyFromIcon(grey);
  const wxImage result = bitmap.ConvertToImage();
  // Each primary greys to its own level, black stays 0, and each pixel's alpha must come through
  // unchanged.
  const unsigned char expected[4] = {76, 149, 29, 0};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(result.GetRed(x, 0), expected[x]) << x;
    EXPECT_EQ(result.GetGreen(x, 0), expected[x]) << x;
    EXPECT_EQ(result.GetBlue(x, 0), expected[x]) << x;
    ASSERT_TRUE(result.HasAlpha());
    EXPECT_EQ(result.GetAlpha(x, 0), alpha[x]) << x;
  }
  EXPECT_FALSE(CreateGrayedIcon(wxIcon()).IsOk()) << "a bad icon gives none";
}

TEST(BitmapDrawing, AlphaBandsLeaveTheMiddleBandsCentreOpen) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bands", wxDefaultPosition, wxSize(300, 300));
  frame->SetClientSize(300, 300);
  wxBitmap canvas(300, 300, 24);
  {
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    PaintAlphaBlendBands(frame, dc);
  }
  EXPECT_EQ(PixelOf(canvas, 150, 150), Html(*wxWHITE)) << "transparent centre of band 2";
  const wxImage bands = canvas.ConvertToImage();
  EXPECT_EQ(bands.GetBlue(150, 50), 255);
  EXPECT_LT(bands.GetRed(150, 50), 200) << "band 1 is half blue";
  EXPECT_GT(bands.GetRed(150, 50), 50);
  frame->Destroy();
}

}  // namespace
