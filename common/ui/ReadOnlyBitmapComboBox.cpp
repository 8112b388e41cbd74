/*
 * A wxBitmapComboBox created read-only and empty. On GTK, its key filtering uses the plain
 * window's filter when the box has no text entry.
 */
#include "ReadOnlyBitmapComboBox.h"

CReadOnlyBitmapComboBox::CReadOnlyBitmapComboBox(wxWindow* parent, wxWindowID id)
    : wxBitmapComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY) {}

#ifdef __WXGTK__
int CReadOnlyBitmapComboBox::GTKIMFilterKeypress(GdkEventKey* event) const {
  return GetEntry() != nullptr ? wxBitmapComboBox::GTKIMFilterKeypress(event) : wxWindow::GTKIMFilterKeypress(event);
}
#endif
