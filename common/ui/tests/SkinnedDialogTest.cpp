/*
 * Checks that a skinned dialog copies a bitmap skin and, once region use is on, shapes itself to
 * the skin's pixels minus the key colour. It also checks that children keep or drop their own
 * background by kind. SkinWithKeyRow draws a 60 by 40 bitmap filled with one colour, with a pure
 * green line along y 10.
 */
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "SkinnedDialog.h"

namespace {

// A 60 x 40 skin with a key-coloured row at y 10.
wxBitmap SkinWithKeyRow() {
  wxBitmap skin(60, 40, 24);
  wxMemoryDC dc(skin);
  dc.SetBackground(wxBrush(wxColour(40, 90, 160)));
  dc.Clear();
  dc.SetPen(wxPen(wxColour(0, 255, 0)));
  // Pure green, 0,255,0, is the key colour the shape is expected to leave out.
  dc.DrawLine(0, 10, 60, 10);
  return skin;
}

TEST(SkinnedDialog, TheShapeLeavesOutKeyColouredPixelsAndWhatTheSkinDoesNotCover) {
  CSkinnedDialog dialog(nullptr, wxID_ANY, "skinned", wxDefaultPosition, wxSize(200, 150));
  auto* label = new wxStaticText(&dialog, wxID_ANY, "over the skin", wxPoint(5, 20));
  auto* slider = new wxSlider(&dialog, wxID_ANY, 5, 0, 10, wxPoint(5, 60));
  const wxBitmap skin = SkinWithKeyRow();
  ASSERT_TRUE(dialog.CopySkin(skin));
  EXPECT_TRUE(dialog.OwnsSkin());
  // The shape stays empty until SetUseRegion(true) builds it from the copied skin.
  EXPECT_TRUE(dialog.shape().IsEmpty()) << "without the region option the window stays whole";
  dialog.SetUseRegion(true);
  const wxRegion& shape = dialog.shape();
  EXPECT_EQ(shape.Contains(5, 5), wxInRegion);
  EXPECT_EQ(shape.Contains(5, 10), wxOutRegion) << "the key-coloured row";
  EXPECT_EQ(shape.Contains(30, 11), wxInRegion);
  // The point 100,20 lies inside the 200-wide dialog but beyond the 60-wide skin.
  EXPECT_EQ(shape.Contains(100, 20), wxOutRegion) << "beyond the skin";
  EXPECT_TRUE(slider->UseBackgroundColour()) << "a slider keeps a background of its own";
  EXPECT_FALSE(label->UseBackgroundColour()) << "static text shows the skin";

  dialog.FreeSkin();
  EXPECT_FALSE(dialog.HasSkin());
}

}  // namespace
