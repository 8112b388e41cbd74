/*
 * Swaps the default wx renderer for a delegate that fills a selected row in an unfocused view with
 * a flat grey and outlines the current row in a focused one. Native GTK tree views get the same
 * look through widget CSS. Both paths take their grey from UnfocusedSelectionColour, a grey with
 * the accent colour's luminance.
 */
#include "FocusLook.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "ColourContrast.h"
#include "GtkGlue.h"

namespace {

wxColour SelectionText() { return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT); }

class FocusAwareRenderer : public wxDelegateRendererNative {
 public:
  FocusAwareRenderer() : wxDelegateRendererNative(wxRendererNative::GetDefault()) {}

  void DrawItemSelectionRect(wxWindow* window, wxDC& dc, const wxRect& rect, int flags) override {
    const bool focused = (flags & wxCONTROL_FOCUSED) != 0;
    // A selected row without focus gets only the grey fill: the native drawing and the outline are
    // both skipped.
    if ((flags & wxCONTROL_SELECTED) && !focused) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(UnfocusedSelectionColour()));
      dc.DrawRectangle(rect);
      return;
    }
    wxDelegateRendererNative::DrawItemSelectionRect(window, dc, rect, flags);
    // The outline needs more than 6 pixels each way; Deflate(2) takes 4 off each dimension, so a
    // 7-pixel row keeps a 3-pixel outline.
    if ((flags & wxCONTROL_CURRENT) && focused && rect.width > 6 && rect.height > 6) {
      // On a selected row the outline takes the selection text colour so it shows on the accent
      // fill; on an unselected row it takes the accent itself.
      dc.SetPen(wxPen((flags & wxCONTROL_SELECTED) ? SelectionText()
                                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT),
                      1));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(wxRect(rect).Deflate(2));
    }
  }
};

}  // namespace

wxColour UnfocusedSelectionColour() {
  // A grey as heavy as the accent: the selected text reads on it as well.
  const wxColour accent = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  // Luma weights summing to 1, so the result stays within 0..255: accent (53,132,228) gives 15.8 +
  // 77.5 + 26.0 = 119.3, cast to 119.
  const auto grey = static_cast<unsigned char>(0.299 * accent.Red() + 0.587 * accent.Green() + 0.114 * accent.Blue());
  return wxColour(grey, grey, grey);
}

void UseFocusAwareSelection() {
  // The flag makes later calls return at once, so only one renderer is ever set.
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The toolkit deletes the renderer it was given at exit.
  delete wxRendererNative::Set(new FocusAwareRenderer);
}

void ShowFocusInTreeView(void* gtkTreeView) {
  if (gtkTreeView == nullptr) return;
  const wxColour grey = UnfocusedSelectionColour();
  // The text colour is chosen to read on the grey, starting from the system's selection text
  // colour.
  const wxColour text = ReadableOn({grey}, SelectionText());
  const wxString css = wxString::Format(
      "treeview.view:selected { background-color: %s; color: %s; }\n"
      "treeview.view:selected:focus { background-color: @theme_selected_bg_color;"
      " color: @theme_selected_fg_color; }\n"
      "treeview.view { outline-style: solid; outline-width: 2px; outline-offset: -3px;"
      " outline-color: currentColor; }\n",
      grey.GetAsString(wxC2S_CSS_SYNTAX), text.GetAsString(wxC2S_CSS_SYNTAX));
  gtk_glue::AddWidgetCss(gtkTreeView, css.utf8_str().data());
}
