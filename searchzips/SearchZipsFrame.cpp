/*
 * Builds and runs the search program's main window. The constructor reads the view settings from
 * the profile, creates the menus, the toolbar and a four-field status bar, then puts the search
 * pane and the results panel into a vertical splitter. Every menu and toolbar command arrives in
 * OnCommand, and its check and enable state in OnUpdateCommand; both dispatch on command ids and
 * pass search work to the pane or the results panel. The pane calls back for status text, for
 * toggling the options view and for the title. Closing saves the current search, may ask before
 * stopping a running one, then writes placement, bar and look settings back to the profile.
 */
#include "SearchZipsFrame.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "AboutBoxGenericModule.h"
#include "BrontalSearchFormViewPanel.h"
#include "BrontalSearchZipsPane.h"
#include "DesktopActions.h"
#include "DialogPlacement.h"
#include "GtkGlue.h"
#include "MessageBox.h"
#include "MySystemInfoDlg.h"
#include "ProgramIcon.h"
#include "ProgramProfile.h"
#include "TerminateSignal.h"
#include "WarnMessageBoxOnOff.h"
#include "WindowOperations.h"
#include "TextFormat.h"
#include "SearchZipsStrings.h"
#include "WxText.h"

namespace {

constexpr char kFrameSettings[] = "Settings";
// One text field and three lock-key fields. kLockLabels gives the labels of fields 1 to 3 in that
// order, so the count and the labels must change together.
constexpr int kStatusPanes = 4;
const char* const kLockLabels[] = {"CAP", "NUM", "SCRL"};
constexpr char kFramePlacementSection[] = "BrontalSearchZipsPlacement";
constexpr char kBarStatesSection[] = "BrontalSearchZipsBarStates";
// The View menu's four radio items. OnCommand and OnUpdateCommand treat every id in this closed
// range as a list style. For example, WindowCommandId(59408) is 59408 - 32768 = 26640, and
// ClassicCommandId(26640) gives back 59408 because 26640 is at least 0x4000.
constexpr int kFirstViewCommand = WindowCommandId(59408);
constexpr int kLastViewCommand = WindowCommandId(59411);

}  // namespace

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, kApplicationName, wxDefaultPosition, wxSize(600, 730)) {
  ShowWithoutWaitingForBorders(this);
  const CProgramProfile& profile = ProgramProfile();
  // When the profile has no value, the look and the pane default to on and the run counter
  // defaults to 0. A counter of 0 marks the first start; SaveState writes it as 1.
  xpLook_ = profile.GetInt(kFrameSettings, "bXPMode", 1) != 0;
  paneShown_ = profile.GetInt(kFrameSettings, "bHiDeSeaRchPane", 1) != 0;
  const bool firstRun = profile.GetInt(kFrameSettings, "RuntimesSearchFindZIPs", 0) == 0;
  SetIcons(ProgramIconBundle(ProgramPicture::kSearchZips));

  CreateMenus();
  CreateToolBarButtons();
  CreateStatusBar(kStatusPanes);
  {
    // The texts, then the lock-key indicators, each as wide as its label.
    int widths[kStatusPanes] = {-1};
    // Field 0 keeps -1, the wx value for taking whatever width is left over. Each lock field gets
    // its label's text width plus 12 DIPs of padding.
    for (int pane = 1; pane < kStatusPanes; ++pane)
      widths[pane] = GetStatusBar()->GetTextExtent(kLockLabels[pane - 1]).x + FromDIP(12);
    SetStatusWidths(kStatusPanes, widths);
    ShowLockKeys();
    // The lock state is shown once now, and again each time the GTK glue reports a change.
    gtk_glue::WatchLockKeys(this, [this] { ShowLockKeys(); });
  }

  splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxSP_LIVE_UPDATE | wxSP_3D);
  splitter_->SetMinimumPaneSize(100);
  results_ = new CBrontalSearchFormViewPanel(splitter_);
  // Through these callbacks the pane reports status text, asks for its own hiding and renames the
  // window, so it never needs the frame's type.
  pane_ = new CBrontalSearchZipsPane(
      splitter_, results_, [this](const std::string& text) { ShowStatusText(text); },
      [this] { ToggleOptionsView(); },
      [this](const std::string& name) { SetProjectTitle(name); });
  pane_->SetFlatButtons(xpLook_);
  // With the pane hidden, the splitter holds only the results; ToggleOptionsView splits it again
  // later.
  if (paneShown_) {
    splitter_->SplitVertically(pane_, results_, kPaneWidth);
  } else {
    pane_->Hide();
    splitter_->Initialize(results_);
  }

  SetMinSize(wxSize(600, 450));
  // Runs after the status bar and its widths exist, because FirstStartWidth measures the status
  // field.
  RestoreState(firstRun);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
}

