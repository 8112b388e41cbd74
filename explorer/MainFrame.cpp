#include "MainFrame.h"

#include <algorithm>

#include "MainFrameCommands.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/tipdlg.h>
#include <wx/tipwin.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/wupdlock.h>

#include "Accelerators.h"
#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "ControlToolTips.h"
#include "DesktopActions.h"
#include "DialogPlacement.h"
#include "DynamicHelpPane.h"
#include "ExplorerSettings.h"
#include "FailedOpen.h"
#include "FileAssociations.h"
#include "FileFacts.h"
#include "ListViewHost.h"
#include "PathTexts.h"
#include "ProgramIcon.h"
#include "ProgramSettings.h"
#include "SettingsSheet.h"
#include "MessageBox.h"
#include "MyFormCaption.h"
#include "OperationTexts.h"
#include "ProfileStore.h"
#include "ScrollingTipInfoPane.h"
#include "StringTable.h"
#include "TerminateSignal.h"
#include "WarnMessageBoxOnOff.h"
#include "WindowOperations.h"
#include "WindowPlacement.h"
#include "WxText.h"
#include "XTNewZIPFileDialog.h"
#include "XTendedFileDlg.h"
#include "ZipAppendJournal.h"

namespace {

CMainFrame* g_mainFrame = nullptr;

const char kTitle[] = "Brontal Explorer 2.5";
const char kSettings[] = "Settings";
const char kPlacementValue[] = "WindowPlacement";
const char kRecentFiles[] = "Recent File List";


enum StatusField { FIELD_PANE0, FIELD_TEXT, FIELD_BUSY, FIELD_COMMENT, FIELD_PASSWORD, FIELD_COUNT };

wxBitmapBundle StatusIcon(const char* themeName, const wxArtID& fallback) {
  wxBitmapBundle icon = wxArtProvider::GetBitmapBundle(themeName, wxART_OTHER, wxSize(16, 16));
  return icon.IsOk() ? icon : wxArtProvider::GetBitmapBundle(fallback, wxART_OTHER, wxSize(16, 16));
}

int WxKey(int key) { return key >= kFunctionKeyBase ? WXK_F1 + key - kFunctionKeyBase - 1 : key; }

wxAcceleratorTable MakeAcceleratorTable() {
  std::vector<wxAcceleratorEntry> entries;
  for (const Accelerator& a : ExplorerAccelerators()) {
    int flags = 0;
    if (a.modifiers & ACC_CTRL) flags |= wxACCEL_CTRL;
    if (a.modifiers & ACC_SHIFT) flags |= wxACCEL_SHIFT;
    if (a.modifiers & ACC_ALT) flags |= wxACCEL_ALT;
    entries.emplace_back(flags, WxKey(a.key), WindowCommandId(a.command));
  }
  return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

}  // namespace

CMainFrame* GetMainFrame() { return g_mainFrame; }

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, kTitle, wxDefaultPosition, wxSize(900, 640)) {
  g_mainFrame = this;
  ShowWithoutWaitingForBorders(this);
  ReadFrameValues();
  SetIcons(ProgramIconBundle(ProgramPicture::kExplorer));
  SetMinSize(FromDIP(wxSize(500, 400)));
  aui_.SetManagedWindow(this);
  // An add undone, or named half-finished, when a ZIP is opened: the user sees
  // why entries are gone, not only a terminal. Shown once the open is done,
  // from whichever thread read the archive; the status bar alone would be
  // overwritten by the listing's own line.
  SetZipJournalNoteSink([this](const std::string& line) {
    CallAfter([this, line] { ShowMessageBox(this, line, LoadString(6012), MB_OK | MB_ICONINFORMATION); });
  });

  CreateMenus();
  CreateStatusBarPanes();
  CreateToolBars();

  captionView_ = new CMyFormCaption(this, CaptionBandHost());
  treeView_ = new CBrontalArchiveTreeView(this, FolderTreeHost());
  listView_ = new CBrontalExplorerListView(this, EntryListHost());
  treeView_->SetListView(listView_);
  listView_->SetTreeView(treeView_);

  aui_.AddPane(captionView_, wxAuiPaneInfo().Name("caption").Top().Layer(1).CaptionVisible(false)
                                 .Gripper(false).PaneBorder(false).Dockable(false).Floatable(false)
                                 .MinSize(captionView_->GetMinSize()).Resizable(false));
  aui_.AddPane(treeView_, wxAuiPaneInfo().Name("tree").Left().Layer(0).CaptionVisible(false)
                              .BestSize(FromDIP(wxSize(200, -1))).MinSize(FromDIP(wxSize(100, -1)))
                              .CloseButton(false).Floatable(false));
  aui_.AddPane(listView_, wxAuiPaneInfo().Name("list").CenterPane().PaneBorder(false));
  helpPane_ = new CDynamicHelpDockingViewDlg(this, [] {
    return path_text::GetFileBesideModule("BrontalExplorerHlp.CHM");
  });
  aui_.AddPane(helpPane_, wxAuiPaneInfo().Name("helpPane").Caption("Brontal Explorer Help Window").Right()
                              .Layer(1).BestSize(FromDIP(wxSize(300, -1))).Hide());
  tipsPane_ = new CScrollingTipInfoDockingView(this);
  aui_.AddPane(tipsPane_, wxAuiPaneInfo().Name("tipsPane").Caption("Hints and Tips").Bottom().Layer(1)
                              .BestSize(FromDIP(wxSize(-1, 96))).MinSize(FromDIP(wxSize(-1, 80))).Hide());

  // The recent archives, newest first as "File1".
  for (int i = static_cast<int>(recentFiles_.GetMaxFiles()); i >= 1; --i)
    if (const auto path = ExplorerProfile().ReadString(kRecentFiles, "File" + std::to_string(i));
        path && !path->empty() && file_facts::FileExists(*path)) {
      recentFiles_.AddFileToHistory(ToWx(*path));
      captionView_->AddRecentArchive(*path);
    }
  captionView_->ClearRecentSelection();  // nothing is open yet

  const auto perspective = ExplorerProfile().ReadString(kSettings, "BrontalExplorerBarStates");
  if (perspective) aui_.LoadPerspective(ToWx(*perspective), false);
  // A pane the last run left open is made now; the others when first shown.
  if (aui_.GetPane(helpPane_).IsShown()) helpPane_->Build();
  if (aui_.GetPane(tipsPane_).IsShown()) tipsPane_->Build();
  aui_.GetPane(treeView_).BestSize(treeColumnWidth_, -1);
  // The list's flat view has no folder tree beside it.
  if (listView_->IsFlatView() || !ExplorerProfile().ReadInt(kSettings, "bArcTrePnl", 1))
    aui_.GetPane(treeView_).Hide();
  aui_.Update();
  if (alwaysOnTop_) SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);

  SetAcceleratorTable(MakeAcceleratorTable());
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_ICONIZE, &CMainFrame::OnIconize, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter(&CMainFrame::PlaceStatusIcons);
  });
  ShowStatusText(LoadString(577));
  UpdateStatusIcons();
  startUpTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnStartUpTimer(); });
  infoTipTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (infoTip_ != nullptr) infoTip_->Close();
  });
  // Controls of the windows opened from now on show their string-table tips.
  InstallControlToolTips();
  CreateTrayIcon(0);
}

