// A drop-down combo box that remembers its last 7 texts as "History0".."History6"
// under "<parent key><list name>" of the user's hive.
#pragma once

#include <wx/combobox.h>

#include "HistoryComboBase.h"

class CMyHistoryComboBox : public CHistoryComboBase<wxComboBox> {
 public:
  static constexpr int kLimit = 7;
  // The parent key of the running program's lists (the explorer's by default).
  static void SetParentKey(std::string_view parentKey);
  static const std::string& ParentKey();

  CMyHistoryComboBox(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

 protected:
  void InsertText(unsigned position, const std::string& text) override;
};
