/*
 * Derives six shades from one base colour and paints a bar with them. The empty part is drawn in
 * the lightest shade, or in the theme's window colour when the theme is dark. The filled part is
 * drawn in the lighter shade with a rim of pixel lines, and optional text is centred on the fill.
 * FilledLength turns the range and position into pixels. SetBarColor, SetRange and SetPos store
 * their value and repaint; SetBarText and SetStep only store theirs.
 */
#include "GradientProgressCtrl.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "ColourContrast.h"
#include "WxText.h"

namespace {

// Unpacks 0xRRGGBB into a wxColour; bits above the low 24 are ignored.
wxColour Colour(uint32_t rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

uint32_t Channels(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// A line a-b-c; like the classic pen, wx leaves out each segment's last point.
void Line(wxDC& dc, std::initializer_list<wxPoint> points) {
  // The pointer refers to an element of the initializer_list, whose elements live for the whole
  // call, so it stays valid into the next iteration.
  const wxPoint* previous = nullptr;
  for (const wxPoint& p : points) {
    if (previous != nullptr) dc.DrawLine(*previous, p);
    previous = &p;
  }
}

}  // namespace

uint32_t LightenColor(uint32_t rgb, int amount) {
  int c[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
              static_cast<int>(rgb & 0xFF)};
  // A channel that would pass 255 is left as it was: with amount 51, 0xF0 stays 0xF0 while 0x10
  // becomes 0x43.
  for (int& v : c)
    if (v + amount <= 255) v += amount;
  return Channels(c[0], c[1], c[2]);
}

uint32_t DarkenColor(uint32_t rgb, int amount) {
  int c[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
              static_cast<int>(rgb & 0xFF)};
  for (int& v : c)
    if (v >= amount) v -= amount;
  return Channels(c[0], c[1], c[2]);
}

BarShades MakeBarShades(uint32_t base) {
  BarShades s;
  // Each shade builds on the one before: a channel of 100 gives light 105, lighter 156, lightest
  // 207, dark 49, and darker stays 49 because 49 is less than 51.
  s.color = base & 0xFFFFFF;
  s.light = LightenColor(s.color, 5);
  s.lighter = LightenColor(s.light, 51);
  s.lightest = LightenColor(s.lighter, 51);
  s.dark = DarkenColor(s.color, 51);
  s.darker = DarkenColor(s.dark, 51);
  return s;
}

int FilledLength(int length, int lower, int upper, int position) {
  // An empty or reversed range, or a bar with no pixels, gives 0 and avoids a division by zero.
  if (upper <= lower || length <= 0) return 0;
  // After clamping, the result lies in 0..length: length 200, range 0..100 and position 37 give
  // 74; position 150 clamps to 100 and gives 200.
  position = std::clamp(position, lower, upper);
  // The numerator is never negative after the clamp, so trunc rounds down.
  return static_cast<int>(std::trunc(static_cast<double>(position - lower) * length / (upper - lower)));
}

CGradientProgressCtrl::CGradientProgressCtrl(wxWindow* parent, wxWindowID id, bool vertical,
                                             const wxSize& size)
    : wxWindow(parent, id, wxDefaultPosition, size, wxBORDER_NONE), vertical_(vertical) {
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  // The bar starts in the system highlight colour until SetBarColor replaces it.
  shades_ = MakeBarShades(Channels(highlight.Red(), highlight.Green(), highlight.Blue()));
  // wxBG_STYLE_PAINT suits wxAutoBufferedPaintDC, because OnPaint paints the whole client area
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CGradientProgressCtrl::OnPaint, this);
}

void CGradientProgressCtrl::SetBarColor(uint32_t rgb) {
  shades_ = MakeBarShades(rgb);
  Refresh();
}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  Refresh();
}

void CGradientProgressCtrl::SetPos(int position) {
  position_ = position;
  Refresh();
}

void CGradientProgressCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxRect client = GetClientRect();
  dc.SetPen(*wxTRANSPARENT_PEN);
  // Under a dark theme the empty part is the theme's own background, not a
  // light block in a dark window.
  const wxColour empty = wxSystemSettings::GetAppearance().IsDark()
                             ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)
                             : Colour(shades_.lightest);
  dc.SetBrush(wxBrush(empty));
  dc.DrawRectangle(client);
  wxRect part = client;
  if (vertical_) {
    const int filled = FilledLength(client.height, lower_, upper_, position_);
    // A vertical bar fills from the bottom: a client area at y 0 with height 100 and 30 filled
    // gives part.y 70.
    part.y = client.GetBottom() + 1 - filled;
    part.height = filled;
  } else {
    part.width = FilledLength(client.width, lower_, upper_, position_);
  }
  dc.SetBrush(wxBrush(Colour(shades_.lighter)));
  dc.DrawRectangle(part);
  if (vertical_) DrawVerticalRim(dc, part);
  else DrawHorizontalRim(dc, part);
  if (!text_.empty()) {
    wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(ToWx(text_));
    // With no fill, the text is centred on a zero-height rectangle at the fill's position.
    const wxRect around = part.height > 0 && part.width > 0 ? part : wxRect(part.x, part.y, std::max(part.width, 0), 0);
    const wxRect textRect(around.x + around.width / 2 - extent.x / 2, around.y + around.height / 2 - extent.y / 2,
                          extent.x, extent.y);
    // White where it reads; on a light fill, or where a short fill leaves the
    // text on the empty part too, the colour that reads on both.
    const wxColour fill = Colour(shades_.lighter);
    // Text lying wholly inside the fill needs to read only on the fill's colour; text that
    // overlaps the empty part must read on both colours.
    dc.SetTextForeground(part.Contains(textRect) ? ReadableOn({fill}, *wxWHITE) : ReadableOn({fill, empty}, *wxWHITE));
    dc.DrawText(ToWx(text_), textRect.GetTopLeft());
  }
}

