/*
 * Runs the balloon tooltip's bubble. Mouse events of registered controls and ShowTip feed a
 * BalloonTipSchedule with screen points and the clock, and ApplySchedule turns the schedule's next
 * deadline into a one-shot timer. When that timer fires, Tick reports a change and the schedule is
 * visible, the bubble is measured, sized, shaped by a mask and shown. When the schedule is no
 * longer visible, the window is hidden.
 */
#include "BalloonTipWnd.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/region.h>
#include <wx/settings.h>
#include <wx/time.h>

#include "WxText.h"

namespace {

// The clock that every schedule call is given; ApplySchedule subtracts it from the next deadline.
int64_t NowMs() { return wxGetLocalTimeMillis().GetValue(); }

wxPoint TipPointToWx(BalloonPoint p) { return {p.x, p.y}; }

}  // namespace

// A borderless shaped popup; the paint background style leaves clearing and filling the whole
// window to OnPaint's buffered DC.
CBalloonTipWnd::CBalloonTipWnd(wxWindow* owner) : wxPopupWindow(owner, wxBORDER_NONE | wxFRAME_SHAPED), timer_(this) {
  SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_TIMER, &CBalloonTipWnd::OnTimer, this);
  Bind(wxEVT_PAINT, &CBalloonTipWnd::OnPaint, this);
}

void CBalloonTipWnd::AddTool(wxWindow* control, const std::string& text, const wxBitmap& icon) {
  // Registering a control twice replaces its text and icon.
  tools_[control] = BalloonTipEntry{text, icon};
}

void CBalloonTipWnd::RemoveTool(wxWindow* control) { tools_.erase(control); }

const BalloonTipEntry* CBalloonTipWnd::FindTool(const wxWindow* control) const {
  const auto it = tools_.find(control);
  return it == tools_.end() ? nullptr : &it->second;
}

void CBalloonTipWnd::RelayMouseMessage(const wxMouseEvent& event) {
  auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
    schedule_.ButtonDown();
  } else if (type == wxEVT_MOTION || type == wxEVT_LEAVE_WINDOW) {
    const wxPoint cursor = control != nullptr ? control->ClientToScreen(event.GetPosition())
                                              : event.GetPosition();
    // The tail's tip lies under the cursor: leaving the control for the bubble
    // itself is no leaving.
    if (type == wxEVT_LEAVE_WINDOW && IsShown() && GetScreenRect().Contains(cursor)) return;
    // Only motion looks up a tool, so a leave always reports the cursor as off any tool.
    const BalloonTipEntry* entry = type == wxEVT_MOTION ? FindTool(control) : nullptr;
    const BalloonPoint before = schedule_.tipPosition();
    schedule_.Move({cursor.x, cursor.y}, entry != nullptr, NowMs());
    // Text and icon are taken over only when the schedule moved the tip, so motion that leaves the
    // tip in place keeps the tip already set.
    if (entry != nullptr && !(schedule_.tipPosition() == before)) {
      SetTipIcon(entry->icon);
      text_ = entry->text;
    }
  } else {
    // Other event types change nothing and leave the timer as it is.
    return;
  }
  ApplySchedule();
}

void CBalloonTipWnd::ShowTip(const std::string& text, const wxPoint& tip) {
  text_ = text;
  // Counts as being over a tool; the icon stays whatever was set last.
  schedule_.Move({tip.x, tip.y}, true, NowMs());
  ApplySchedule();
}

void CBalloonTipWnd::SetTipIcon(const wxBitmap& icon) {
  icon_ = icon;
  if (IsShown()) Refresh();
}

void CBalloonTipWnd::Measure() {
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  wxString label;
  // The label is measured without its '&' marks, as OnPaint draws it; an empty text measures as
  // zero size.
  wxControl::FindAccelIndex(ToWx(text_), &label);
  const wxSize text = text_.empty() ? wxSize(0, 0) : dc.GetMultiLineTextExtent(label);
  const BalloonSize icon = icon_.IsOk() ? BalloonSize{icon_.GetWidth(), icon_.GetHeight()} : BalloonSize{};
  bubble_ = CalcBalloonTipBubble({text.x, text.y}, icon);
}

