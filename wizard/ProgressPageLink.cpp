/*
 * A static text styled as a link, in the system hot-light colour with a hand cursor; a left press,
 * like Click, runs the stored action, or nothing when none is set.
 */
#include "ProgressPageLink.h"

#include <wx/settings.h>

#include "WxText.h"

CMyHyperLinkText::CMyHyperLinkText(wxWindow* parent, int id, const std::string& caption)
    : wxStaticText(parent, id, ToWx(caption)) {
  SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
  SetCursor(wxCursor(wxCURSOR_HAND));
  SetBold(false);
  Bind(wxEVT_LEFT_DOWN, &CMyHyperLinkText::OnLeftDown, this);
}

// Rebuilt from the parent's font each time, so turning bold off drops it.
void CMyHyperLinkText::SetBold(bool bold) {
  wxFont font = GetParent()->GetFont();
  font.SetUnderlined(true);
  if (bold) font.MakeBold();
  SetFont(font);
  Refresh();
}

void CMyHyperLinkText::SetTipText(const std::string& text) { SetToolTip(ToWx(text)); }

void CMyHyperLinkText::Click() {
  if (action_) action_();
}

void CMyHyperLinkText::OnLeftDown(wxMouseEvent&) { Click(); }