CMainFrame::~CMainFrame() {
  SetZipJournalNoteSink(nullptr);
  infoTipTimer_.Stop();
  startUpTimer_.Stop();
  if (infoTip_ != nullptr) infoTip_->SetTipWindowPtr(nullptr);
  aui_.UnInit();
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

CaptionHost CMainFrame::CaptionBandHost() {
  CaptionHost host;
  host.window = this;
  host.admitCommand = [this] { return AdmitCommand(); };
  host.openRecentArchive = [this](const std::string& path) {
    if (!OpenRecentArchive(path)) return false;
    // The user goes on with the entries, not with the box.
    if (listView_ != nullptr) listView_->SetFocus();
    return true;
  };
  host.openArchivePath = [this] { return OpenArchivePath(); };
  return host;
}

TreeViewHost CMainFrame::FolderTreeHost() {
  TreeViewHost host;
  host.admitCommand = [this] { return AdmitCommand(); };
  host.promptOpenArchive = [this] { return PromptOpenArchive(); };
  host.showArchiveInfoTip = [this](const wxRect& anchor) { ShowArchiveInfoTip(anchor); };
  host.closePane = [this] { HideTreePane(); };
  host.paneResized = [this](int width) { AlignStatusPanesToTree(width); };
  return host;
}

ListViewHost CMainFrame::EntryListHost() {
  ListViewHost host;
  host.window = this;
  host.admitCommand = [this] { return AdmitCommand(); };
  host.isBusy = [this] { return IsBusy(); };
  host.setBusy = [this](bool busy) { SetBusy(busy); };
  host.sayStatus = [this](unsigned id, const char* text, int number) { SetStatusText(id, text, number); };
  host.showStatus = [this](const std::string& text) { ShowStatusText(text); };
  host.showPaneText = [this](const std::string& text) { SetStatusBarPaneText(text); };
  host.showCommentIndicator = [this](bool present) { SetCommentIndicator(present); };
  host.showTreePane = [this](bool shown) { shown ? ShowTreePane() : HideTreePane(); };
  host.openArchive = [this](const std::string& path, const std::string& folder, bool* warningAccepted) {
    return OpenArchive(path, folder, warningAccepted);
  };
  host.promptOpenArchive = [this] { return PromptOpenArchive(); };
  host.usesSimpleAdd = [this] { return GetUseSimpleAdd(); };
  host.chooseSimpleAdd = [this](bool simple) { SetUseSimpleAdd(simple); };
  return host;
}

void CMainFrame::CreateStatusBarPanes() {
  wxStatusBar* bar = CreateStatusBar(FIELD_COUNT);
  const int icon = FromDIP(24);
  const int widths[FIELD_COUNT] = {FromDIP(200), -1, icon, icon, icon};
  bar->SetStatusWidths(FIELD_COUNT, widths);
  busyPane_ = new wxStaticBitmap(bar, wxID_ANY, wxBitmapBundle());
  commentPane_ = new wxStaticBitmap(bar, wxID_ANY, wxBitmapBundle());
  passwordPane_ = new wxStaticBitmap(bar, wxID_ANY,
                                     StatusIcon("dialog-password", wxART_INFORMATION));
  if (paneTips_.Create(this)) {
    paneTips_.AddTool(busyPane_, 450, 1);
    paneTips_.AddTool(commentPane_, 467, 1);
    paneTips_.AddTool(passwordPane_, 373, 1);
  }
  for (wxStaticBitmap* pane : {busyPane_, commentPane_, passwordPane_})
    pane->Bind(wxEVT_ENTER_WINDOW, [this, pane](wxMouseEvent& event) {
      event.Skip();
      ShowStatusIconBalloon(pane);
    });
  // Without an archive the busy and comment panes offer to open one.
  for (wxStaticBitmap* pane : {busyPane_, commentPane_})
    pane->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
      if (!listView_->HasArchivePath()) PromptOpenArchive();
    });
  passwordPane_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
    if (AdmitCommand()) ShowSettings(kCompressionSettingsPage);
  });
  // With an archive the comment pane opens its comment page.
  commentPane_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    if (listView_->HasArchivePath() && AdmitCommand()) listView_->ShowArchiveInformation(1);
  });
}