void CBalloonTipWnd::ApplySchedule() {
  if (!schedule_.visible() && IsShown()) wxPopupWindow::Hide();
  const int64_t due = schedule_.nextDueMs();
  if (due < 0) {
    timer_.Stop();
    return;
  }
  // At least 1 ms, so a deadline already past fires on the next timer round instead of giving the
  // timer a zero or negative interval.
  timer_.StartOnce(static_cast<int>(std::max<int64_t>(1, due - NowMs())));
}

void CBalloonTipWnd::OnTimer(wxTimerEvent&) {
  const bool wasVisible = schedule_.visible();
  if (schedule_.Tick(NowMs()) && schedule_.visible()) {
    // Measure first, so the mask, size and tail below use the current text and icon.
    Measure();
    // The outline: body and tail, cut from a mask picture.
    wxBitmap mask(bubble_.window.width, bubble_.window.height, 24);
    {
      wxMemoryDC mdc(mask);
      mdc.SetBackground(*wxBLACK_BRUSH);
      mdc.Clear();
      mdc.SetPen(*wxWHITE_PEN);
      mdc.SetBrush(*wxWHITE_BRUSH);
      mdc.DrawRoundedRectangle(0, 0, bubble_.bubble.width, bubble_.bubble.height, 6);
      const wxPoint tail[3] = {TipPointToWx(bubble_.tail[0]), TipPointToWx(bubble_.tail[1]), TipPointToWx(bubble_.tail[2])};
      mdc.DrawPolygon(3, tail);
    }
    const BalloonPoint origin = BalloonTipWindowOrigin(bubble_, schedule_.tipPosition());
    SetSize(origin.x, origin.y, bubble_.window.width, bubble_.window.height);
    // Black counts as outside, so the window keeps just the white body and tail.
    SetShape(wxRegion(mask, *wxBLACK));
    // Shown only on the change to visible; a bubble already visible is just moved, reshaped and
    // repainted.
    if (!wasVisible) Show();
    Raise();
    Refresh();
  }
  ApplySchedule();
}

void CBalloonTipWnd::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  dc.SetBackground(wxBrush(window));
  dc.Clear();
  const wxPoint tail[3] = {TipPointToWx(bubble_.tail[0]), TipPointToWx(bubble_.tail[1]), TipPointToWx(bubble_.tail[2])};
  auto outline = [&](const wxPen& pen) {
    dc.SetPen(pen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRoundedRectangle(0, 0, bubble_.bubble.width, bubble_.bubble.height, 6);
    dc.DrawLine(tail[0], tail[1]);
    dc.DrawLine(tail[1], tail[2]);
  };
  // A 3-pixel pass in the scrollbar colour, then a 1-pixel pass in the text colour over it, gives
  // a soft edge; the tail is drawn as two sides only.
  outline(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_SCROLLBAR), 3));
  outline(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 1));
  // The body's edge over the tail's base stays open.
  dc.SetPen(wxPen(window, 3));
  dc.DrawLine(tail[0].x - 15, tail[0].y + 9, tail[0].x - 1, tail[0].y + 9);
  if (icon_.IsOk()) dc.DrawBitmap(icon_, 12, 10, true);
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  wxString label;
  const int accel = wxControl::FindAccelIndex(ToWx(text_), &label);
  const wxPoint origin = TipPointToWx(bubble_.textOrigin);
  // The accelerator index underlines the mnemonic letter in the stripped label.
  dc.DrawLabel(label, wxRect(origin, dc.GetMultiLineTextExtent(label)), wxALIGN_LEFT | wxALIGN_TOP, accel);
}
