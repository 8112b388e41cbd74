// A progress bar that paints itself: the filled part in shades of one colour
// with a raised rim, on the lightest shade (the theme's background under a dark
// theme), with a short text centred on the filled part in a colour that reads
// on it. The information page shows the compression ratio with it.
#pragma once

#include <cstdint>
#include <string>

#include <wx/window.h>

// The shades of a base colour (0xRRGGBB). A channel that would pass 255 or 0
// stays as it is instead of being clamped.
struct BarShades {
  uint32_t color, light, lighter, lightest, dark, darker;
};
uint32_t LightenColor(uint32_t rgb, int amount);
uint32_t DarkenColor(uint32_t rgb, int amount);
BarShades MakeBarShades(uint32_t base);

// The filled part of a bar of `length` pixels: 0 for an empty or reversed range,
// never more than `length`.
int FilledLength(int length, int lower, int upper, int position);

class CGradientProgressCtrl : public wxWindow {
 public:
  CGradientProgressCtrl(wxWindow* parent, wxWindowID id, bool vertical,
                        const wxSize& size = wxDefaultSize);

  void SetBarColor(uint32_t rgb);
  void SetBarText(const std::string& text) { text_ = text; }
  void SetRange(int lower, int upper);
  void SetStep(int step) { step_ = step; }
  void SetPos(int position);
  int GetPos() const { return position_; }
  int lower() const { return lower_; }
  int upper() const { return upper_; }
  const BarShades& shades() const { return shades_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void DrawVerticalRim(wxDC& dc, const wxRect& part) const;
  void DrawHorizontalRim(wxDC& dc, const wxRect& part) const;

  bool vertical_;
  BarShades shades_;
  std::string text_;
  int lower_ = 0;
  int upper_ = 100;
  int step_ = 10;
  int position_ = 0;
};
