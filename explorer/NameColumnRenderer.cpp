/*
 * Paints each Name cell as the entry's icon followed by its text, and reports the same layout as
 * the cell's size. SetValue and GetValue copy the wxDataViewIconText in and out. GetSize and
 * Render both put the text after the icon plus a fixed gap, so the measured width and the painted
 * width agree. For example, a 16x16 icon with text 50x14 gives a size of 70x16.
 */
#include "NameColumnRenderer.h"

#include <wx/dc.h>

#include "GtkGlue.h"

namespace {

// Shared by GetSize and Render, so the column width fits what is painted.
constexpr int kIconGap = 4;

}  // namespace

CNameColumnRenderer::CNameColumnRenderer(const int* underline)
    : wxDataViewCustomRenderer("wxDataViewIconText", wxDATAVIEW_CELL_INERT), underline_(underline) {}

bool CNameColumnRenderer::SetValue(const wxVariant& value) {
  value_ << value;
  return true;
}

bool CNameColumnRenderer::GetValue(wxVariant& value) const {
  value << value_;
  return true;
}

wxSize CNameColumnRenderer::GetSize() const {
  const wxBitmapBundle& icon = value_.GetBitmapBundle();
  wxSize size = GetTextExtent(value_.GetText());
  if (icon.IsOk()) {
    const wxSize iconSize = icon.GetPreferredLogicalSizeFor(GetView());
    size.x += iconSize.x + kIconGap;
    size.y = std::max(size.y, iconSize.y);
  }
  return size;
}

bool CNameColumnRenderer::Render(wxRect cell, wxDC* dc, int state) {
  int x = 0;
  const wxBitmapBundle& icon = value_.GetBitmapBundle();
  if (icon.IsOk()) {
    const wxBitmap bitmap = icon.GetBitmapFor(GetView());
    const wxSize size = bitmap.GetLogicalSize();
    dc->DrawBitmap(bitmap, cell.x, cell.y + (cell.height - size.y) / 2, true);
    x = size.x + kIconGap;
  }
  // A null pointer means no underline. The style is read at every paint, so a change shows at the
  // next repaint.
  const int style = underline_ != nullptr ? *underline_ : 0;
  // With kUnderlineAtPointer, only the row GTK paints as prelit (the one under the pointer) gets
  // the underline.
  const bool underlined =
      style == kUnderlineAlways || (style == kUnderlineAtPointer && (state & wxDATAVIEW_CELL_PRELIT));
  // The text cell GTK draws with takes its underline as a property.
  gtk_glue::SetTextCellUnderline(GtkGetTextRenderer(), underlined);
  // x is 0 without an icon, otherwise the icon's width plus the gap.
  RenderText(value_.GetText(), x, cell, dc, state);
  return true;
}
