// A combo box with an icon per item (folder, file or unknown) that remembers its
// last 16 paths as "Item0".."Item15" under "<parent key><list name>".
#pragma once

#include <wx/bmpcbox.h>

#include "HistoryComboBase.h"

class CMyHistoryComboBoxExtended : public CHistoryComboBase<wxBitmapComboBox> {
 public:
  static constexpr int kLimit = 16;
  enum IconIndex { kIconUnknown = 0, kIconFolder = 1, kIconFile = 2 };

  static void SetParentKey(std::string_view parentKey);
  static const std::string& ParentKey();

  CMyHistoryComboBoxExtended(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                             const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize);

  // The icon of a path as it is on disk; a missing path gets the unknown icon.
  static int GetPathIconIndex(const std::string& path);
  void InsertItemWithIcon(const std::string& text) { InsertText(0, text); }

 protected:
  void InsertText(unsigned position, const std::string& text) override;
  int ExtraItemWidth() const override;
};