void CMainFrame::CreateMenus() {
  auto* file = new wxMenu;
  file->Append(kNewSearch, "&New ZIP Search\tCtrl+N");
  file->Append(kOpenSearch, "&Open ZIP Search...\tCtrl+O");
  file->Append(kSaveSearch, "&Save ZIP Search\tCtrl+S");
  file->Append(kSaveSearchAs, "Save ZIP Search &As...");
  file->AppendSeparator();
  file->Append(kRecentFile, "Recent File");
  file->AppendSeparator();
  file->Append(kExit, "E&xit");
  auto* view = new wxMenu;
  view->AppendCheckItem(kToolBarView, "&Toolbar");
  view->AppendCheckItem(kStatusBarView, "&Status Bar");
  view->AppendSeparator();
  view->AppendCheckItem(kXpLook, "Office &XP Look");
  view->AppendCheckItem(kOptionsView, "Search ZIP Files Options View");
  view->AppendSeparator();
  view->AppendRadioItem(WindowCommandId(59408), "S&mall Icons");
  view->AppendRadioItem(WindowCommandId(59409), "Lar&ge Icons");
  view->AppendRadioItem(WindowCommandId(59410), "&List");
  view->AppendRadioItem(WindowCommandId(59411), "&Details");
  auto* action = new wxMenu;
  action->Append(kStartSearch, "&Start Search");
  action->Append(kStopSearch, "S&top Search");
  auto* help = new wxMenu;
  help->Append(kHelpTopics, "&Help Topics\tF1");
  help->Append(kSystemInfo, "Get &System Information");
  help->AppendSeparator();
  help->Append(kAbout, "&About Brontal Explorer SearchZips...");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(view, "&View");
  bar->Append(action, "&Action");
  bar->Append(help, "&Help");
  SetMenuBar(bar);
}

void CMainFrame::CreateToolBarButtons() {
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT, kToolBarView);
  const auto art = [](const wxArtID& id) { return wxArtProvider::GetBitmapBundle(id, wxART_TOOLBAR); };
  bar->AddTool(kNewSearch, "New", art(wxART_NEW), "New ZIP Search");
  bar->AddTool(kOpenSearch, "Open", art(wxART_FILE_OPEN), "Open ZIP Search");
  bar->AddTool(kSaveSearch, "Save", art(wxART_FILE_SAVE), "Save ZIP Search");
  bar->AddSeparator();
  // The check tool shares kOptionsView with the View menu item, so one update-handler check keeps
  // both in step with paneShown_.
  bar->AddCheckTool(kOptionsView, "Search", art(wxART_FIND), wxBitmapBundle(),
                    "Search ZIP Files Options View");
  bar->AddTool(kStartSearch, "Start", art(wxART_GO_FORWARD), "Start Search");
  bar->AddTool(kStopSearch, "Stop", art(wxART_CROSS_MARK), "Stop Search");
  bar->AddSeparator();
  bar->AddTool(kAbout, "About", art(wxART_INFORMATION), "About Brontal Explorer SearchZips");
  bar->Realize();
}

void CMainFrame::RestoreState(bool firstRun) {
  const CProgramProfile& profile = ProgramProfile();
  // A first start ignores any stored placement: the window is sized to fit the progress text and
  // centred. Later starts take this path only when no placement can be restored.
  if (firstRun || !RestoreDialogPlacement(this, kFramePlacementSection)) {
    SetSize(FirstStartWidth(), 730);
    CentreOnScreen();
  }
  // On a first start both bars keep the shown state they were created with.
  if (!firstRun) {
    GetToolBar()->Show(profile.GetInt(kBarStatesSection, "ToolBar", 1) != 0);
    GetStatusBar()->Show(profile.GetInt(kBarStatesSection, "StatusBar", 1) != 0);
    SendSizeEvent();
  }
}

// At least 600 pixels, and as wide as the status line needs to show a search
// under way in a folder some levels below home whole.
int CMainFrame::FirstStartWidth() {
  constexpr int kNarrowest = 600;
  // The window is laid out at the narrowest width first, so that field 0's rectangle reflects the
  // widths set in the constructor.
  SetSize(kNarrowest, 730);
  SendSizeEvent();
  wxStatusBar* bar = GetStatusBar();
  wxRect field;
  if (bar == nullptr || !bar->GetFieldRect(0, field)) return kNarrowest;
  const std::string usual = SearchProgressStatus("/home/someone/Documents/Archives/2026/backups", 12345);
  // Counts how many pixels field 0 lacks for a typical progress line plus padding. A 700-pixel
  // text in a 500-pixel field gives 700 + 12 - 500 = 212, so the start width is 812; a text that
  // already fits gives 600.
  const int missing = bar->GetTextExtent(ToWx(usual)).x + FromDIP(12) - field.width;
  return kNarrowest + std::max(0, missing);
}

