/*
 * A sheet runs in a fixed order. The constructor, or CreateSheet for a deferred sheet, makes the
 * window, and owners then add pages. DoModal then builds the buttons and footer once, restores the
 * stored placement, selects the start page, runs the modal loop and stores the page and placement
 * through state_.
 */
#include "MyResizePropSheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "DesktopActions.h"
#include "DialogPlacement.h"
#include "MyResizePropPage.h"
#include "WindowOperations.h"
#include "WxText.h"

CMyResizePropSheet::CMyResizePropSheet(const std::string& caption, const std::string& stateSection,
                                       int startPage, long /*resizeFlags*/, wxWindow* parent,
                                       const std::string& helpFile)
    : state_(stateSection), pageIndex_(state_.StartPage(startPage)), helpFile_(helpFile) {
  CreateSheet(caption, parent);
}

CMyResizePropSheet::CMyResizePropSheet(DeferCreate, const std::string& stateSection,
                                       int startPage, const std::string& helpFile)
    : state_(stateSection), pageIndex_(state_.StartPage(startPage)), helpFile_(helpFile) {}

void CMyResizePropSheet::CreateSheet(const std::string& caption, wxWindow* parent) {
  Create(parent, wxID_ANY, ToWx(caption), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  Bind(wxEVT_BUTTON, &CMyResizePropSheet::OnHelp, this, wxID_HELP);
  // F1 is Help, as the desktop's other dialogs have it.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // Only a bare F1 is taken, and only while kHasHelp is set; every other key goes on to the
    // dialog's usual handling.
    if (event.GetKeyCode() != WXK_F1 || event.GetModifiers() != wxMOD_NONE || !(sheetFlags_ & kHasHelp)) {
      event.Skip();
      return;
    }
    wxCommandEvent help(wxEVT_BUTTON, wxID_HELP);
    OnHelp(help);
  });
}

void CMyResizePropSheet::CreateSheetButtons() {
  // The flags are read once, at the first DoModal, so flags set after that do not change the
  // button row.
  CreateButtons(wxOK | wxCANCEL | ((sheetFlags_ & kHasHelp) ? wxHELP : 0));
}

void CMyResizePropSheet::AddPage(CMyResizePropPage* page, const std::string& title) {
  page->Create(GetBookCtrl(), wxID_ANY);
  page->OnInitDialog();
  GetBookCtrl()->AddPage(page, ToWx(title));
}

CMyResizePropPage* CMyResizePropSheet::GetActivePropPage() const {
  return dynamic_cast<CMyResizePropPage*>(GetBookCtrl()->GetCurrentPage());
}

void CMyResizePropSheet::PrepareWindow() {
  // This guard keeps a second DoModal from adding another button row or footer.
  if (prepared_) return;
  prepared_ = true;
  CreateSheetButtons();
  if (!footerText_.empty()) {
    auto* footer = new wxStaticText(this, wxID_ANY, ToWx(footerText_));
    footer->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    GetInnerSizer()->Add(footer, 0, wxLEFT | wxBOTTOM, FromDIP(10));
  }
  LayoutDialog();
  // The laid-out size becomes the minimum, so the user can enlarge the sheet but not shrink it
  // below what fits.
  SetMinSize(GetSize());
  // Laid out at its size, it need not wait for the window manager's borders.
  ShowWithoutWaitingForBorders(this);
}

void CMyResizePropSheet::RestorePlacement() {
  const auto placement = state_.LoadPlacement();
  // With no stored placement, the sheet is centred over its parent.
  if (!placement) {
    CentreOnParent();
    return;
  }
  ApplyWindowPlacement(this, *placement);
}

void CMyResizePropSheet::SaveState() {
  pageIndex_ = GetBookCtrl()->GetSelection();
  // GetSelection gives -1 when no page is selected; 0 is stored instead.
  if (pageIndex_ < 0) pageIndex_ = 0;
  state_.Save(pageIndex_, WindowPlacementOf(this));
}

int CMyResizePropSheet::DoModal() {
  PrepareWindow();
  RestorePlacement();
  const int pages = static_cast<int>(GetBookCtrl()->GetPageCount());
  // ResolvePage fits the stored or requested index to the page count. The call is skipped for an
  // empty book, which has nothing to select.
  if (pages > 0) GetBookCtrl()->SetSelection(CSheetState::ResolvePage(pageIndex_, pages));
  modalResult_ = ShowModal();
  // The state is saved for every way of closing, Cancel included.
  SaveState();
  return modalResult_;
}

void CMyResizePropSheet::OnHelp(wxCommandEvent&) {
  const CMyResizePropPage* page = GetActivePropPage();
  // With no active page, an empty topic is passed.
  desktop_actions::ShowHelpTopic(helpFile_, page ? page->GetHelpTopic() : std::string(), true);
}