void CMainFrame::PlaceStatusIcons() {
  wxStatusBar* bar = GetStatusBar();
  if (bar == nullptr) return;
  wxStaticBitmap* panes[] = {busyPane_, commentPane_, passwordPane_};
  for (int i = 0; i < 3; ++i) {
    wxRect rect;
    if (!bar->GetFieldRect(FIELD_BUSY + i, rect)) continue;
    const wxSize size = panes[i]->GetBestSize();
    panes[i]->SetSize(rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2,
                      size.x, size.y);
  }
  if (treeView_ != nullptr && IsTreePaneShown()) AlignStatusPanesToTree(treeView_->GetSize().x);
}

void CMainFrame::AlignStatusPanesToTree(int treeWidth) {
  wxStatusBar* bar = GetStatusBar();
  // A tree column hidden to (almost) nothing leaves the panes as they are.
  if (bar == nullptr || treeWidth < 5) return;
  const int icon = FromDIP(24);
  const int widths[FIELD_COUNT] = {treeWidth, -1, icon, icon, icon};
  bar->SetStatusWidths(FIELD_COUNT, widths);
}

void CMainFrame::UpdateStatusIcons() {
  const bool busy = IsBusy();
  busyPane_->SetBitmap(busy ? StatusIcon("process-working", wxART_WARNING)
                            : StatusIcon("emblem-default", wxART_TICK_MARK));
  commentPane_->SetBitmap(commentPresent_ ? StatusIcon("accessories-text-editor", wxART_TIP)
                                          : StatusIcon("text-x-generic", wxART_NORMAL_FILE));
  PlaceStatusIcons();
  GetStatusBar()->Update();
}

