/*
 * Paints a skin bitmap as the whole background and, with regions on, cuts the window's shape from
 * one-pixel rows of the skin measured against a transparent colour. Each change that affects the
 * shape (new skin, region switch, colour, resize) rebuilds it in ApplySkinRegion, which also
 * repaints.
 */
#include "SkinnedDialog.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/slider.h>

#include "GtkGlue.h"
#include "SkinShape.h"

CSkinnedDialog::CSkinnedDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxFRAME_SHAPED) {
  // The paint handler draws every pixel itself, with or without a skin, so no erase runs first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CSkinnedDialog::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CSkinnedDialog::OnLeftDown, this);
  // Skipped so default size handling still runs; the shape depends on the client size.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    ApplySkinRegion();
  });
}

bool CSkinnedDialog::LoadSkin(const char* const* xpm) {
  // The old skin goes even when the new one fails to load.
  FreeSkin();
  wxBitmap bitmap(xpm);
  if (!bitmap.IsOk()) return false;
  skin_ = bitmap;
  ownsSkin_ = true;
  ApplySkinRegion();
  return true;
}

bool CSkinnedDialog::LoadSkinFile(const std::string& fileName) {
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(fileName))) return false;
  return CopySkin(wxBitmap(image));
}

bool CSkinnedDialog::CopySkin(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return false;
  FreeSkin();
  // A sub-bitmap of the whole picture gives the dialog its own copy rather than the caller's
  // bitmap.
  skin_ = bitmap.GetSubBitmap(wxRect(wxPoint(0, 0), bitmap.GetSize()));
  ownsSkin_ = true;
  ApplySkinRegion();
  return true;
}

void CSkinnedDialog::FreeSkin() {
  skin_ = wxBitmap();
  ownsSkin_ = false;
}

void CSkinnedDialog::SetUseRegion(bool use) {
  useRegion_ = use;
  ApplySkinRegion();
}

void CSkinnedDialog::SetTransparentColor(const wxColour& colour) {
  transparent_ = colour;
  ApplySkinRegion();
}

void CSkinnedDialog::ApplySkinRegion() {
  shape_ = wxRegion();
  if (useRegion_ && skin_.IsOk()) {
    const wxImage image = skin_.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    const int width = image.GetWidth();
    const wxSize client = GetClientSize();
    // Colours compare as 0xRRGGBB; the default green (0, 255, 0) gives 0x00FF00.
    const uint32_t key = (uint32_t{transparent_.Red()} << 16) | (uint32_t{transparent_.Green()} << 8) |
                         transparent_.Blue();
    // Each run covers [left, right) of row y and becomes a one-pixel-high rectangle.
    for (const SkinRun& run : FindSkinRuns(
             width, image.GetHeight(), client.x, client.y,
             [&](int x, int y) {
               // Three bytes per pixel, rows of `width` pixels.
               const unsigned char* p = rgb + 3 * (static_cast<size_t>(y) * width + x);
               return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
             },
             key))
      shape_.Union(run.left, run.y, run.right - run.left, 1);
    // Nothing left of the skin would make the window vanish; it stays whole then.
  }
  SetShape(shape_);
  Refresh();
}

void CSkinnedDialog::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!skin_.IsOk()) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    return;
  }
  dc.DrawBitmap(skin_, 0, 0, false);
}

void CSkinnedDialog::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  // GTK's own window move works on X11 and on Wayland, where a program cannot
  // place its windows.
  if (dragByClientArea_)
    gtk_glue::BeginWindowMove(this, ClientToScreen(event.GetPosition()), gtk_glue::CurrentEventTime());
}

// Only children added while transparentControls_ is set change, so SetTransparentControls must
// come before the controls are made.
void CSkinnedDialog::AddChild(wxWindowBase* child) {
  wxDialog::AddChild(child);
  // Static-style controls draw over the skin by themselves; a slider keeps an
  // opaque background of its own.
  if (transparentControls_ && dynamic_cast<wxSlider*>(child) != nullptr)
    child->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}
