// A read-only combo box with a picture per item.
#pragma once

#include <wx/bmpcbox.h>

class CReadOnlyBitmapComboBox : public wxBitmapComboBox {
 public:
  CReadOnlyBitmapComboBox(wxWindow* parent, wxWindowID id);

#ifdef __WXGTK__
 protected:
  // Read-only, the box has no text entry: the toolkit's input-method filter for
  // one warned on the terminal at every key the focused box got.
  int GTKIMFilterKeypress(GdkEventKey* event) const override;
#endif
};
