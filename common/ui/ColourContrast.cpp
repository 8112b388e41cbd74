/*
 * Contrast between colours by relative luminance: each sRGB channel is linearised, weighted and
 * summed. The lighter and the darker luminance each get 0.05 added, and their ratio gives 1 for
 * equal colours and 21 for black on white.
 */
#include "ColourContrast.h"

#include <algorithm>
#include <cmath>

#include <wx/gdicmn.h>

namespace {

double Luminance(const wxColour& c) {
  auto channel = [](unsigned char v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
}

double WorstContrast(const wxColour& text, std::initializer_list<wxColour> backgrounds) {
  // 21 is the highest ratio, so an empty list yields 21 and ReadableOn then keeps `preferred`.
  double worst = 21.0;
  for (const wxColour& b : backgrounds) worst = std::min(worst, ContrastRatio(text, b));
  return worst;
}

}  // namespace

double ContrastRatio(const wxColour& a, const wxColour& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour ReadableOn(std::initializer_list<wxColour> backgrounds, const wxColour& preferred) {
  if (WorstContrast(preferred, backgrounds) >= 4.5) return preferred;
  // On a tie, black wins.
  return WorstContrast(*wxBLACK, backgrounds) >= WorstContrast(*wxWHITE, backgrounds) ? *wxBLACK : *wxWHITE;
}

wxColour ReadableTint(const wxColour& preferred, const wxColour& towards, const wxColour& background) {
  for (int step = 0; step <= 10; ++step) {
    const auto mix = [&](unsigned char a, unsigned char b) {
      // Step n moves n tenths of the way: red 0 towards 255 at step 3 gives 76.5, rounded to 77.
      // Step 0 tests `preferred` itself, and step 10 is `towards`.
      return static_cast<unsigned char>(std::lround(a + (b - a) * step / 10.0));
    };
    const wxColour tint(mix(preferred.Red(), towards.Red()), mix(preferred.Green(), towards.Green()),
                        mix(preferred.Blue(), towards.Blue()));
    if (ContrastRatio(tint, background) >= 4.5) return tint;
  }
  return towards;
}
