/*
 * Runs the wizard's sheet: a tabless book of pages and a button row, with the active page deciding
 * where the wizard goes. Back, Next and Finish call the page's virtual handlers and pass the
 * returned target to Go. Go finds the page by dialog id or steps one ahead, and Activate calls
 * OnSetActive and moves focus into the new page. Cancel, Escape and closing the window all go
 * through OnQueryCancel. SetWizardButtons and EnableNext keep the default button in step with the
 * enabled states, and the key hook makes Return press it.
 */
#include "WizardSheet.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>

#include "AboutBoxGenericModule.h"
#include "ProgramProfile.h"
#include "TextFormat.h"
#include "WizardStrings.h"
#include "WxText.h"

namespace {
constexpr char kPlacementSection[] = "WizardPosData";
constexpr char kSheetCornerText[] = "BRONTAL";
}  // namespace

CWizardSheet::CWizardSheet(wxWindow* parent, const std::string& helpFile)
    : CMyResizePropSheet(DeferCreate{}, kPlacementSection, 0, helpFile), helpFile_(helpFile) {
  CreateSheet(FormatTextOf("Welcome to %s", kWizardTitle), parent);
  SetSheetFlags(kNoApplyNow | kHasHelp);
  SetFooterText(kSheetCornerText);
  Bind(wxEVT_CLOSE_WINDOW, &CWizardSheet::OnClose, this);
  Bind(wxEVT_SHOW, &CWizardSheet::OnShow, this);
  Bind(wxEVT_CONTEXT_MENU, &CWizardSheet::OnContextMenu, this);
  Bind(wxEVT_MENU, &CWizardSheet::OnAbout, this, kAboutCommand);
}

// Empty texts are dropped, so no blank item reaches the menu.
void CWizardSheet::AddSystemMenuItem(int id, const std::string& text) {
  if (!text.empty()) systemMenuItems_.emplace_back(id, text);
}

// With no extra items a right click shows nothing.
void CWizardSheet::OnContextMenu(wxContextMenuEvent&) {
  if (systemMenuItems_.empty()) return;
  wxMenu menu;
  for (const auto& [id, text] : systemMenuItems_) menu.Append(id, ToWx(text));
  PopupMenu(&menu);
}

void CWizardSheet::OnAbout(wxCommandEvent&) {
  CAboutBoxGenericModule(kWizardProductTitle, helpFile_, this, 1).DoModal();
}

// wxSimplebook shows one page at a time with no tabs. The sheet drives it only through
// SetSelection.
wxBookCtrlBase* CWizardSheet::CreateBookCtrl() { return new wxSimplebook(this, wxID_ANY); }

// The stretch spacer pushes the row to the right. Escape is taken off the dialog so that
// OnCharHook routes it through Cancel and the page.
void CWizardSheet::CreateSheetButtons() {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  back_ = new wxButton(this, kBackId, "< &Back");
  next_ = new wxButton(this, kNextId, "&Next >");
  finish_ = new wxButton(this, kFinishId, "&Finish");
  cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  row->AddStretchSpacer();
  for (wxButton* button : {back_, next_, finish_, cancel_, help})
    row->Add(button, 0, wxLEFT, FromDIP(6));
  GetInnerSizer()->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  back_->Bind(wxEVT_BUTTON, &CWizardSheet::OnBack, this);
  next_->Bind(wxEVT_BUTTON, &CWizardSheet::OnNext, this);
  finish_->Bind(wxEVT_BUTTON, &CWizardSheet::OnFinish, this);
  cancel_->Bind(wxEVT_BUTTON, &CWizardSheet::OnCancel, this);
  SetEscapeId(wxID_NONE);  // the sheet's own keys below
  Bind(wxEVT_CHAR_HOOK, &CWizardSheet::OnCharHook, this);
  // With flags 0 every button is disabled, and Finish is shown because Next is off.
  SetWizardButtons(0);
}

void CWizardSheet::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Keys with modifiers pass on, and so does every key before the buttons exist.
  if (event.GetModifiers() != wxMOD_NONE || back_ == nullptr) {
    event.Skip();
    return;
  }
  // Escape presses Cancel, which asks the page (a running job asks first).
  if (key == WXK_ESCAPE) {
    if (cancel_->IsEnabled()) Press(cancel_);
    return;
  }
  if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
    event.Skip();
    return;
  }
  wxWindow* focus = FindFocus();
  // A focused button is pressed by Return as by Space; a box of lines keeps it.
  if (auto* button = dynamic_cast<wxButton*>(focus); button != nullptr && button->IsEnabled()) {
    Press(button);
    return;
  }
  if (auto* text = dynamic_cast<wxTextCtrl*>(focus); text != nullptr && text->IsMultiLine()) {
    event.Skip();
    return;
  }
  // Otherwise Return presses Next if it is shown and enabled, else Finish; with neither, the key
  // goes on.
  if (wxButton* button = DefaultButton()) {
    Press(button);
    return;
  }
  event.Skip();
}

wxButton* CWizardSheet::DefaultButton() const {
  if (next_->IsShown() && next_->IsEnabled()) return next_;
  if (finish_->IsShown() && finish_->IsEnabled()) return finish_;
  return nullptr;
}

