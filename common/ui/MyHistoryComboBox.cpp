/*
 * Builds the history combo box on the shared base: each box takes its parent key, when
 * constructed, from one program-wide string that SetParentKey replaces, so a new key reaches only
 * boxes made after it.
 */
#include "MyHistoryComboBox.h"

#include "SuiteKeys.h"

namespace {
std::string& ParentKeyOfProgram() {
  static std::string key = suite_keys::Path(suite_keys::kCommon, "ComboBxs\\");
  return key;
}
}  // namespace

void CMyHistoryComboBox::SetParentKey(std::string_view parentKey) { ParentKeyOfProgram() = parentKey; }
const std::string& CMyHistoryComboBox::ParentKey() { return ParentKeyOfProgram(); }

CMyHistoryComboBox::CMyHistoryComboBox(wxWindow* parent, wxWindowID id, const wxString& value,
                                       const wxPoint& pos, const wxSize& size)
    : CHistoryComboBase(ParentKey(), "History", kLimit) {
  Create(parent, id, value, pos, size, 0, nullptr, wxCB_DROPDOWN);
  // Each drop-down widens the list to fit its items and reloads the stored texts.
  Bind(wxEVT_COMBOBOX_DROPDOWN, &CMyHistoryComboBox::OnDropDown, this);
}

void CMyHistoryComboBox::InsertText(unsigned position, const std::string& text) {
  Insert(ToWx(text), position);
}
