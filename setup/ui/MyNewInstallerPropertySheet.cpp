/*
 * Builds the setup wizard on wxWizard: pages are chained in the order they are added, and the
 * removal page is sized with them but kept out of that chain. Pages call back through the button
 * helpers, SetWizardButtons, PressNext and SetFinishText to steer navigation. Buttons are looked
 * up by their standard ids each time rather than held. Painting adds the brand text to the left of
 * Back, and an extra About button sits beside Cancel.
 */
#include "MyNewInstallerPropertySheet.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "SetupAboutDlg.h"
#include "StringTable.h"
#include "VornelInstallerGenericPropertyPage.h"
#include "WxText.h"

CMyNewInstallerPropertySheet::CMyNewInstallerPropertySheet(const std::string& caption,
                                                           wxWindow* owner)
    : wxWizard(owner, wxID_ANY, ToWx(caption)) {
  // Pages paint their own header, so the wizard's side picture is not used.
  SetBorder(0);
  // The About button is added only when Cancel exists and sits in a sizer, so AboutButton() may
  // stay null.
  if (wxButton* cancel = CancelButton(); cancel != nullptr && cancel->GetContainingSizer()) {
    about_ = new wxButton(this, wxID_ABOUT, ToWx(LoadString(1138)));
    cancel->GetContainingSizer()->Add(about_, 0, wxALL, 5);
  }
  Bind(wxEVT_PAINT, &CMyNewInstallerPropertySheet::OnPaint, this);
  Bind(wxEVT_BUTTON, &CMyNewInstallerPropertySheet::OnAbout, this, wxID_ABOUT);
}

// Each new page is chained after the current last one. Adding every page to the page-area sizer
// lets the wizard size itself to the largest page.
void CMyNewInstallerPropertySheet::AddPage(CVornelInstallerGenericPropertyPage* page) {
  if (!pages_.empty()) wxWizardPageSimple::Chain(pages_.back(), page);
  pages_.push_back(page);
  page->SetSheet(this);
  GetPageAreaSizer()->Add(page);
}

// The removal page is sized like the others but not chained, so only a page that routes to it
// explicitly can reach it.
void CMyNewInstallerPropertySheet::SetRemovalPage(CVornelInstallerGenericPropertyPage* page) {
  removalPage_ = page;
  page->SetSheet(this);
  GetPageAreaSizer()->Add(page);
}

int CMyNewInstallerPropertySheet::DoModal() {
  // With no pages the wizard is never shown and the result is a cancel.
  if (pages_.empty()) return wxID_CANCEL;
  CentreOnScreen();
  return RunWizard(pages_.front()) ? wxID_OK : wxID_CANCEL;
}

wxButton* CMyNewInstallerPropertySheet::BackButton() const {
  return dynamic_cast<wxButton*>(FindWindow(wxID_BACKWARD));
}
wxButton* CMyNewInstallerPropertySheet::NextButton() const {
  return dynamic_cast<wxButton*>(FindWindow(wxID_FORWARD));
}
wxButton* CMyNewInstallerPropertySheet::CancelButton() const {
  return dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL));
}

// Chained pages are searched first, then the removal page. Returns null when no page has the id.
CVornelInstallerGenericPropertyPage* CMyNewInstallerPropertySheet::PageById(int templateId) const {
  for (auto* page : pages_)
    if (page->TemplateId() == templateId) return page;
  return removalPage_ != nullptr && removalPage_->TemplateId() == templateId ? removalPage_ : nullptr;
}

CVornelInstallerGenericPropertyPage* CMyNewInstallerPropertySheet::ActivePage() const {
  return dynamic_cast<CVornelInstallerGenericPropertyPage*>(GetCurrentPage());
}

void CMyNewInstallerPropertySheet::SetWizardButtons(int flags) {
  if (wxButton* back = BackButton()) back->Enable((flags & PSWIZB_BACK) != 0);
  // Next stands for both Next and Finish, so either flag enables it. For example, PSWIZB_BACK |
  // PSWIZB_FINISH (5) enables both buttons.
  if (wxButton* next = NextButton()) next->Enable((flags & (PSWIZB_NEXT | PSWIZB_FINISH)) != 0);
}

void CMyNewInstallerPropertySheet::PressNext() {
  wxButton* next = NextButton();
  if (next == nullptr) return;
  // Sent through the button's own handler, so the wizard gets the same command event as from a
  // real click.
  wxCommandEvent click(wxEVT_BUTTON, next->GetId());
  click.SetEventObject(next);
  next->GetEventHandler()->ProcessEvent(click);
}

void CMyNewInstallerPropertySheet::SetFinishText(const std::string& text) {
  m_finishLabel = ToWx(text);
  wxWizardPage* page = GetCurrentPage();
  // The label changes at once only when the current page is the last. Otherwise only m_finishLabel
  // is updated.
  if (page != nullptr && !HasNextPage(page))
    if (wxButton* next = NextButton()) next->SetLabel(m_finishLabel);
}

void CMyNewInstallerPropertySheet::OnPaint(wxPaintEvent&) {
  // The paint DC is created before any early return, so the paint event is always handled even
  // when nothing is drawn.
  wxPaintDC dc(this);
  wxButton* back = BackButton();
  if (brandText_.empty() || back == nullptr) return;
  // Engraved: the highlight one pixel down and right, the shadow on top.
  const wxRect button = back->GetRect();
  // Runs from x = 14 to Back's left edge, with Back's height. For example, Back at x = 300 gives a
  // width of 286, and a negative width is clamped to 0.
  const wxRect box(14, button.y, std::max(0, button.x - 14), button.height);
  // One pixel larger in each direction so the offset highlight copy is not clipped.
  wxDCClipper clip(dc, wxRect(box.x, box.y, box.width + 1, box.height + 1));
  dc.SetBackgroundMode(wxTRANSPARENT);
  if (brandFont_.IsOk()) dc.SetFont(brandFont_);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  dc.DrawLabel(ToWx(brandText_), wxRect(box.x + 1, box.y + 1, box.width, box.height),
               wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  dc.DrawLabel(ToWx(brandText_), box, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

void CMyNewInstallerPropertySheet::OnAbout(wxCommandEvent&) {
  CSetupAboutDlg about(this);
  about.DoModal();
}