void CMainFrame::ShowStatusIconBalloon(wxWindow* pane) {
  // One balloon per pane at a time: resting on the pane does not stack them.
  if (statusBalloon_ && statusBalloonPane_ == pane) return;
  const bool open = listView_ != nullptr && listView_->HasArchivePath();
  const bool password = !explorer_settings::Record().GetSessionPassword().empty();
  std::string title, text;
  if (IsBusy()) {
    title = LoadString(448);
    text = LoadString(447);
  } else if (pane == busyPane_) {
    title = open ? LoadString(621) : LoadString(622);
    text = open ? LoadString(623) : "Click to open a ZIP file";
  } else if (pane == commentPane_) {
    const bool comment = open && listView_->ArchiveHasComment();
    title = !open ? "No ZIP file loaded..." : comment ? "ZIP Commentary Present..." : "No ZIP Comment!";
    text = !open ? "ZIP comment not present!"
           : comment ? "Click to open Comment Info pane to change or erase it!"
                     : "Click to open Settings Pane to add a comment to Zip!";
  } else if (!open) {
    title = password ? "Session Password Set!" : "No Session Password Set!";
    text = password ? "Click to open Settings Pane to Change it!"
                    : "Click to open Settings Pane to Add a Session Password!";
  } else {
    const bool encrypted = listView_->ArchiveHasEncryptedFiles();
    title = encrypted ? (password ? "ZIP File Contains Encrypted Files. Session password set!"
                                  : "ZIP Contains Encrypted Files. No session password set!")
                      : (password ? "No Encrypted files in ZIP. Session password set!"
                                  : "No Encrypted files in ZIP. No Session password set!");
    text = encrypted ? (password ? "Click to open the Settings Dialog to change it!"
                                 : "Click to open Settings Pane to add a Session Password!")
                     : (password ? "Click to Change or Remove the session Password!"
                                 : "Click to Add a Session Password!");
  }
  const wxRect rect = pane->GetScreenRect();
  const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
  statusBalloon_ = CBalloonHelp::Launch(title, text, centre, CBalloonHelp::kInformationIcon,
                                        CloseOnAnyMouseAction, nullptr, "", 10000);
  statusBalloonPane_ = pane;
}

void CMainFrame::SetBusy(bool busy) {
  if (busy) {
    gate_.Begin();
  } else if (gate_.End()) {
    // A close waited for this operation.
    CallAfter([this] { Close(); });
  }
  UpdateStatusIcons();
}

bool CMainFrame::AskStopCurrentOperation() {
  // Told to end (logout, kill): the answer is Yes without asking.
  const bool yes = TerminateRequested() || ShowMessageBox(this, LoadString(136), LoadString(6012),
                                                          MB_YESNO | MB_ICONWARNING) == IDYES;
  if (yes && listView_ != nullptr) listView_->RequestStop();
  return yes;
}

bool CMainFrame::AdmitCommand() {
  return gate_.AdmitCommand([this] { return AskStopCurrentOperation(); });
}

void CMainFrame::SetStatusText(unsigned id, const char* text, int number) {
  if (text != nullptr) ShowStatusText(FormatString(id, text));
  else if (number != -1) ShowStatusText(FormatString(id, number));
  else ShowStatusText(LoadString(id));
}

void CMainFrame::ShowStatusText(const std::string& text) {
  wxFrame::SetStatusText(text.empty() ? wxString(" ") : ToWx(text), FIELD_TEXT);
}

void CMainFrame::SetStatusBarPaneText(const std::string& text) {
  wxFrame::SetStatusText(ToWx(text), FIELD_PANE0);
}

void CMainFrame::SetCommentIndicator(bool present) {
  commentPresent_ = present;
  UpdateStatusIcons();
}

int CMainFrame::OpenArchive(const std::string& rawPath, const std::string& folder,
                            bool* warningAccepted) {
  archiveLoaded_ = false;
  if (warningAccepted != nullptr) *warningAccepted = false;
  const std::string path = path_text::StripQuotes(rawPath);
  if (listView_ == nullptr || path.empty()) return 1;
  // Never a second operation inside a running one (events run while it reports progress).
  if (IsBusy()) {
    AdmitCommand();
    return 1;
  }
  // A password typed for one archive is never offered to another; it stays
  // with the archive shown when this one does not open.
  const std::string shownPassword = explorer_settings::Record().GetSessionPassword();
  if (path != listView_->GetArchivePath()) explorer_settings::Record().SetSessionPassword("");
  const int rc = listView_->OpenArchive(path, folder);
  if (rc == 0) {
    ShowOpenedArchive(path, folder);
    if (const int damage = listView_->listing().damage(); damage != 0) {
      // The readable entries are shown; the user must still know the file is damaged.
      const std::string text =
          FormatString(671, OperationResultText(damage, listView_->GetArchiveType()));
      ShowStatusText(text);
      CWarnMessageBoxOnOff notice(LoadString(6012), text + "\n" + path, "ArchiveDamaged", this, false);
      notice.ShowOkOnly();
      notice.DoModal();
    }
    return 0;
  }
  // Only archives that opened are offered again.
  ForgetRecentArchive(path);
  // The archive open before stays in view, as it was, while the user is told.
  const bool stillShown = listView_->HasArchivePath();
  archiveLoaded_ = stillShown;
  if (stillShown) explorer_settings::Record().SetSessionPassword(shownPassword);
  else captionView_->ClearRecentSelection();
  bool accepted = false;
  // A listing the user stopped says nothing about the file.
  const bool stopped = listView_->WasStopRequested();
  const FailedOpenTexts texts = DescribeFailedOpen(path, rc);
  ShowStatusText(stopped ? LoadString(141) : stillShown ? texts.heading : LoadString(568));
  if (!stopped) {
    CWarnMessageBoxOnOff warning(texts.heading, texts.message, "ZIPFileCouldNotLoad", this, false);
    // Nothing to decide about a file that is not offered for adding.
    if (!texts.asksToAdd) warning.ShowOkOnly();
    accepted = warning.DoModal() == IDOK && texts.asksToAdd;
  }
  if (warningAccepted != nullptr) *warningAccepted = accepted;
  // Yes: the file goes into a new ZIP beside it, through the add dialog.
  if (accepted) listView_->AddFileToNewZip(path);
  return rc == 0 ? 1 : rc;
}

