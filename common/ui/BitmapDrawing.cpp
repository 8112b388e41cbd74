/*
 * Bitmap helpers built on wx. A key colour becomes transparent through a mask set on a separate
 * bitmap, not on the caller's. A grey icon is made by rewriting the RGB bytes of a wxImage, and a
 * demonstration painter draws three alpha bands through a wxGraphicsContext.
 */
#include "BitmapDrawing.h"

#include <memory>

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

wxSize GetBitmapSize(const wxBitmap& bitmap) {
  // Zero size for an invalid bitmap, which makes DrawTransparentBitmap draw nothing.
  return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}

wxBitmap MaskedCopy(const wxBitmap& bitmap, const wxColour& transparent) {
  // An invalid bitmap is handed back unchanged.
  if (!bitmap.IsOk()) return bitmap;
  // A deep copy: a mask set on a shared bitmap would change the caller's.
  wxBitmap copy = bitmap.GetSubBitmap(wxRect(wxPoint(0, 0), bitmap.GetSize()));
  copy.SetMask(new wxMask(copy, transparent));
  return copy;
}

void DrawTransparentBitmap(wxDC& dc, const wxBitmap& bitmap, int x, int y, const wxColour& transparent) {
  DrawTransparentBitmapSized(dc, bitmap, GetBitmapSize(bitmap), x, y, transparent);
}

void DrawTransparentBitmapSized(wxDC& dc, const wxBitmap& bitmap, const wxSize& size, int x, int y,
                                const wxColour& transparent) {
  if (!bitmap.IsOk() || size.x <= 0 || size.y <= 0) return;
  // A size larger than the bitmap is cut down to it: 32 x 32 asked of a 16 x 16 bitmap draws the
  // whole 16 x 16.
  const wxRect part = wxRect(wxPoint(0, 0), size).Intersect(wxRect(wxPoint(0, 0), bitmap.GetSize()));
  if (part.IsEmpty()) return;
  wxBitmap shown = bitmap.GetSubBitmap(part);
  shown.SetMask(new wxMask(shown, transparent));
  dc.DrawBitmap(shown, x, y, true);
}

unsigned char GrayLevel(unsigned char red, unsigned char green, unsigned char blue) {
  // Truncated: pure red 255, 0, 0 gives 76.245, so 76.
  return static_cast<unsigned char>(0.299 * red + 0.587 * green + 0.114 * blue);
}

wxIcon CreateGrayedIcon(const wxIcon& icon) {
  if (!icon.IsOk()) return wxIcon();
  wxBitmap bitmap;
  bitmap.CopyFromIcon(icon);
  if (!bitmap.IsOk()) return wxIcon();
  wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk()) return wxIcon();
  const bool masked = image.HasMask();
  const unsigned char mr = image.GetMaskRed(), mg = image.GetMaskGreen(), mb = image.GetMaskBlue();
  unsigned char* rgb = image.GetData();
  const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
  for (long i = 0; i < pixels; ++i) {
    unsigned char* p = rgb + 3 * i;
    // Black pixels stay black.
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
    // Masked pixels keep their colour, or the mask would change with them.
    if (masked && p[0] == mr && p[1] == mg && p[2] == mb) continue;
    p[0] = p[1] = p[2] = GrayLevel(p[0], p[1], p[2]);
  }
  wxIcon grey;
  // Only RGB bytes were rewritten, so the image's mask and any alpha carry over into the icon.
  grey.CopyFromBitmap(wxBitmap(image));
  return grey;
}

void PaintAlphaBlendBands(wxWindow* window, wxDC& dc) {
  const wxSize client = window->GetClientSize();
  if (client.x <= 0 || client.y <= 0) return;
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
  if (!gc) return;
  // Three bands are stacked. For example, a 500 x 300 client gives bandHeight 100, insets 100 and
  // 20, and a 300 x 60 rectangle for each band.
  const int bandHeight = client.y / 3;
  const int insetX = client.x / 5, insetY = bandHeight / 5;
  const double w = client.x - 2 * insetX, h = bandHeight - 2 * insetY;
  if (w <= 0 || h <= 0) return;
  gc->SetPen(*wxTRANSPARENT_PEN);
  // Band 1: blue at constant alpha 127.
  gc->SetBrush(wxBrush(wxColour(0, 0, 255, 127)));
  gc->DrawRectangle(insetX, insetY, w, h);
  // Band 2: opaque blue around a fully transparent centre.
  const double top2 = bandHeight + insetY;
  const double fx = w / 4, fy = h / 4;
  wxGraphicsPath frame = gc->CreatePath();
  frame.AddRectangle(insetX, top2, w, h);
  // The odd-even rule fills only between the two rectangles: with w 300 and h 60, the hole is 150
  // x 30, inset by 75 and 15.
  frame.AddRectangle(insetX + fx, top2 + fy, w - 2 * fx, h - 2 * fy);
  gc->SetBrush(wxBrush(wxColour(0, 0, 255, 255)));
  gc->FillPath(frame, wxODDEVEN_RULE);
  // Band 3: blue fading in from left to right, at constant alpha 191.
  const double top3 = 2 * bandHeight + insetY;
  // The gradient runs along x only, from the band's left edge to its right edge.
  gc->SetBrush(gc->CreateLinearGradientBrush(insetX, 0, insetX + w, 0, wxColour(0, 0, 255, 0),
                                             wxColour(0, 0, 255, 191)));
  gc->DrawRectangle(insetX, top3, w, h);
}
