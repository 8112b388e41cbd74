/*
 * Turns wxWidgets wizard events into page hooks. The first showing calls OnInitDialog once, and
 * every showing calls OnSetActive. A page change asks OnWizardNext or OnWizardBack and vetoes on
 * false, otherwise it calls OnKillActive. Cancel asks OnQueryCancel. Painting draws the four
 * header pictures, with white as their transparent colour. Timers are one-shot, made per id on
 * first use and bound to OnTimer.
 */
#include "VornelInstallerGenericPropertyPage.h"

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "BitmapDrawing.h"
#include "MessageBox.h"
#include "MyNewInstallerPropertySheet.h"
#include "SetupSession.h"
#include "StringTable.h"
#include "TerminateSignal.h"
#include "WxText.h"
#include "pictures/setup/setup_173.xpm"
#include "pictures/setup/setup_174.xpm"
#include "pictures/setup/setup_175.xpm"
#include "pictures/setup/setup_178.xpm"

namespace {
const wxColour kWhite(255, 255, 255);
constexpr int kTitleLeft = 64;
}  // namespace

CVornelInstallerGenericPropertyPage::CVornelInstallerGenericPropertyPage(
    CMyNewInstallerPropertySheet* sheet, int templateId, CSetupSession& session, bool noCancelQuestion)
    : wxWizardPageSimple(sheet),
      session_(session),
      sheet_(sheet),
      templateId_(templateId),
      noCancelQuestion_(noCancelQuestion),
      bitmap173_(kSetupPicture173_xpm),
      bitmap174_(kSetupPicture174_xpm),
      bitmap175_(kSetupPicture175_xpm),
      bitmap178_(kSetupPicture178_xpm) {
  SetId(templateId);
  // With the paint style the toolkit erases nothing itself, and OnPaint clears the whole page
  // before drawing.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CVornelInstallerGenericPropertyPage::OnPaint, this);
  Bind(wxEVT_WIZARD_PAGE_SHOWN, &CVornelInstallerGenericPropertyPage::OnShown, this);
  Bind(wxEVT_WIZARD_PAGE_CHANGING, &CVornelInstallerGenericPropertyPage::OnChanging, this);
  Bind(wxEVT_WIZARD_CANCEL, &CVornelInstallerGenericPropertyPage::OnCancel, this);
}

int CVornelInstallerGenericPropertyPage::HeaderHeight() {
  static const int height = [] {
    const wxBitmap header(kSetupPicture174_xpm), rule(kSetupPicture175_xpm), line(kSetupPicture173_xpm);
    return header.GetHeight() + rule.GetHeight() + line.GetHeight();
  }();
  return height;
}

void CVornelInstallerGenericPropertyPage::FindWizardButtons() {
  // A page without a sheet leaves the session's buttons as they were.
  if (sheet_ == nullptr) return;
  session_.cancelButton = sheet_->CancelButton();
  session_.nextButton = sheet_->NextButton();
  session_.backButton = sheet_->BackButton();
}

wxStaticText* CVornelInstallerGenericPropertyPage::CreateTitle(const std::string& text) {
  auto* title = new wxStaticText(this, kTitleId, ToWx(text), wxPoint(kTitleLeft, 8),
                                 wxSize(440, bitmap174_.GetHeight() - 12), wxST_NO_AUTORESIZE);
  title->SetFont(session_.titleFont.IsOk() ? session_.titleFont : GetFont().Bold());
  title->SetForegroundColour(wxColour(30, 58, 138));
  title->Wrap(440);
  return title;
}

void CVornelInstallerGenericPropertyPage::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const int w = bitmap174_.IsOk() ? bitmap174_.GetWidth() : 0;
  const int h = bitmap174_.IsOk() ? bitmap174_.GetHeight() : 0;
  if (bitmap174_.IsOk()) DrawTransparentBitmap(dc, bitmap174_, 0, 0, kWhite);
  if (bitmap178_.IsOk()) DrawTransparentBitmap(dc, bitmap178_, w, 0, kWhite);
  if (bitmap175_.IsOk()) DrawTransparentBitmap(dc, bitmap175_, 0, h, kWhite);
  if (bitmap173_.IsOk())
    DrawTransparentBitmap(dc, bitmap173_, 0, h + (bitmap175_.IsOk() ? bitmap175_.GetHeight() : 0),
                          kWhite);
}

bool CVornelInstallerGenericPropertyPage::TimerRunning(int id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second->IsRunning();
}

void CVornelInstallerGenericPropertyPage::StartTimer(int id, int milliseconds) {
  // operator[] makes an empty slot for a new id; the timer and its handler are made only then, so
  // a restart never binds a second handler.
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<wxTimer>(this, id);
    Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) {
      // Stopping first keeps TimerRunning false inside OnTimer, which may start the same timer
      // again.
      KillTimer(id);
      OnTimer(id);
    }, id);
  }
  timer->StartOnce(milliseconds);
}

void CVornelInstallerGenericPropertyPage::KillTimer(int id) {
  const auto it = timers_.find(id);
  if (it != timers_.end()) it->second->Stop();
}

void CVornelInstallerGenericPropertyPage::OnShown(wxWizardEvent& event) {
  // Skip lets the event reach the wizard's other handlers too.
  event.Skip();
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  OnSetActive();
}

void CVornelInstallerGenericPropertyPage::OnChanging(wxWizardEvent& event) {
  // A true direction means forward.
  const bool leave = event.GetDirection() ? OnWizardNext() : OnWizardBack();
  if (!leave) {
    event.Veto();
    return;
  }
  // Runs only when the page is really left, never on a vetoed change.
  OnKillActive();
}

bool CVornelInstallerGenericPropertyPage::OnQueryCancel() {
  // Told to end (logout, kill, an uninstall): no question.
  if (noCancelQuestion_ || TerminateRequested()) return true;
  return ShowMessageBox(sheet_, LoadString(131), LoadString(134), MB_YESNO | MB_ICONERROR) == IDYES;
}

void CVornelInstallerGenericPropertyPage::OnCancel(wxWizardEvent& event) {
  // The veto keeps the wizard open on this page.
  if (!OnQueryCancel()) event.Veto();
}