void CMainFrame::ForgetRecentArchive(const std::string& path) {
  for (size_t i = recentFiles_.GetCount(); i-- > 0;)
    if (FromWx(recentFiles_.GetHistoryFile(i)) == path) recentFiles_.RemoveFileFromHistory(i);
  captionView_->RemoveRecentArchive(path);
}

std::string CMainFrame::OpenArchivePath() const { return listView_->GetArchivePath(); }

bool CMainFrame::OpenRecentArchive(const std::string& path) {
  if (!file_facts::FileExists(path)) {
    // A file that has gone is said and leaves both lists.
    ForgetRecentArchive(path);
    const std::string text = FormatString(8149, path);
    ShowStatusText(text);
    ShowMessageBox(this, text, LoadString(6012), MB_OK | MB_ICONWARNING);
    return false;
  }
  return OpenArchive(path, "") == 0;
}

void CMainFrame::ShowOpenedArchive(const std::string& path, const std::string& folder) {
  // Each of these would repaint the window at once (the status bar updates
  // itself synchronously); the window is painted once, when all are in place.
  wxWindowUpdateLocker frozen(this);
  if (!folder.empty()) listView_->ShowFolderAndSyncTree(folder, true);
  SetTitle(ToWx(path_text::GetFileNamePart(path)) + " - " + kTitle);
  captionView_->AddRecentArchive(path);
  recentFiles_.AddFileToHistory(ToWx(path));
  SetCommentIndicator(listView_->ArchiveHasComment());
  archiveLoaded_ = true;
  // The keys go to the entries just opened.
  listView_->SetFocus();
}

void CMainFrame::PromptNewArchive() {
  CXTNewZIPFileDialog dialog(this);
  if (!dialog.DoModal()) return;
  const NewArchiveChoice& choice = dialog.GetChoice();
  if (!dialog.GetContinueFlag() && CreateEmptyArchive(choice.path, choice.type)) {
    OpenArchive(choice.path, "");
    return;
  }
  // The archive comes into being with its first files; the add opens it then.
  // A file of that name (the user agreed to replace it) is replaced only once
  // the new archive is complete, so a cancel leaves it as it was.
  listView_->AddFiles(choice.path, choice.type, choice.exists);
}

bool CMainFrame::PromptOpenArchive() {
  if (!AdmitCommand()) return false;
  SetStatusText(196, nullptr, -1);
  CProgramSettings& settings = explorer_settings::Record();
  int useLastUsed = 0;
  std::string folder;
  settings.GetDefaultFolder(0, &useLastUsed, &folder);
  SetStatusText(useLastUsed ? 355 : 356, folder.c_str(), -1);
  if (!useLastUsed) folder = settings.GetLastOpenZipFolder();
  const std::string filter = OpenArchiveFilterText();
  CXTendedFileDlg dialog(true, "zip", "", CXTendedFileDlg::kExplorer | CXTendedFileDlg::kEnableSizing |
                         CXTendedFileDlg::kOverwritePrompt, filter, this);
  dialog.SetApplication(this, &recentFiles_);
  dialog.SetStartFolder(folder);
  dialog.SetFilterIndex(1);
  std::string path;
  const unsigned flags = CXTendedFileDlg::kExplorer | CXTendedFileDlg::kFileMustExist |
                         CXTendedFileDlg::kHideReadOnly;
  // What the status line said while the dialog was being prepared is done with.
  // The archive enters the recent lists once it has opened.
  const bool chosen = dialog.PromptFileName(this, path, filter, flags, 582, false);
  ShowStatusText(archiveLoaded_ ? std::string() : LoadString(577));
  if (!chosen || path.empty()) return false;
  settings.SetSelectedArchivePath(path);
  return OpenArchive(path, "") == 0;
}

