// Balloon tips for a window's controls: the owner creates it once its controls
// exist and registers each control with the string id of its tip and an icon
// kind (1 information, 2 warning, anything else none). Motion, leave and button
// presses of registered controls reach the bubble by themselves; RelayEvent
// takes any further mouse event the owner wants to pass on.
#pragma once

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/weakref.h>

class CBalloonTipWnd;
class wxMouseEvent;
class wxWindow;

class CBalloonToolTip {
 public:
  CBalloonToolTip();
  virtual ~CBalloonToolTip();
  CBalloonToolTip(const CBalloonToolTip&) = delete;
  CBalloonToolTip& operator=(const CBalloonToolTip&) = delete;

  // False without an owner; then no tools are registered.
  bool Create(wxWindow* owner);
  // A string id of 0 registers nothing.
  void AddTool(wxWindow* control, unsigned stringId, int iconKind);
  void AddToolText(wxWindow* control, const std::string& text, int iconKind);
  void AddToolIcon(wxWindow* control, const std::string& text, const wxBitmap& icon);
  void RemoveTool(wxWindow* control);
  // Always true.
  bool RelayEvent(const wxMouseEvent& event);

  CBalloonTipWnd* window() const;
  // Whether `control` has a balloon tip here or in any other tooltip object.
  static bool IsTool(const wxWindow* control);

 private:
  void OnControlMouse(wxMouseEvent& event);

  wxBitmap information_;
  wxBitmap warning_;
  wxWeakRef<CBalloonTipWnd> tipWindow_;
  std::vector<wxWeakRef<wxWindow>> bound_;
};