void CGradientProgressCtrl::DrawVerticalRim(wxDC& dc, const wxRect& p) const {
  // A zero-height fill gets no rim.
  if (p.height <= 0) return;
  // R and B are one past the last column and row, so R - 1 and B - 1 are the fill's edge pixels.
  const int L = p.GetLeft(), T = p.GetTop(), R = p.GetRight() + 1, B = p.GetBottom() + 1;
  // A fill of 3 rows or fewer has no room for the layered rim and gets a base-colour rectangle
  // with a dark outline.
  if (p.height <= 3) {
    dc.SetPen(wxPen(Colour(shades_.dark)));
    dc.SetBrush(wxBrush(Colour(shades_.color)));
    dc.DrawRectangle(p);
    return;
  }
  const auto pen = [&](uint32_t c) { dc.SetPen(wxPen(Colour(c))); };
  // The pens run base, light, lighter, dark, darker, and later lines overwrite earlier pixels, so
  // the dark left column and the darker bottom and right edges win where lines cross.
  pen(shades_.color);
  Line(dc, {{L, T + 1}, {L, T}, {R, T}});
  Line(dc, {{L + 1, B - 2}, {L + 1, T + 1}});
  Line(dc, {{R - 3, B - 3}, {R - 3, T + 1}});
  dc.DrawPoint(R - 2, T + 1);
  pen(shades_.light);
  Line(dc, {{L + 2, B - 3}, {L + 2, T + 1}});
  Line(dc, {{R - 4, B - 3}, {R - 4, T + 1}});
  dc.DrawPoint(L + 1, T + 1);
  dc.DrawPoint(R - 3, T + 1);
  pen(shades_.lighter);
  Line(dc, {{L + 3, B - 3}, {L + 3, T + 1}});
  Line(dc, {{R - 5, B - 3}, {R - 5, T + 1}});
  dc.DrawPoint(L + 2, T + 1);
  dc.DrawPoint(R - 4, T + 1);
  pen(shades_.dark);
  Line(dc, {{L, B - 1}, {L, T + 1}});
  Line(dc, {{L + 2, B - 2}, {R - 2, B - 2}, {R - 2, T + 1}});
  dc.DrawPoint(R - 1, T + 1);
  pen(shades_.darker);
  Line(dc, {{L + 1, B - 1}, {R - 1, B - 1}, {R - 1, T + 1}});
}

void CGradientProgressCtrl::DrawHorizontalRim(wxDC& dc, const wxRect& p) const {
  if (p.width <= 0) return;
  const int L = p.GetLeft(), T = p.GetTop(), R = p.GetRight() + 1, B = p.GetBottom() + 1;
  const auto pen = [&](uint32_t c) { dc.SetPen(wxPen(Colour(c))); };
  // The same overwrite order as in the vertical rim decides the result: the base colour, then
  // dark, then darker come after the light lines and cover them at the edges.
  pen(shades_.light);
  Line(dc, {{L + 2, B - 4}, {R - 2, B - 4}});
  Line(dc, {{L + 2, T + 2}, {R - 2, T + 2}});
  dc.DrawPoint(L + 1, B - 3);
  dc.DrawPoint(L + 1, T + 1);
  pen(shades_.lighter);
  // One path in the lighter shade traces the inner face: along B - 5, up R - 3 and back along T +
  // 3.
  Line(dc, {{L + 2, B - 5}, {R - 3, B - 5}, {R - 3, T + 3}, {L + 1, T + 3}});
  dc.DrawPoint(L + 1, B - 4);
  dc.DrawPoint(L + 1, T + 2);
  pen(shades_.color);
  Line(dc, {{L, B - 1}, {L, T}, {L + 2, T}});
  Line(dc, {{L + 2, B - 3}, {R - 2, B - 3}});
  Line(dc, {{L + 2, T + 1}, {R - 1, T + 1}});
  dc.DrawPoint(L + 1, B - 2);
  pen(shades_.dark);
  Line(dc, {{L + 2, B - 2}, {R - 2, B - 2}, {R - 2, T + 1}});
  Line(dc, {{L + 2, T}, {R, T}});
  dc.DrawPoint(L + 1, B - 1);
  pen(shades_.darker);
  // Drawn last, the darker line takes the bottom row and the right column.
  Line(dc, {{L + 2, B - 1}, {R - 1, B - 1}, {R - 1, T}});
}