void CMainFrame::CloseArchive() {
  if (IsBusy()) return;
  archiveLoaded_ = false;
  listView_->ClearList();
  SetTitle(kTitle);
  SetStatusBarPaneText("");
  SetCommentIndicator(false);
  ShowStatusText(LoadString(568));
}

bool CMainFrame::IsTreePaneShown() const {
  return const_cast<wxAuiManager&>(aui_).GetPane(treeView_).IsShown();
}

bool CMainFrame::IsBarShown(const char* paneName) const {
  return const_cast<wxAuiManager&>(aui_).GetPane(paneName).IsShown();
}

void CMainFrame::ToggleBar(const char* name) {
  wxAuiPaneInfo& pane = aui_.GetPane(name);
  pane.Show(!pane.IsShown());
  aui_.Update();
}

void CMainFrame::ShowSettings(int page) {
  CProgramSettings& settings = explorer_settings::Record();
  SettingsSheetResult result = RunSettingsSheet(this, page, settings, listView_);
  if (!result.accepted) return;
  if (!settings.Save()) result.failures.push_back("the options or the log-in start entry could not all be written");
  ApplyTrayOptions();
  // The file managers' actions are static files: written again from the saved options.
  if (result.contextMenuChanged)
    for (std::string& failure : RegisterContextMenuActions()) result.failures.push_back(std::move(failure));
  ReportSettingsFailures(this, result.failures);
}

void CMainFrame::ShowTreePane() {
  wxAuiPaneInfo& pane = aui_.GetPane(treeView_);
  if (pane.IsShown()) return;
  // A stored width of 0 would leave the tree invisible.
  pane.BestSize(FromDIP(treeColumnWidth_ > 0 ? treeColumnWidth_ : 100), -1).Show();
  aui_.Update();
}

void CMainFrame::HideTreePane() {
  wxAuiPaneInfo& pane = aui_.GetPane(treeView_);
  if (!pane.IsShown()) return;
  treeColumnWidth_ = ToDIP(treeView_->GetSize().x);
  pane.Hide();
  aui_.Update();
}

void CMainFrame::EnterBasicListMode() {
  HideTreePane();
  leftPaneShown_ = 0;
  listView_->SetFolderView(false);
  SetStatusText(431, nullptr, -1);
}

void CMainFrame::EnterExplorerMode() {
  leftPaneShown_ = 0;
  ShowTreePane();
  toolbarRowShown_ = 1;
  listView_->SetFolderView(true);
  SetStatusText(432, nullptr, -1);
}

