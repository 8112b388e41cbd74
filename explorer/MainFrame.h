// The explorer's main window: the caption band, the archive folder tree beside
// the entry list, the toolbar, the menus and the status bar with its busy,
// comment and password panes. Archives are opened only through OpenArchive;
// one archive operation runs at a time (the gate decides what becomes of a
// command that arrives while one runs).
#pragma once

#include <string>

#include <wx/aui/aui.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "BalloonHelp.h"
#include "BalloonToolTip.h"
#include "HelpKey.h"
#include "OperationGate.h"

class CBrontalArchiveTreeView;
class CBrontalExplorerListView;
class CDynamicHelpDockingViewDlg;
class CMyFormCaption;
class CScrollingTipInfoDockingView;
class wxMenu;
class wxStaticBitmap;
class wxTaskBarIcon;
class wxTipWindow;

class CMainFrame : public wxFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;

  CBrontalExplorerListView* GetListView() const { return listView_; }
  CBrontalArchiveTreeView* GetTreeView() const { return treeView_; }
  CMyFormCaption* GetCaptionView() const { return captionView_; }

  // 0 when the archive was opened; non-zero otherwise (the user has been told why).
  // `warningAccepted` tells whether the user answered Yes to the could-not-load box.
  int OpenArchive(const std::string& path, const std::string& folder,
                  bool* warningAccepted = nullptr);
  // File > Open: the file dialog, then OpenArchive; true when an archive was opened.
  bool PromptOpenArchive();
  // File > New: names the archive, then adds files to it or shows it empty.
  void PromptNewArchive();
  void CloseArchive();
  // The archive file itself (the list view's open archive), from the File menu.
  enum ArchiveFileOperation { kMoveArchive = 256, kCopyArchive = 257, kMailArchive = 258,
                              kDeleteArchive = 259, kRenameArchive = 260 };
  // 1 without a list view, else 0; a failure has been shown to the user.
  int DoArchiveFileOperation(int operation);
  // Whether a command on the open archive may run now (asks to stop a running one).
  bool QueryStopBeforeAction();
  // The favourite archives, offering the open one when `offerOpenArchive`.
  void ShowFavorites(bool offerOpenArchive);
  wxFileHistory* GetRecentFiles() { return &recentFiles_; }
  // The start-up choice (asked unless a stored choice is to be applied at once,
  // or always with `forceShow`), then carried out: a new archive, the open prompt
  // or the favourites.
  void RunStartSelection(bool forceShow);
  bool IsArchiveLoaded() const { return archiveLoaded_; }

  bool IsBusy() const { return gate_.busy(); }
  void SetBusy(bool busy);
  // "A Current Operation is undergoing..."; true for Yes.
  bool AskStopCurrentOperation();
  // Whether a command may run now; while an operation runs the user is asked to
  // stop it and the command is dropped either way.
  bool AdmitCommand();

  // Status texts: string `id` formatted with `text`, else with `number` unless it is -1.
  void SetStatusText(unsigned id, const char* text, int number);
  using wxFrame::SetStatusText;
  void ShowStatusText(const std::string& text);
  // An archive of the recent lists: one that has gone is said and leaves them.
  bool OpenRecentArchive(const std::string& path);
  std::string OpenArchivePath() const;
  void ForgetRecentArchive(const std::string& path);
  void SetStatusBarPaneText(const std::string& text);
  void SetCommentIndicator(bool present);
  // Status pane 0 is as wide as the folder tree.
  void AlignStatusPanesToTree(int treeWidth);

  // The settings sheet on page `page` (-1: the page last left); OK saves the record.
  void ShowSettings(int page);

  // The folder tree keeps its width while hidden.
  void ShowTreePane();
  void HideTreePane();
  // The user interface modes: the flat list alone, or the folder tree beside it.
  void EnterBasicListMode();
  void EnterExplorerMode();
  bool IsAlwaysOnTop() const { return alwaysOnTop_; }
  void SetAlwaysOnTop(bool onTop);
  bool WasSettingsReset() const { return settingsReset_; }
  // 1 when another program opens any of the claimed archive types.
  int CheckFileAssociations();
  // Claims the archive types for the explorer; a failure is told to the user. 1 on success.
  int RegisterFileAssociations();
  // The tray icon, when the options want one and the desktop has a tray.
  void CreateTrayIcon(int force);
  bool IsTrayIconCreated() const { return trayIcon_ != nullptr; }
  void RemoveTrayIcon();
  // After the options changed: the icon made or taken away as they now say.
  void ApplyTrayOptions();
  bool IsHiddenInTray() const { return hiddenInTray_; }
  // 1728: to the tray and back.
  void ToggleTray();
  // A click on the tray icon: the window shown, restored and raised.
  void RestoreFromTray();
  // The tray icon's menu: Restore first while hidden, the File menu, ZIP and Options.
  wxMenu* CreateTrayMenu();
  void RunTrayCommand(int windowId);
  void ShowTrayBalloon(unsigned titleId, unsigned textId);
  CDynamicHelpDockingViewDlg* GetHelpPane() const { return helpPane_; }
  CScrollingTipInfoDockingView* GetTipsPane() const { return tipsPane_; }
  bool IsPaneShown(wxWindow* pane) const;
  void TogglePane(wxWindow* pane);
  // 627: the tips, one at a time, in a dialog.
  void ShowTipOfTheDay();
  // Starts a program of the suite that lies beside the explorer, with the
  // parameters and, when given, the archive's path as one argument of its own.
  bool LaunchCompanionProgram(const char* program, const char* parameters, const std::string& archivePath,
                              unsigned successId, unsigned failureId);
  // The one-shot start-up work: the associations check shortly after the window shows.
  void StartStartUpTimers();
  // A drop-down menu of a toolbar button (Add, UnZIP, the recent archives).
  wxMenu* CreateDropDownMenu(int button);
  bool IsTreePaneShown() const;
  bool IsToolBarShown() const { return IsBarShown("mainToolbar"); }
  bool IsBarShown(const char* paneName) const;
  // 1: adding uses the basic dialog; 0: the extended one (options, encryption).
  bool GetUseSimpleAdd() const { return useSimpleAdd_; }
  void SetUseSimpleAdd(bool simple) { useSimpleAdd_ = simple; }
  void ShowArchiveInfoTip(const wxRect& anchor);
  // Restores the saved placement (first run: 535 x 735, centred) and shows the frame.
  void RestoreWindowPlacement();
  // At a first start, the tree pane takes a share of the window's width.
  void FitTreeToWindow();

 private:
  // What the caption band, the folder tree and the entry list may ask of the frame.
  struct CaptionHost CaptionBandHost();
  struct TreeViewHost FolderTreeHost();
  struct ListViewHost EntryListHost();
  void CreateMenus();
  void CreateToolBars();
  // The window's parts after `path` opened: title, recent archives, comment icon.
  void ShowOpenedArchive(const std::string& path, const std::string& folder);
  void ReadFrameValues();
  void WriteFrameValues();
  void ResetSettingsToDefaults();
  void ShowHelpPage(const char* topic);
  void ToggleBar(const char* name);
  void OnStartUpTimer();
  void OnIconize(wxIconizeEvent& event);
  bool HidesInTray() const;
  void CreateStatusBarPanes();
  void PlaceStatusIcons();
  void UpdateStatusIcons();
  // The balloon that explains a status icon's state, shown on pointing at it.
  void ShowStatusIconBalloon(wxWindow* pane);
  void SaveWindowState();
  void OnClose(wxCloseEvent& event);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  // One row of the frame's command table (MainFrameCommandTable.cpp).
  struct FrameCommand;
  // The first row answering `id` (with an enable rule, when asked for one), or null.
  static const FrameCommand* FindCommand(int id, bool withEnableRule);

  wxAuiManager aui_;
  wxFileHistory recentFiles_{4};
  OperationGate gate_;
  CMyFormCaption* captionView_ = nullptr;
  CBrontalArchiveTreeView* treeView_ = nullptr;
  CBrontalExplorerListView* listView_ = nullptr;
  wxStaticBitmap* busyPane_ = nullptr;
  wxStaticBitmap* commentPane_ = nullptr;
  wxStaticBitmap* passwordPane_ = nullptr;
  CBalloonToolTip paneTips_;
  wxWeakRef<CBalloonHelp> statusBalloon_;
  wxWindow* statusBalloonPane_ = nullptr;
  bool archiveLoaded_ = false;
  bool commentPresent_ = false;
  bool settingsReset_ = false;
  bool useSimpleAdd_ = true;
  // Layout values kept in the profile; the ones without an effect here
  // (the look, the left column, the tree-view row) are carried over unchanged.
  bool alwaysOnTop_ = false;
  int treeColumnWidth_ = 100;
  // False until the user's own tree width is known: the first start gives the
  // tree a share of the window instead.
  bool treeWidthStored_ = false;
  int viewStyle_ = 59411;
  int leftPaneShown_ = 0;
  int toolbarRowShown_ = 1;
  int xpMode_ = 0;
  int lookMode_ = 0;
  wxTipWindow* infoTip_ = nullptr;  // the archive summary tip while it shows
  wxTimer infoTipTimer_;
  wxTimer startUpTimer_;  // 4100
  // How many modal windows are open (the desktop's own boxes too): the start's
  // questions wait until none is.
  class ModalCount : public wxModalDialogHook {
   public:
    ModalCount() { Register(); }
    ~ModalCount() override { Unregister(); }
    int open() const { return open_; }

   protected:
    int Enter(wxDialog*) override { return ++open_, wxID_NONE; }
    void Exit(wxDialog*) override { --open_; }

   private:
    int open_ = 0;
  } modalCount_;
  wxTaskBarIcon* trayIcon_ = nullptr;
  CDynamicHelpDockingViewDlg* helpPane_ = nullptr;
  CScrollingTipInfoDockingView* tipsPane_ = nullptr;
  bool hiddenInTray_ = false;
  bool quitting_ = false;  // Quit ends the program even with a tray icon
  CHelpKeyFilter helpKey_;
};

// The main frame while it exists, else null.
CMainFrame* GetMainFrame();
