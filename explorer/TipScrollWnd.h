// A window whose text scrolls slowly upwards, pauses, and asks its owner for
// the next text once it has scrolled out (the tips pane's tip).
#pragma once

#include <functional>
#include <string>

#include <wx/timer.h>
#include <wx/window.h>

#include "Tips.h"

class CTipScrollWnd : public wxWindow {
 public:
  CTipScrollWnd(wxWindow* parent, wxWindowID id);

  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }
  void SetWrap(bool wrap) { scroll_.wrap = wrap; }
  void SetBkColor(const wxColour& colour);
  void SetTextColor(const wxColour& colour);
  void SetScrollInterval(int milliseconds);
  void SetPauseInterval(int milliseconds) { scroll_.pauseInterval = milliseconds; }
  // false pauses the scrolling, true resumes it.
  void SetScrolling(bool scrolling) { scroll_.paused = !scrolling; }
  bool IsScrolling() const { return !scroll_.paused; }
  const TipScroll& scroll() const { return scroll_; }
  // Called when the text has scrolled out.
  void SetNextTipHandler(std::function<void()> handler) { nextTip_ = std::move(handler); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnScrollTimer();
  // The text broken into lines that fit the width.
  std::vector<wxString> WrappedLines(wxDC& dc) const;
  void Measure();

  std::string text_;
  wxColour background_{0, 0, 0};
  wxColour foreground_{255, 255, 255};
  TipScroll scroll_;
  wxTimer scrollTimer_;
  wxTimer pauseTimer_;
  std::function<void()> nextTip_;
  wxSize measuredFor_;
};