// Sends a button event into the button's own handler chain, so the sheet's bound handler runs as
// it would for a click. It does not check the enabled state; every caller checks that first.
void CWizardSheet::Press(wxButton* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

void CWizardSheet::ShowDefault() {
  if (wxButton* button = DefaultButton()) button->SetDefault();
}

void CWizardSheet::AddWizardPage(CWizardPage* page) {
  page->SetSheet(this);
  AddPage(page, std::string());
  pages_.push_back(page);
}

// Does nothing before CreateSheetButtons. Finish is shown when WIZB_FINISH or WIZB_DISABLEDFINISH
// is set, or when Next is off. For example, WIZB_BACK|WIZB_NEXT hides Finish, while WIZB_BACK
// alone shows it disabled. Layout follows because showing or hiding Finish changes the row.
void CWizardSheet::SetWizardButtons(int flags) {
  if (back_ == nullptr) return;
  back_->Enable((flags & WIZB_BACK) != 0);
  next_->Enable((flags & WIZB_NEXT) != 0);
  finish_->Enable((flags & WIZB_FINISH) != 0);
  finish_->Show((flags & (WIZB_FINISH | WIZB_DISABLEDFINISH)) != 0 || (flags & WIZB_NEXT) == 0);
  ShowDefault();
  Layout();
}

// Changes only Next, leaving Finish's visibility as it was, then picks the default button again.
void CWizardSheet::EnableNext(bool on) {
  if (next_ == nullptr) return;
  next_->Enable(on);
  ShowDefault();
}

void CWizardSheet::SetFinishText(const std::string& text) {
  if (finish_ != nullptr) finish_->SetLabel(ToWx(text));
}

// Calls OnFinish directly, so the page's OnWizardFinish still decides, whatever the button's
// state.
void CWizardSheet::PressFinish() {
  wxCommandEvent event(wxEVT_BUTTON, kFinishId);
  OnFinish(event);
}

// Outside a modal run the sheet is only hidden.
void CWizardSheet::CloseSheet(int result) {
  if (IsModal()) EndModal(result);
  else Hide();
}

// Maps the book's selection to the page list; -1 or an index past the end gives null.
CWizardPage* CWizardSheet::ActivePage() const {
  const int index = GetBookCtrl()->GetSelection();
  return index >= 0 && static_cast<size_t>(index) < pages_.size() ? pages_[index] : nullptr;
}

void CWizardSheet::Activate(size_t index) {
  GetBookCtrl()->SetSelection(index);
  // The page is selected before OnSetActive runs. A page that refuses stays selected but gets no
  // focus.
  if (!pages_[index]->OnSetActive()) return;
  FocusPage(pages_[index]);
}

void CWizardSheet::FocusPage(CWizardPage* page) {
  if (back_ == nullptr) return;
  // A control of the page that was left has gone with it, and with no focus
  // the sheet's keys would reach nobody: the new page takes it, unless a
  // button of the sheet holds it.
  wxWindow* focus = FindFocus();
  for (wxButton* button : {back_, next_, finish_, cancel_})
    if (focus == button && button->IsShown() && button->IsEnabled()) return;
  page->SetFocus();
  focus = FindFocus();
  // If SetFocus left the focus outside the page, for example on a page with no control that takes
  // focus, the default button takes it.
  if (focus == nullptr || !page->IsDescendant(focus))
    if (wxButton* button = DefaultButton()) button->SetFocus();
}

// PAGE_STAY keeps the page and 0 steps to the next index. Any other value is a dialog id, and the
// last page with that id wins. An id that no page has, or a step past the last page, leaves the
// index out of range, so nothing happens.
void CWizardSheet::Go(int target) {
  if (target == PAGE_STAY) return;
  const int current = GetBookCtrl()->GetSelection();
  size_t index = static_cast<size_t>(current);
  if (target == 0) {
    index = static_cast<size_t>(current + 1);
  } else {
    index = pages_.size();
    for (size_t i = 0; i < pages_.size(); ++i)
      if (pages_[i]->GetTemplateId() == target) index = i;
  }
  if (index < pages_.size()) Activate(index);
}

// Only the first showing activates a page: the selected one, or page 0 when none is selected.
// CallAfter defers this until the window is on screen, and activated_ stops later showings from
// repeating it.
void CWizardSheet::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown() || activated_ || pages_.empty()) return;
  activated_ = true;
  CallAfter([this] { Activate(static_cast<size_t>(std::max(0, GetBookCtrl()->GetSelection()))); });
}

void CWizardSheet::OnBack(wxCommandEvent&) {
  if (CWizardPage* page = ActivePage()) Go(page->OnWizardBack());
}

void CWizardSheet::OnNext(wxCommandEvent&) {
  if (CWizardPage* page = ActivePage()) Go(page->OnWizardNext());
}

// With no active page, Finish closes at once.
void CWizardSheet::OnFinish(wxCommandEvent&) {
  CWizardPage* page = ActivePage();
  if (page == nullptr || page->OnWizardFinish()) CloseSheet(wxID_OK);
}

void CWizardSheet::OnCancel(wxCommandEvent&) {
  CWizardPage* page = ActivePage();
  if (page == nullptr || page->OnQueryCancel()) CloseSheet(wxID_CANCEL);
}

void CWizardSheet::OnClose(wxCloseEvent& event) {
  CWizardPage* page = ActivePage();
  // A close that cannot be vetoed skips the page's question and closes anyway.
  if (event.CanVeto() && page != nullptr && !page->OnQueryCancel()) {
    event.Veto();
    return;
  }
  CloseSheet(wxID_CANCEL);
}
