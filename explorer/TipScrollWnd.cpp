/*
 * Draws tip text word-wrapped into its client area and scrolls it by an offset held in a TipScroll
 * state object. A repeating scroll timer advances that state. When the state asks for a pause, a
 * one-shot pause timer runs and tells it when the pause is over; when it signals the next tip, the
 * owner's callback supplies new text. Measurements are cached per client size, so ticks and paints
 * remeasure only after a resize or a text change.
 */
#include "TipScrollWnd.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "WxText.h"

CTipScrollWnd::CTipScrollWnd(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
  // The paint handler clears and draws everything itself, which wxAutoBufferedPaintDC needs this
  // background style for.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CTipScrollWnd::OnPaint, this);
  scrollTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnScrollTimer(); });
  pauseTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { scroll_.OnPauseEnded(); });
}

void CTipScrollWnd::SetText(const std::string& text) {
  text_ = text;
  // Resetting the cached size makes Measure rewrap the new text at the next tick or paint.
  measuredFor_ = wxSize();
  Refresh(false);
}

void CTipScrollWnd::SetBkColor(const wxColour& colour) {
  background_ = colour;
  Refresh(false);
}

void CTipScrollWnd::SetTextColor(const wxColour& colour) {
  foreground_ = colour;
  Refresh(false);
}

void CTipScrollWnd::SetScrollInterval(int milliseconds) {
  // A negative interval falls back to 80 ms; zero is kept as given.
  scroll_.scrollInterval = milliseconds < 0 ? 80 : milliseconds;
  scrollTimer_.Start(scroll_.scrollInterval);
}

std::vector<wxString> CTipScrollWnd::WrappedLines(wxDC& dc) const {
  std::vector<wxString> lines;
  // Two pixels leave the 1-pixel drawing margin. The width never drops below 10, so a collapsed
  // window still wraps.
  const int width = std::max(10, GetClientSize().x - 2);
  for (const wxString& paragraph : wxSplit(ToWx(text_), '\n', '\0')) {
    wxString line;
    for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
      const wxString candidate = line.empty() ? word : line + " " + word;
      // A single word wider than the line still gets a line of its own; words are never split.
      if (!line.empty() && dc.GetTextExtent(candidate).x > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push_back(line);
  }
  // The break that ends a tip opens no empty line.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

void CTipScrollWnd::Measure() {
  if (measuredFor_ == GetClientSize()) return;
  measuredFor_ = GetClientSize();
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  // The extra 3 pixels match the 1 before and 2 after each copy in OnPaint. For example, 4 lines
  // at 15 px give 63.
  scroll_.contentHeight = 3 + static_cast<int>(WrappedLines(dc).size()) * dc.GetCharHeight();
  scroll_.windowHeight = measuredFor_.y;
}

void CTipScrollWnd::OnScrollTimer() {
  Measure();
  const TipScroll::Tick tick = scroll_.OnScrollTick();
  if (tick.startPause) pauseTimer_.StartOnce(scroll_.pauseInterval);
  if (tick.nextTip && nextTip_) nextTip_();
  Refresh(false);
}

void CTipScrollWnd::OnPaint(wxPaintEvent&) {
  Measure();
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(background_));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(foreground_);
  const std::vector<wxString> lines = WrappedLines(dc);
  const int height = GetClientSize().y;
  int y = scroll_.offset + 1;
  // With wrapping the content repeats down the window.
  do {
    y += 1;
    for (const wxString& line : lines) {
      dc.DrawText(line, 1, y);
      y += dc.GetCharHeight();
    }
    y += 2;
  } while (y < height && scroll_.wrap && !lines.empty());
}
