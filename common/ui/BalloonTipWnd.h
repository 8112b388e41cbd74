// The bubble of a balloon tooltip: a rounded body with a tail whose tip sits on
// the cursor, an optional 16 x 16 icon and the tip text ("&" marks a mnemonic).
// It keeps the table of controls and their tips, and shows a tip after the
// cursor rests on one of them.
#pragma once

#include <map>
#include <string>

#include <wx/bitmap.h>
#include <wx/popupwin.h>
#include <wx/timer.h>

#include "BalloonTipLogic.h"

struct BalloonTipEntry {
  std::string text;
  wxBitmap icon;  // invalid for none
};

class CBalloonTipWnd : public wxPopupWindow {
 public:
  explicit CBalloonTipWnd(wxWindow* owner);

  void AddTool(wxWindow* control, const std::string& text, const wxBitmap& icon);
  void RemoveTool(wxWindow* control);
  bool HasTool(const wxWindow* control) const { return tools_.count(control) != 0; }
  const BalloonTipEntry* FindTool(const wxWindow* control) const;

  // A mouse event of a registered control (motion, leave or a button press).
  void RelayMouseMessage(const wxMouseEvent& event);
  // Shows `text` at `tip` (screen) after the delay.
  void ShowTip(const std::string& text, const wxPoint& tip);
  void SetTipIcon(const wxBitmap& icon);

  const std::string& text() const { return text_; }
  const BalloonTipBubble& bubble() const { return bubble_; }
  const BalloonTipSchedule& schedule() const { return schedule_; }

 private:
  void Measure();
  void ApplySchedule();
  void OnTimer(wxTimerEvent& event);
  void OnPaint(wxPaintEvent& event);

  std::map<const wxWindow*, BalloonTipEntry> tools_;
  std::string text_;
  wxBitmap icon_;
  BalloonTipBubble bubble_{};
  BalloonTipSchedule schedule_;
  wxTimer timer_;
};
