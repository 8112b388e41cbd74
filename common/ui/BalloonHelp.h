// A speech-balloon popup: a rounded body with a tail whose tip touches an anchor
// point, a header (icon, bold title, close button) and wrapped content. It closes
// on a timeout, on the user actions its options name (anywhere in the program),
// on its close button, or after a click when it carries an address, which is
// then opened. It never takes the focus and follows its anchor's window.
//
// Programs call Launch; the balloon then lives on its own and is destroyed when
// it closes.
#pragma once

#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "BalloonLayout.h"

class CBalloonHelp : public wxFrame, public wxEventFilter {
 public:
  // The information icon, the one icon the programs pass.
  static constexpr int kInformationIcon = 32516;

  // `anchor` is in screen coordinates without `parent`, else in its client
  // coordinates. `icon` 0 shows none. `timeoutMs` 0 keeps the balloon until a
  // user action closes it. Returns the balloon, or null when none could be shown.
  static CBalloonHelp* Launch(const std::string& title, const std::string& content,
                              const wxPoint& anchor, int icon, uint32_t options, wxWindow* parent,
                              const std::string& address, unsigned timeoutMs);

  ~CBalloonHelp() override;

  void SetTimeout(unsigned ms);
  void SetAnchorPoint(const wxPoint& point, wxWindow* anchorWindow);
  void SetTitle(const wxString& title) override;
  void SetContent(const std::string& content);
  void SetUrl(const std::string& address) { address_ = address; }
  void SetIcon(const wxBitmap& icon);
  void SetTitleFont(const wxFont& font);
  void SetContentFont(const wxFont& font);
  void SetForegroundColor(const wxColour& colour);
  void SetBackgroundColor(const wxColour& colour);
  void SetMouseMoveTolerance(int pixels) { tolerance_ = pixels; }
  // Sizes, places and shapes the window for the current anchor.
  void PositionWindow();
  // A close request: closes, or with DelayClose only disarms.
  void Hide();

  const BalloonPlacement& placement() const { return placement_; }
  uint32_t options() const { return options_; }
  wxPoint GetAnchorPoint() const;
  // The close button's rectangle in client coordinates (empty without one).
  wxRect CloseButtonRect() const;

  // Balloons currently open in the program.
  static int OpenCount();

 private:
  CBalloonHelp(wxWindow* owner, uint32_t options);
  bool Create(const std::string& title, const std::string& content, const wxPoint& anchor,
              wxWindow* parent, const std::string& address, unsigned timeoutMs);

  int FilterEvent(wxEvent& event) override;
  wxSize MeasureHeader(wxDC& dc) const;
  wxSize MeasureContent(wxDC& dc, std::string* wrapped) const;
  BalloonRect WorkArea() const;
  void ShowBalloon();
  void CloseNow();
  void StartFade(bool in);
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnAnchorMoved(wxMoveEvent& event);
  void OnTimeout(wxTimerEvent& event);
  void OnFadeStep(wxTimerEvent& event);

  uint32_t options_;
  unsigned timeoutMs_ = 0;
  std::string content_;
  std::string address_;
  wxPoint anchorPoint_;
  wxWeakRef<wxWindow> anchorWindow_;
  wxWeakRef<wxWindow> anchorTopLevel_;
  wxBitmap icon_;
  wxFont titleFont_, contentFont_;
  wxColour background_, foreground_;
  wxPoint mouseStart_;
  int tolerance_ = kBalloonHoverTolerance;
  BalloonCloseButton closeButton_;
  BalloonPlacement placement_;
  wxTimer closeTimer_;
  wxTimer fadeTimer_;
  int fadeStep_ = 0;
  bool fadingOut_ = false;
  bool closing_ = false;
  bool filtering_ = false;
};

// Whether the desktop asks for animations (GTK's gtk-enable-animations).
bool DesktopAnimationsEnabled();
