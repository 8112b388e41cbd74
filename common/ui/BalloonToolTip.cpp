/*
 * Binds balloon tips to controls. Each registered control's text and icon go to one
 * CBalloonTipWnd, and the control's motion, leave and button-down events are bound here and
 * relayed to that window. A program-wide set records every control that any tooltip object
 * registered, so IsTool answers across objects. The destructor takes this object's controls out of
 * that set and unbinds those still alive.
 */
#include "BalloonToolTip.h"

#include <algorithm>
#include <set>

#include <wx/artprov.h>
#include <wx/event.h>

#include "BalloonTipWnd.h"
#include "StringTable.h"

namespace {

// The same five event types that RelayMouseMessage acts on.
const wxEventTypeTag<wxMouseEvent> kWatched[] = {wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN,
                                                 wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN};

// Controls that carry a balloon tip, for the program-wide tooltips to leave alone.
std::set<const wxWindow*>& BalloonTools() {
  static std::set<const wxWindow*> tools;
  return tools;
}

}  // namespace

CBalloonToolTip::CBalloonToolTip() = default;

CBalloonToolTip::~CBalloonToolTip() {
  for (const wxWeakRef<wxWindow>& control : bound_) {
    // A control already destroyed has no handlers left to remove.
    if (!control) continue;
    BalloonTools().erase(control.get());
    for (const auto& type : kWatched) control->Unbind(type, &CBalloonToolTip::OnControlMouse, this);
  }
  if (tipWindow_) tipWindow_->Destroy();
}

bool CBalloonToolTip::Create(wxWindow* owner) {
  if (owner == nullptr) return false;
  const wxSize size(16, 16);
  information_ = wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_OTHER, size);
  warning_ = wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER, size);
  // Calling Create again keeps the existing window.
  if (!tipWindow_) tipWindow_ = new CBalloonTipWnd(owner);
  return true;
}

CBalloonTipWnd* CBalloonToolTip::window() const { return tipWindow_.get(); }

void CBalloonToolTip::AddTool(wxWindow* control, unsigned stringId, int iconKind) {
  if (stringId == 0) return;
  AddToolText(control, LoadString(stringId), iconKind);
}

void CBalloonToolTip::AddToolText(wxWindow* control, const std::string& text, int iconKind) {
  // Kind 1 gives information, 2 gives warning, and anything else gives an invalid bitmap, which
  // shows no icon.
  AddToolIcon(control, text, iconKind == 1 ? information_ : iconKind == 2 ? warning_ : wxBitmap());
}

void CBalloonToolTip::AddToolIcon(wxWindow* control, const std::string& text, const wxBitmap& icon) {
  // Before a successful Create, nothing is registered.
  if (!tipWindow_ || control == nullptr) return;
  tipWindow_->AddTool(control, text, icon);
  BalloonTools().insert(control);
  const bool known = std::any_of(bound_.begin(), bound_.end(),
                                 [control](const wxWeakRef<wxWindow>& w) { return w.get() == control; });
  // A control registered again only gets its new text and icon; binding it twice would relay each
  // event twice.
  if (known) return;
  // GTK has no message pre-translation: the control's own events are watched.
  for (const auto& type : kWatched) control->Bind(type, &CBalloonToolTip::OnControlMouse, this);
  bound_.emplace_back(control);
}

void CBalloonToolTip::RemoveTool(wxWindow* control) {
  if (tipWindow_) tipWindow_->RemoveTool(control);
  BalloonTools().erase(control);
}

bool CBalloonToolTip::RelayEvent(const wxMouseEvent& event) {
  if (tipWindow_) tipWindow_->RelayMouseMessage(event);
  return true;
}

bool CBalloonToolTip::IsTool(const wxWindow* control) { return BalloonTools().count(control) != 0; }

void CBalloonToolTip::OnControlMouse(wxMouseEvent& event) {
  // Skip lets the control handle the event as well.
  event.Skip();
  RelayEvent(event);
}
