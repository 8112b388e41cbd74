// The Name column's cells: the entry's icon and name, the name underlined when
// the list asks for it (always, or on the row under the pointer).
#pragma once

#include <wx/dataview.h>

#include "ViewSettingsModel.h"

class CNameColumnRenderer : public wxDataViewCustomRenderer {
 public:
  // `underline` is the list's current underline style, read at each paint.
  explicit CNameColumnRenderer(const int* underline);

  bool SetValue(const wxVariant& value) override;
  bool GetValue(wxVariant& value) const override;
  wxSize GetSize() const override;
  bool Render(wxRect cell, wxDC* dc, int state) override;

 private:
  const int* underline_;
  wxDataViewIconText value_;
};
