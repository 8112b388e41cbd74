/*
 * Shows a help balloon: a borderless, shaped top-level frame with a rounded body and a pointing
 * tail that holds an optional icon, title, close button and word-wrapped text. Launch creates it,
 * and Create stores the texts, picks fonts, then sizes and places it through PositionWindow (built
 * on CalcClientSize, CalcWindowSize and PlaceBalloon). Create also installs an application-wide
 * event filter when mouse or key actions should close it, then shows it with an optional fade.
 * Every close goes through Hide, which may only start the timeout, and ends in CloseNow, which
 * destroys the frame.
 */
#include "BalloonHelp.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/region.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include "GtkGlue.h"
#include "ProgramLauncher.h"
#include "WxText.h"

namespace {

// A fade lasts kFadeMs spread over kFadeSteps timer ticks: 200 / 8 gives a 25 ms tick.
constexpr int kFadeMs = 200;
constexpr int kFadeSteps = 8;
// Raised in the constructor and lowered in the destructor; OpenCount reports it.
int g_openBalloons = 0;

wxPoint HelpPointToWx(BalloonPoint p) { return {p.x, p.y}; }

// The lines of `text` word-wrapped to `width` in the DC's font.
std::vector<wxString> WrapText(wxDC& dc, const wxString& text, int width) {
  // Greedy wrap: words join a line while it stays within width, so a line's first word is kept
  // even when it alone is wider. Empty tokens are kept, so runs of spaces survive, and every
  // paragraph yields at least one line, so blank lines survive. If "one two" fits and "one two
  // three" does not, "one two three" gives "one two" and "three".
  std::vector<wxString> lines;
  wxString paragraph;
  auto flush = [&](const wxString& para) {
    wxString line;
    wxStringTokenizer words(para, " \t", wxTOKEN_RET_EMPTY_ALL);
    bool first = true;
    while (words.HasMoreTokens()) {
      const wxString word = words.GetNextToken();
      const wxString candidate = first ? word : line + " " + word;
      if (!first && dc.GetTextExtent(candidate).x > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      first = false;
    }
    lines.push_back(line);
  };
  // '\0' as the escape character means every '\n' splits, with no escaping.
  for (const wxString& para : wxSplit(text, '\n', '\0')) flush(para);
  return lines;
}

}  // namespace

bool DesktopAnimationsEnabled() { return gtk_glue::AnimationsEnabled(); }

int CBalloonHelp::OpenCount() { return g_openBalloons; }

CBalloonHelp* CBalloonHelp::Launch(const std::string& title, const std::string& content,
                                   const wxPoint& anchor, int icon, uint32_t options,
                                   wxWindow* parent, const std::string& address,
                                   unsigned timeoutMs) {
  // The owner is the anchor window's top-level, else the application's top window; DeleteOnDestroy
  // is always added.
  wxWindow* owner = parent != nullptr ? wxGetTopLevelParent(parent) : wxTheApp->GetTopWindow();
  auto* balloon = new CBalloonHelp(owner, options | DeleteOnDestroy);
  if (icon != 0) {
    // The icon side follows the system small-icon width, never below 16.
    const int side = std::max(wxSystemSettings::GetMetric(wxSYS_SMALLICON_X), 16);
    balloon->icon_ = wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX, wxSize(side, side));
  }
  // On failure the frame is destroyed here and null returned, so callers only get balloons that
  // were shown; the destructor still lowers the open count.
  if (!balloon->Create(title, content, anchor, parent, address, timeoutMs)) {
    balloon->wxFrame::Destroy();
    return nullptr;
  }
  return balloon;
}