void CMainFrame::SetAlwaysOnTop(bool onTop) {
  alwaysOnTop_ = onTop;
  SetWindowStyleFlag(onTop ? GetWindowStyleFlag() | wxSTAY_ON_TOP : GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
}

void CMainFrame::ReadFrameValues() {
  const ProfileStore& profile = ExplorerProfile();
  auto read = [&](const char* name, int fallback) { return static_cast<int>(profile.ReadInt(kSettings, name, fallback)); };
  xpMode_ = read("bXPMode", 0);
  treeWidthStored_ = profile.ReadInt(kSettings, "ARCSpltCxId").has_value();
  treeColumnWidth_ = read("ARCSpltCxId", 100);
  useSimpleAdd_ = read("useSimpleAdd", 1) != 0;
  viewStyle_ = read("ViewStyle", 59411);
  leftPaneShown_ = read("bQUCKLftPnl", 0);
  toolbarRowShown_ = read("bZipFormToolbar", 1);
  alwaysOnTop_ = read("bWindowAlwaysOnTop", 0) != 0;
  lookMode_ = read("AppStartUpMode", 0);
}

void CMainFrame::WriteFrameValues() {
  ProfileStore& profile = ExplorerProfile();
  if (IsTreePaneShown()) treeColumnWidth_ = ToDIP(treeView_->GetSize().x);
  profile.WriteInt(kSettings, "bXPMode", xpMode_);
  if (treeColumnWidth_ != 0) profile.WriteInt(kSettings, "ARCSpltCxId", treeColumnWidth_);
  profile.WriteInt(kSettings, "bQUCKLftPnl", leftPaneShown_);
  profile.WriteInt(kSettings, "bZipFormToolbar", toolbarRowShown_);
  profile.WriteInt(kSettings, "bArcTrePnl", IsTreePaneShown() ? 1 : 0);
  profile.WriteInt(kSettings, "ViewStyle", viewStyle_);
  profile.WriteInt(kSettings, "AppStartUpMode", lookMode_);
  profile.WriteInt(kSettings, "bWindowAlwaysOnTop", alwaysOnTop_ ? 1 : 0);
  profile.WriteInt(kSettings, "useSimpleAdd", useSimpleAdd_ ? 1 : 0);
}

void CMainFrame::ResetSettingsToDefaults() {
  if (CWarnMessageBoxOnOff(449, 223, "ReSetOptions", this, {}, true).DoModal() != IDOK) return;
  explorer_settings::Record().ResetToDefaults();
  // What the window shows now is not written back at close.
  settingsReset_ = true;
  SetStatusText(572, nullptr, -1);
}

int CMainFrame::CheckFileAssociations() { return OwnFileTypesTakenByOthers() ? 1 : 0; }

int CMainFrame::RegisterFileAssociations() {
  if (const int error = shell::RegisterFileTypes(OwnFileTypeClaim())) {
    ShowMessageBox(this, FormatString(8130, std::strerror(error)), LoadString(6012), MB_OK | MB_ICONERROR);
    return 0;
  }
  SetStatusText(8154, nullptr, -1);
  return 1;
}

void CMainFrame::StartStartUpTimers() { startUpTimer_.StartOnce(70); }

void CMainFrame::OnStartUpTimer() {
  // An archive opening from the command line pumps events; a modal question
  // shown from inside it would hold the listing until answered. A box already
  // open (an archive that failed to open) is answered first.
  if (IsBusy() || modalCount_.open() > 0) {
    startUpTimer_.StartOnce(70);
    return;
  }
  if (ExplorerProfile().ReadInt("Tip", "StartUp", 1) != 0) ShowTipOfTheDay();
  if (!CheckFileAssociations()) return;
  // A No holds until the associations change again.
  const std::string owners = OwnFileTypeOwners();
  if (ExplorerProfile().ReadString("Settings", "DeclinedFileTypeOwners") == owners) return;
  if (CWarnMessageBoxOnOff(452, 453, "ChangeFileRegistryKeysAssociation", this, {}, true).DoModal() == IDOK)
    RegisterFileAssociations();
  else
    ExplorerProfile().WriteString("Settings", "DeclinedFileTypeOwners", owners);
}

bool CMainFrame::IsPaneShown(wxWindow* pane) const {
  return const_cast<wxAuiManager&>(aui_).GetPane(pane).IsShown();
}

void CMainFrame::TogglePane(wxWindow* pane) {
  wxAuiPaneInfo& info = aui_.GetPane(pane);
  info.Show(!info.IsShown());
  aui_.Update();
}

namespace {

// The tip of the day's dialog walks the tips the pane shows, but for the
// pane's welcome, which speaks of the pane and its links.
class PaneTipProvider : public wxTipProvider {
 public:
  explicit PaneTipProvider(size_t first) : wxTipProvider(first) {}
  wxString GetTip() override {
    const std::vector<std::string>& tips = CScrollingTipInfoDockingView::Tips();
    const size_t firstTip = tips.size() > 1 ? 1 : 0;
    size_t at = m_currentTip % tips.size();
    if (at < firstTip) at = firstTip;
    m_currentTip = (at + 1) % tips.size();
    return ToWx(tips[at]);
  }
};

// The toolkit's tip dialog names no default button: Return closes it, as in every other dialog.
class TipDialogDefault : public wxEventFilter {
 public:
  TipDialogDefault() { wxEvtHandler::AddFilter(this); }
  ~TipDialogDefault() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_INIT_DIALOG)
      if (auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject()); dialog != nullptr && dialog->GetDefaultItem() == nullptr)
        if (auto* close = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CLOSE))) close->SetDefault();
    return Event_Skip;
  }
};

}  // namespace

void CMainFrame::ShowTipOfTheDay() {
  // A tips file of the user's own when none was installed beside the program.
  const std::string path = CScrollingTipInfoDockingView::TipsFilePath();
  if (!file_facts::FileExists(path)) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path);
    out << "Help > Help Topics opens the manual; the Help button of a dialog opens its own page.\n"
           "The arrow beside the toolbar's UnZIP button extracts at once into a folder named after the "
           "archive, beside it or on the desktop.\n";
    out.close();
    if (!out) desktop_actions::MessageBoxFormatText(this, path, 6012, 8131, MB_OK | MB_ICONERROR);
    else tipsPane_->LoadTips();
  }
  ProfileStore& profile = ExplorerProfile();
  PaneTipProvider tips(static_cast<size_t>(profile.ReadInt("Tip", "Index", 0)));
  TipDialogDefault closeByReturn;
  const bool showAtStartUp = wxShowTip(this, &tips, profile.ReadInt("Tip", "StartUp", 1) != 0);
  profile.WriteInt("Tip", "StartUp", showAtStartUp ? 1 : 0);
  profile.WriteInt("Tip", "Index", static_cast<int64_t>(tips.GetCurrentTip()));
}

