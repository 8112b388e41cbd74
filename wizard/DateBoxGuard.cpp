#include "DateBoxGuard.h"

#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>

namespace {
// The text entry inside the box (a drop-down with a calendar on GTK).
wxTextCtrl* EntryOf(wxDatePickerCtrl* box) {
  for (wxWindow* child : box->GetChildren())
    if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) return combo->GetTextCtrl();
  return nullptr;
}

bool IsDateKey(int key) {
  if (key < WXK_SPACE || key == WXK_DELETE || key >= WXK_START) return true;  // editing and moving
  return (key >= '0' && key <= '9') || key == '/' || key == '-' || key == '.';
}
}  // namespace

CDateBoxGuard::CDateBoxGuard(wxDatePickerCtrl* box)
    : box_(box), entry_(EntryOf(box)), last_(wxDateTime::Today()) {
  Remember();
  if (entry_ == nullptr) return;
  entry_->Bind(wxEVT_CHAR, &CDateBoxGuard::OnChar, this);
  entry_->Bind(wxEVT_SET_FOCUS, &CDateBoxGuard::OnSetFocus, this);
  entry_->Bind(wxEVT_KILL_FOCUS, &CDateBoxGuard::OnKillFocus, this);
}

// The page may go before its boxes: they must not call a guard that is gone.
CDateBoxGuard::~CDateBoxGuard() {
  if (entry_ == nullptr) return;
  entry_->Unbind(wxEVT_CHAR, &CDateBoxGuard::OnChar, this);
  entry_->Unbind(wxEVT_SET_FOCUS, &CDateBoxGuard::OnSetFocus, this);
  entry_->Unbind(wxEVT_KILL_FOCUS, &CDateBoxGuard::OnKillFocus, this);
}

void CDateBoxGuard::OnChar(wxKeyEvent& event) {
  const int key = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey()) : event.GetKeyCode();
  if (event.ControlDown() || event.AltDown() || IsDateKey(key)) event.Skip();
}

void CDateBoxGuard::OnSetFocus(wxFocusEvent& event) {
  Remember();
  event.Skip();
}

void CDateBoxGuard::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  // After the box's own handling, which puts back the date it parsed.
  box_->CallAfter([box = box_, last = last_] {
    if (!IsSensible(box->GetValue())) box->SetValue(last);
  });
}

bool CDateBoxGuard::IsSensible(const wxDateTime& date) { return date.IsValid() && date.GetYear() >= 1970; }

void CDateBoxGuard::Remember() {
  if (IsSensible(box_->GetValue())) last_ = box_->GetValue();
}

wxDateTime CDateBoxGuard::Date() const {
  const wxDateTime shown = box_->GetValue();
  return IsSensible(shown) ? shown : last_;
}