// 10×10 is only a start size until PositionWindow sets the real one; ShowTopmost becomes
// wxSTAY_ON_TOP.
CBalloonHelp::CBalloonHelp(wxWindow* owner, uint32_t options)
    : wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxSize(10, 10),
              wxBORDER_NONE | wxFRAME_SHAPED | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW |
                  ((options & ShowTopmost) ? wxSTAY_ON_TOP : 0)),
      options_(options),
      closeTimer_(this),
      fadeTimer_(this) {
  ++g_openBalloons;
  background_ = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
  foreground_ = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CBalloonHelp::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CBalloonHelp::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CBalloonHelp::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CBalloonHelp::OnMotion, this);
  Bind(wxEVT_TIMER, &CBalloonHelp::OnTimeout, this, closeTimer_.GetId());
  Bind(wxEVT_TIMER, &CBalloonHelp::OnFadeStep, this, fadeTimer_.GetId());
  // Closing the window goes through Hide and its close rules instead of destroying the frame at
  // once.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}

CBalloonHelp::~CBalloonHelp() {
  --g_openBalloons;
  // Undoes the filter and the anchor's move binding, so neither calls into a deleted balloon.
  if (filtering_) wxEvtHandler::RemoveFilter(this);
  if (anchorTopLevel_) anchorTopLevel_->Unbind(wxEVT_MOVE, &CBalloonHelp::OnAnchorMoved, this);
}

bool CBalloonHelp::Create(const std::string& title, const std::string& content,
                          const wxPoint& anchor, wxWindow* parent, const std::string& address,
                          unsigned timeoutMs) {
  content_ = content;
  SetAnchorPoint(anchor, parent);
  address_ = address;
  timeoutMs_ = timeoutMs;
  wxFrame::SetTitle(ToWx(title));
  // Fonts set before Create are kept; otherwise the GUI default and its bold form are used, and a
  // balloon with no usable font fails.
  if (!contentFont_.IsOk()) contentFont_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (!titleFont_.IsOk()) titleFont_ = contentFont_.Bold();
  if (!contentFont_.IsOk() || !titleFont_.IsOk()) return false;
  // Without desktop animations or window transparency, fading is switched off in both directions.
  if (!DesktopAnimationsEnabled() || !CanSetTransparent()) options_ |= NoFade;
  PositionWindow();
  // The pointer's position at show time is what FilterEvent measures movement from.
  mouseStart_ = wxGetMousePosition();
  // The filter is installed only when some mouse or key action should close the balloon.
  if (options_ & (CloseOnAnyMouseAction | CloseOnKeyDown)) {
    wxEvtHandler::AddFilter(this);
    filtering_ = true;
  }
  ShowBalloon();
  return true;
}

void CBalloonHelp::SetTimeout(unsigned ms) {
  timeoutMs_ = ms;
  // Zero stops the timer, so the balloon stays until something else closes it; a nonzero value
  // restarts a one-shot timer.
  if (ms != 0) closeTimer_.StartOnce(static_cast<int>(ms));
  else closeTimer_.Stop();
}

void CBalloonHelp::SetAnchorPoint(const wxPoint& point, wxWindow* anchorWindow) {
  anchorPoint_ = point;
  // The old top-level is unbound before the new one is bound, so only the current anchor's moves
  // reposition the balloon.
  if (anchorTopLevel_) anchorTopLevel_->Unbind(wxEVT_MOVE, &CBalloonHelp::OnAnchorMoved, this);
  anchorWindow_ = anchorWindow;
  anchorTopLevel_ = anchorWindow != nullptr ? wxGetTopLevelParent(anchorWindow) : nullptr;
  if (anchorTopLevel_) anchorTopLevel_->Bind(wxEVT_MOVE, &CBalloonHelp::OnAnchorMoved, this);
  if (IsShown()) PositionWindow();
}

wxPoint CBalloonHelp::GetAnchorPoint() const {
  // The point is in the anchor window's client coordinates when there is one, else already in
  // screen coordinates.
  return anchorWindow_ ? anchorWindow_->ClientToScreen(anchorPoint_) : anchorPoint_;
}

void CBalloonHelp::SetTitle(const wxString& title) {
  // Setters that can change the size re-run PositionWindow; the colour setters below only repaint.
  wxFrame::SetTitle(title);
  PositionWindow();
}