bool CMainFrame::LaunchCompanionProgram(const char* program, const char* parameters,
                                        const std::string& archivePath, unsigned successId, unsigned failureId) {
  const std::string path = path_text::GetFileBesideModule(program);
  bool started = false;
  if (!file_facts::FileExists(path))
    ShowMessageBox(this, "The specified file was not found.", "", MB_OK | MB_ICONERROR);
  else
    started = desktop_actions::OpenWithParameters(path, parameters, archivePath);
  SetStatusText(started ? successId : failureId, nullptr, -1);
  return started;
}

void CMainFrame::ShowHelpPage(const char* topic) { desktop_actions::ShowHelpTopic(topic); }

void CMainFrame::ShowArchiveInfoTip(const wxRect&) {
  std::string title, text;
  listView_->GetArchiveSummary(&title, &text);
  if (infoTip_ != nullptr) infoTip_->Close();
  // A tip window takes the theme's tooltip colours, whatever the desktop's look.
  infoTip_ = new wxTipWindow(treeView_, ToWx(title + "\n\n" + text), FromDIP(420), &infoTip_);
  infoTipTimer_.StartOnce(5000);
}

void CMainFrame::RestoreWindowPlacement() {
  ProfileStore& profile = ExplorerProfile();
  const auto record = profile.ReadBinary(kSettings, kPlacementValue);
  const auto placement = record ? WindowPlacement::Decode(*record) : std::nullopt;
  if (!explorer_settings::Record().HasRunBefore() || !placement) {
    // Two thirds of the screen shows every column and the tree's names whole.
    const wxRect area = wxDisplay(this).GetClientArea();
    const wxSize size(area.width * 2 / 3, area.height * 2 / 3);
    const wxPoint corner = area.GetPosition() + (area.GetSize() - size) / 2;
    WindowPlacement centred;
    centred.normal = {corner.x, corner.y, corner.x + size.x, corner.y + size.y};
    ApplyWindowPlacement(this, centred);
  } else {
    ApplyWindowPlacement(this, *placement);
  }
  FitTreeToWindow();
  Show();
}

void CMainFrame::FitTreeToWindow() {
  wxAuiPaneInfo& pane = aui_.GetPane(treeView_);
  if (treeWidthStored_ || !pane.IsOk()) return;
  treeColumnWidth_ = std::clamp(ToDIP(GetClientSize().x) * 3 / 10, 150, 360);
  pane.BestSize(FromDIP(treeColumnWidth_), -1);
  if (!pane.IsShown()) return;
  // A dock keeps the width it was laid out with: made anew, it takes the pane's.
  pane.Hide();
  aui_.Update();
  pane.Show();
  aui_.Update();
}

void CMainFrame::SaveWindowState() {
  ProfileStore& profile = ExplorerProfile();
  // After a reset the layout starts over at the next start.
  if (!settingsReset_) {
    profile.WriteString(kSettings, "BrontalExplorerBarStates", FromWx(aui_.SavePerspective()));
    WriteFrameValues();
  }
  const auto bytes = WindowPlacementOf(this).Encode();
  profile.WriteBinary(kSettings, kPlacementValue, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // Places the list no longer fills are emptied, so no entry that left it comes back.
  for (size_t i = 0; i < static_cast<size_t>(recentFiles_.GetMaxFiles()); ++i)
    profile.WriteString(kRecentFiles, "File" + std::to_string(i + 1),
                        i < recentFiles_.GetCount() ? FromWx(recentFiles_.GetHistoryFile(i)) : std::string());
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  // Closing while an operation runs waits for it to end (when the user stops it).
  if (!gate_.AdmitClose([this] { return AskStopCurrentOperation(); }) && event.CanVeto()) {
    event.Veto();
    return;
  }
  // With a tray icon the user's close hides the window there; Quit ends the program.
  if (event.CanVeto() && !quitting_ && !TerminateRequested() && HidesInTray()) {
    event.Veto();
    if (hiddenInTray_) return;
    SaveWindowState();
    ToggleTray();
    ShowTrayBalloon(156, 424);
    return;
  }
  // A viewed copy the user edited is not lost with the temporary folder; on a
  // signal nobody can answer, and the list keeps such copies at its end.
  if (!TerminateRequested()) listView_->SettleChangedViews();
  // The state was saved when the window went to the tray.
  if (!hiddenInTray_) SaveWindowState();
  listView_->SaveColumnState(!settingsReset_);
  if (trayIcon_ != nullptr) {
    trayIcon_->RemoveIcon();
    trayIcon_->Destroy();
    trayIcon_ = nullptr;
  }
  Destroy();
}
