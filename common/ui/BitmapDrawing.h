// The suite's small pictures: measuring a bitmap, drawing one with a key colour
// left transparent (our pictures use green 0x00FF00 as that key), a grey copy of
// an icon for disabled states, and a demonstration painter for alpha bands.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/icon.h>

class wxDC;
class wxWindow;

// The key colour of the suite's pictures.
inline const wxColour kPictureKeyColour(0, 255, 0);

wxSize GetBitmapSize(const wxBitmap& bitmap);

// Draws `bitmap` at x, y leaving its pixels of `transparent` showing what was
// there. The caller's bitmap is not changed.
void DrawTransparentBitmap(wxDC& dc, const wxBitmap& bitmap, int x, int y, const wxColour& transparent);
// The same, drawing only the top-left `size` of the bitmap.
void DrawTransparentBitmapSized(wxDC& dc, const wxBitmap& bitmap, const wxSize& size, int x, int y,
                                const wxColour& transparent);

// `bitmap` with a mask cut from its pixels of `transparent`, for controls that
// show a picture themselves.
wxBitmap MaskedCopy(const wxBitmap& bitmap, const wxColour& transparent);

// A grey copy of `icon`: every pixel that is not black becomes the grey of
// 0.299 R + 0.587 G + 0.114 B (truncated); black, the mask and alpha stay.
// An invalid icon gives an invalid one.
wxIcon CreateGrayedIcon(const wxIcon& icon);
// The grey level of one pixel by that rule.
unsigned char GrayLevel(unsigned char red, unsigned char green, unsigned char blue);

// Three blue bands on the window's client area: constant alpha 127, an opaque
// frame around a transparent centre, and a left-to-right fade (alpha 0 to 255 at
// constant alpha 191).
void PaintAlphaBlendBands(wxWindow* window, wxDC& dc);
