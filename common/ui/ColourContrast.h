// How readable one colour is on another, by the accessibility guidelines'
// contrast ratio (1 to 21; 4.5 is the least for body text).
#pragma once

#include <initializer_list>

#include <wx/colour.h>

double ContrastRatio(const wxColour& a, const wxColour& b);

// `preferred` when it reads at 4.5:1 on every one of `backgrounds`, else
// whichever of black and white reads better on the worst of them.
wxColour ReadableOn(std::initializer_list<wxColour> backgrounds, const wxColour& preferred);

// `preferred` moved toward `towards` (a colour that reads on `background`)
// only as far as it takes to read at 4.5:1: a link keeps its hue where it can.
wxColour ReadableTint(const wxColour& preferred, const wxColour& towards, const wxColour& background);