void CBalloonHelp::SetContent(const std::string& content) {
  content_ = content;
  PositionWindow();
}

void CBalloonHelp::SetIcon(const wxBitmap& icon) {
  icon_ = icon;
  PositionWindow();
}

void CBalloonHelp::SetTitleFont(const wxFont& font) {
  titleFont_ = font;
  PositionWindow();
}

void CBalloonHelp::SetContentFont(const wxFont& font) {
  contentFont_ = font;
  PositionWindow();
}

void CBalloonHelp::SetForegroundColor(const wxColour& colour) {
  foreground_ = colour;
  Refresh();
}

void CBalloonHelp::SetBackgroundColor(const wxColour& colour) {
  background_ = colour;
  Refresh();
}

BalloonRect CBalloonHelp::WorkArea() const {
  const wxPoint anchor = GetAnchorPoint();
  // The display holding the anchor, or the first display when no display holds it; its client area
  // is turned into edges, so x 0 and width 1920 give left 0 and right 1920.
  int index = wxDisplay::GetFromPoint(anchor);
  if (index == wxNOT_FOUND) index = 0;
  const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

wxSize CBalloonHelp::MeasureHeader(wxDC& dc) const {
  // Icon, close button and title sit in one row, with kBalloonMargin only between pieces that are
  // present; the height is the tallest piece.
  wxSize size(0, 0);
  if (icon_.IsOk()) {
    size.x += icon_.GetWidth();
    size.y = std::max(size.y, icon_.GetHeight());
  }
  if (options_ & ShowCloseButton) {
    const int c = FromDIP(16);
    if (size.x > 0) size.x += kBalloonMargin;
    size.x += c;
    size.y = std::max(size.y, c);
  }
  const wxString title = GetTitle();
  if (!title.empty()) {
    dc.SetFont(titleFont_);
    const wxSize text = dc.GetTextExtent(title);
    if (size.x > 0) size.x += kBalloonMargin;
    size.x += text.x;
    size.y = std::max(size.y, text.y);
  }
  return size;
}

wxSize CBalloonHelp::MeasureContent(wxDC& dc, std::string* wrapped) const {
  if (content_.empty()) return {0, 0};
  const BalloonRect area = WorkArea();
  // The wrap width is half the work area rounded up: 1921 gives 1921 - 960 = 961.
  const int width = area.Width() - area.Width() / 2;
  dc.SetFont(contentFont_);
  int w = 0, h = 0;
  std::string joined;
  for (const wxString& line : WrapText(dc, ToWx(content_), width)) {
    // Empty lines are measured as a space, so they add height but no width.
    const wxSize extent = dc.GetTextExtent(line.empty() ? wxString(" ") : line);
    w = std::max(w, line.empty() ? 0 : extent.x);
    h += extent.y;
    // h > extent.y holds from the second line on, so a newline goes before every line but the
    // first, blank ones included, and DrawText later breaks the text where the wrap did.
    if (!joined.empty() || h > extent.y) joined += "\n";
    joined += FromWx(line);
  }
  if (wrapped != nullptr) *wrapped = joined;
  return {w, h};
}

void CBalloonHelp::PositionWindow() {
  wxClientDC dc(this);
  const wxSize header = MeasureHeader(dc);
  const wxSize content = MeasureContent(dc, nullptr);
  const BalloonSize client = CalcClientSize({header.x, header.y}, {content.x, content.y});
  const BalloonSize size = CalcWindowSize(client);
  const wxPoint anchor = GetAnchorPoint();
  const BalloonPlacement placement = PlaceBalloon(size, WorkArea(), {anchor.x, anchor.y});
  // The shape is rebuilt only when size, quadrant or tail change; a pure move, as after the anchor
  // window moves, just sets the position.
  const bool reshape = !(placement.size == placement_.size) || placement.quadrant != placement_.quadrant ||
                       !std::equal(std::begin(placement.tail), std::end(placement.tail), std::begin(placement_.tail));
  placement_ = placement;
  // -1 is a place like any other here (the tail's row above the screen's top), not "keep the current one".
  SetSize(placement.origin.x, placement.origin.y, size.width, size.height, wxSIZE_ALLOW_MINUS_ONE);
  if (!reshape) return;
  // The outline: the rounded body joined with the tail, cut from a mask picture.
  wxBitmap mask(size.width, size.height, 24);
  {
    wxMemoryDC mdc(mask);
    // Black is cut away and white kept, matching the region built below, which takes black as the
    // transparent colour.
    mdc.SetBackground(*wxBLACK_BRUSH);
    mdc.Clear();
    mdc.SetPen(*wxWHITE_PEN);
    mdc.SetBrush(*wxWHITE_BRUSH);
    const BalloonRect& b = placement.body;
    mdc.DrawRoundedRectangle(b.left, b.top, b.Width(), b.Height(), 12);
    const wxPoint tail[3] = {HelpPointToWx(placement.tail[0]), HelpPointToWx(placement.tail[1]), HelpPointToWx(placement.tail[2])};
    mdc.DrawPolygon(3, tail);
  }
  // Where the display cannot shape windows the balloon stays a rectangle.
  SetShape(wxRegion(mask, *wxBLACK));
  Refresh();
}

wxRect CBalloonHelp::CloseButtonRect() const {
  // Empty when there is no close button, so hit tests never match; otherwise a 16-DIP square in
  // the client area's top-right corner.
  if (!(options_ & ShowCloseButton)) return {};
  const BalloonRect client = BalloonClientRect(placement_.size, placement_.quadrant);
  const int c = FromDIP(16);
  return {client.right - c, client.top, c, c};
}

void CBalloonHelp::OnPaint(wxPaintEvent&) {
  // With wxBG_STYLE_PAINT set in the constructor, the whole balloon, background included, is drawn
  // here into a buffer.
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(background_));
  dc.Clear();
  const BalloonRect& b = placement_.body;
  const wxPoint tail[3] = {HelpPointToWx(placement_.tail[0]), HelpPointToWx(placement_.tail[1]), HelpPointToWx(placement_.tail[2])};
  auto outline = [&](const wxPen& pen, int dx, int dy) {
    dc.SetPen(pen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRoundedRectangle(b.left + dx, b.top + dy, b.Width() - 1, b.Height() - 1, 12);
    dc.DrawLine(tail[0].x + dx, tail[0].y + dy, tail[1].x + dx, tail[1].y + dy);
    dc.DrawLine(tail[1].x + dx, tail[1].y + dy, tail[2].x + dx, tail[2].y + dy);
  };
  if (options_ & ShowInnerShadow) {
    // Light pulls the background toward white (255 gives 85 + 170 = 255, 225 gives 75 + 170 =
    // 245); mixed is a third foreground and two thirds background (black on white gives 170). They
    // are drawn offset down-right and up-left, and the main outline goes on top.
    const wxColour light(background_.Red() / 3 + 170, background_.Green() / 3 + 170,
                         background_.Blue() / 3 + 170);
    const wxColour mixed(foreground_.Red() / 3 + 2 * (background_.Red() / 3),
                         foreground_.Green() / 3 + 2 * (background_.Green() / 3),
                         foreground_.Blue() / 3 + 2 * (background_.Blue() / 3));
    outline(wxPen(light, 2), 1, 1);
    outline(wxPen(mixed, 2), -1, -1);
  }
  outline(wxPen(foreground_), 0, 0);
  // The body's edge under the tail's base is open.
  dc.SetPen(wxPen(background_));
  const int baseY = tail[0].y;
  // The +1 on `from` keeps the outline's pixels at the tail's ends; the open line sits one pixel
  // into the body, on the side the quadrant sets.
  const int from = std::min(tail[0].x, tail[2].x) + 1, to = std::max(tail[0].x, tail[2].x);
  if (to > from) dc.DrawLine(from, baseY + (placement_.quadrant <= 1 ? -1 : 1), to,
                             baseY + (placement_.quadrant <= 1 ? -1 : 1));

  const BalloonRect client = BalloonClientRect(placement_.size, placement_.quadrant);
  wxRect area(client.left, client.top, client.Width(), client.Height());
  dc.SetTextForeground(foreground_);
  // Measured again here so the content starts below the tallest header piece.
  int headerHeight = MeasureHeader(dc).y;
  if (icon_.IsOk()) {
    dc.DrawBitmap(icon_, area.x, area.y, true);
    area.x += icon_.GetWidth();
    area.width -= icon_.GetWidth();
  }
  if (options_ & ShowCloseButton) {
    const wxRect button = CloseButtonRect();
    const unsigned state = closeButton_.state();
    // A hot button gets a framed square, shaded differently when pushed; the cross is drawn in
    // every state.
    if (state & BalloonCloseButton::kHot) {
      dc.SetPen(wxPen(foreground_));
      dc.SetBrush(wxBrush((state & BalloonCloseButton::kPushed) ? foreground_.ChangeLightness(160)
                                                                 : background_.ChangeLightness(90)));
      dc.DrawRectangle(button);
    }
    dc.SetPen(wxPen(foreground_, 2));
    const wxRect cross = wxRect(button).Deflate(4);
    dc.DrawLine(cross.GetTopLeft(), cross.GetBottomRight());
    dc.DrawLine(cross.GetTopRight(), cross.GetBottomLeft());
    area.width -= button.width;
  }
  // The title is centred in the width left after the icon and the close button.
  if (!GetTitle().empty()) {
    dc.SetFont(titleFont_);
    const wxSize text = dc.GetTextExtent(GetTitle());
    dc.DrawText(GetTitle(), area.x + std::max(0, (area.width - text.x) / 2), area.y);
  }
  std::string wrapped;
  MeasureContent(dc, &wrapped);
  dc.SetFont(contentFont_);
  // Content starts at the client's left edge, under the icon rather than beside it.
  dc.DrawText(ToWx(wrapped), client.left, client.top + headerHeight + kBalloonMargin);
}

void CBalloonHelp::ShowBalloon() {
  // The fade starts at alpha 0 before the frame is shown; with DelayClose the timeout is left to
  // Hide.
  if (!(options_ & NoFadeIn)) StartFade(true);
  ShowWithoutActivating();
  if (!(options_ & DelayClose)) SetTimeout(timeoutMs_);
}

void CBalloonHelp::Hide() {
  // Calls made while already closing do nothing.
  if (closing_) return;
  // RequestBalloonClose may turn this call into only starting the timeout, with updated options,
  // and the balloon then stays.
  const BalloonCloseRequest request = RequestBalloonClose(options_);
  options_ = request.options;
  if (request.startTimeout) {
    SetTimeout(timeoutMs_);
    return;
  }
  closing_ = true;
  closeTimer_.Stop();
  // The filter goes now, so no further close requests arrive during the fade-out.
  if (filtering_) {
    wxEvtHandler::RemoveFilter(this);
    filtering_ = false;
  }
  if (!(options_ & NoFadeOut)) {
    StartFade(false);
    return;
  }
  CloseNow();
}

void CBalloonHelp::CloseNow() {
  // Capture is released before hiding so the pointer is not left grabbed; Destroy then frees the
  // frame.
  fadeTimer_.Stop();
  if (HasCapture()) ReleaseMouse();
  wxFrame::Hide();
  Destroy();
}

void CBalloonHelp::StartFade(bool in) {
  fadingOut_ = !in;
  fadeStep_ = 0;
  // Fading in starts fully transparent, fading out fully opaque.
  SetTransparent(in ? 0 : 255);
  fadeTimer_.Start(kFadeMs / kFadeSteps);
}

void CBalloonHelp::OnFadeStep(wxTimerEvent&) {
  ++fadeStep_;
  // alpha = 255 × step / 8, so steps 1, 4 and 8 give 31, 127 and 255. Fading out uses 255 minus
  // that, ending at 0, and then closes.
  const int alpha = 255 * fadeStep_ / kFadeSteps;
  SetTransparent(static_cast<wxByte>(fadingOut_ ? 255 - alpha : alpha));
  if (fadeStep_ < kFadeSteps) return;
  fadeTimer_.Stop();
  if (fadingOut_) CloseNow();
}

void CBalloonHelp::OnTimeout(wxTimerEvent&) {
  closeTimer_.Stop();
  Hide();
}

void CBalloonHelp::OnAnchorMoved(wxMoveEvent& event) {
  // Skipped so the anchor window still handles its own move.
  event.Skip();
  if (!closing_) PositionWindow();
}

int CBalloonHelp::FilterEvent(wxEvent& event) {
  // Every path returns Event_Skip, so the application still handles each event; Hide is deferred
  // with CallAfter so the balloon is not destroyed while the event is being dispatched.
  if (closing_) return Event_Skip;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_KEY_DOWN) {
    if (options_ & CloseOnKeyDown) CallAfter(&CBalloonHelp::Hide);
    return Event_Skip;
  }
  BalloonMouseAction action;
  if (type == wxEVT_LEFT_DOWN) action = BalloonMouseAction::LeftDown;
  else if (type == wxEVT_LEFT_UP) action = BalloonMouseAction::LeftUp;
  else if (type == wxEVT_MIDDLE_DOWN) action = BalloonMouseAction::MiddleDown;
  else if (type == wxEVT_MIDDLE_UP) action = BalloonMouseAction::MiddleUp;
  else if (type == wxEVT_RIGHT_DOWN) action = BalloonMouseAction::RightDown;
  else if (type == wxEVT_RIGHT_UP) action = BalloonMouseAction::RightUp;
  else if (type == wxEVT_MOTION) action = BalloonMouseAction::Move;
  else return Event_Skip;
  const wxPoint now = wxGetMousePosition();
  // MouseActionCloses weighs the action against the options and how far the pointer has moved from
  // mouseStart_, within tolerance_.
  if (MouseActionCloses(options_, action, {mouseStart_.x, mouseStart_.y}, {now.x, now.y}, tolerance_))
    CallAfter(&CBalloonHelp::Hide);
  return Event_Skip;
}