void CMainFrame::SaveState() {
  const CProgramProfile& profile = ProgramProfile();
  SaveDialogPlacement(this, kFramePlacementSection);
  profile.WriteInt(kBarStatesSection, "ToolBar", GetToolBar()->IsShown() ? 1 : 0);
  profile.WriteInt(kBarStatesSection, "StatusBar", GetStatusBar()->IsShown() ? 1 : 0);
  profile.WriteInt(kFrameSettings, "bXPMode", xpLook_ ? 1 : 0);
  profile.WriteInt(kFrameSettings, "bHiDeSeaRchPane", paneShown_ ? 1 : 0);
  // Records that a run has ended, so the next start restores placement and bars instead of taking
  // the first-start size.
  profile.WriteInt(kFrameSettings, "RuntimesSearchFindZIPs", 1);
}

void CMainFrame::ShowStatusText(const std::string& text) {
  if (GetStatusBar() != nullptr) SetStatusText(ToWx(text), 0);
}

void CMainFrame::SetProjectTitle(const std::string& projectName) {
  SetTitle(ToWx(FormatTextOf("%s - %s", kApplicationName, projectName)));
}

bool CMainFrame::IsOptionsViewShown() const { return paneShown_; }

void CMainFrame::ToggleOptionsView() {
  if (paneShown_) {
    // Unsplit hides the pane, which is why the other branch shows it again before splitting.
    splitter_->Unsplit(pane_);
  } else {
    pane_->Show();
    splitter_->SplitVertically(pane_, results_, kPaneWidth);
  }
  paneShown_ = !paneShown_;
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  // The view radio ids are handled before the switch. The folded window id is turned back into the
  // classic number the results panel uses.
  if (id >= kFirstViewCommand && id <= kLastViewCommand) {
    results_->SetListView(ClassicCommandId(id));
    return;
  }
  switch (id) {
    case kNewSearch: pane_->OnClearForm(); break;
    case kOpenSearch: pane_->OpenProject(); break;
    case kSaveSearch: pane_->SaveProject(); break;
    // Both commands go to OnSearchNow. OnUpdateCommand enables Start only while no search runs and
    // Stop only while one does, so the call acts as whichever of the two is enabled.
    case kStartSearch:
    case kStopSearch: pane_->OnSearchNow(); break;
    case kExit: Close(); break;
    case kToolBarView:
      GetToolBar()->Show(!GetToolBar()->IsShown());
      SendSizeEvent();
      break;
    case kStatusBarView:
      GetStatusBar()->Show(!GetStatusBar()->IsShown());
      SendSizeEvent();
      break;
    case kXpLook:
      xpLook_ = !xpLook_;
      pane_->SetFlatButtons(xpLook_);
      Refresh();
      break;
    case kOptionsView: ToggleOptionsView(); break;
    case kHelpTopics:
      desktop_actions::ShowHelpTopic("explorer tools and_modules.html#explorer_searchzips_details");
      break;
    case kSystemInfo: CMySystemInfoDlg(this).DoModal(); break;
    case kAbout: CAboutBoxGenericModule("Brontal Explorer v2.5", "", this, 1).DoModal(); break;
    // Ids not handled here go on to other handlers.
    default: event.Skip(); break;
  }
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  if (id >= kFirstViewCommand && id <= kLastViewCommand) {
    event.Check(results_->GetListView() == ClassicCommandId(id));
    return;
  }
  switch (id) {
    case kStartSearch: event.Enable(!pane_->IsSearching()); break;
    case kStopSearch: event.Enable(pane_->IsSearching()); break;
    case kXpLook: event.Check(xpLook_); break;
    case kOptionsView: event.Check(paneShown_); break;
    case kToolBarView: event.Check(GetToolBar()->IsShown()); break;
    case kStatusBarView: event.Check(GetStatusBar()->IsShown()); break;
    // No handler of their own: shown, never active.
    case kSaveSearchAs:
    case kRecentFile: event.Enable(false); break;
    default: event.Skip(); break;
  }
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  // Every exit keeps the current search as a project, shown again at the next start.
  pane_->SaveForNextStart();
  // The question is asked only when a search is running, the close can be refused and no
  // termination signal asked for the exit. Cancelling vetoes the close, with the project already
  // saved.
  if (pane_->IsSearching() && event.CanVeto() && !TerminateRequested()) {
    CWarnMessageBoxOnOff question(137, 138, "StopAndeXit", this, "", true);
    if (question.DoModal() != IDOK) {
      event.Veto();
      return;
    }
  }
  // The search is stopped before the state is written and the window destroyed.
  pane_->StopSearch();
  SaveState();
  Destroy();
}

void CMainFrame::ShowLockKeys() {
  wxStatusBar* bar = GetStatusBar();
  if (bar == nullptr) return;
  const gtk_glue::LockKeys keys = gtk_glue::LockKeyState();
  // Indices 0 to 2 match kLockLabels, so field pane shows label pane - 1. An unlocked key clears
  // its field.
  const bool on[] = {keys.caps, keys.num, keys.scroll};
  for (int pane = 1; pane < kStatusPanes; ++pane)
    bar->SetStatusText(on[pane - 1] ? kLockLabels[pane - 1] : "", pane);
}