void CBalloonHelp::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  if ((options_ & ShowCloseButton) && CloseButtonRect().Contains(event.GetPosition())) {
    closeButton_.Press();
    // Capture makes the release reach the balloon even when the pointer leaves it.
    if (!HasCapture()) CaptureMouse();
    Refresh();
  }
}

void CBalloonHelp::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!(options_ & ShowCloseButton)) return;
  const unsigned before = closeButton_.state();
  closeButton_.Move(CloseButtonRect().Contains(event.GetPosition()));
  // Repaints only when the hot or pushed state changes.
  if (closeButton_.state() != before) Refresh();
}

void CBalloonHelp::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  if ((options_ & ShowCloseButton) && closeButton_.pushed()) {
    if (HasCapture()) ReleaseMouse();
    // Release reports whether the button was let go over itself, and only then does the balloon
    // close. A pressed button takes the whole release, so the address below is not opened.
    if (closeButton_.Release(CloseButtonRect().Contains(event.GetPosition()))) Hide();
    Refresh();
    return;
  }
  const BalloonRect client = BalloonClientRect(placement_.size, placement_.quadrant);
  // A click anywhere in the client area opens address_, when one is set, and closes the balloon.
  if (!address_.empty() && client.Contains({event.GetX(), event.GetY()})) {
    shell::OpenDocument(address_);
    Hide();
  }
}
