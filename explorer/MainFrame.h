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
#include <wx/timer.h>
#include <wx/weakref.h>

#include "BalloonHelp.h"
#include "BalloonToolTip.h"
#include "OperationGate.h"

class CBrontalArchiveTreeView;
class CBrontalExplorerListView;
class CMyFormCaption;
class wxMenu;
class wxStaticBitmap;
class wxTipWindow;

class CMainFrame : public wxFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;

  CBrontalExplorerListView* GetListView() const { return listView_; }
  CBrontalArchiveTreeView* GetTreeView() const { return treeView_; }
  CMyFormCaption* GetCaptionView() const { return captionView_; }

  // 0 when the archive was opened; non-zero otherwise (the user has been told why).
  int OpenArchive(const std::string& path, const std::string& folder);
  // File > Open: the file dialog, then OpenArchive; true when an archive was opened.
  bool PromptOpenArchive();
  // File > New: names the archive, then adds files to it or shows it empty.
  void PromptNewArchive();
  void CloseArchive();
  // The start-up choice (asked unless a stored choice is to be applied at once,
  // or always with `forceShow`), then carried out: a new archive or the open prompt.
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
  void SetStatusBarPaneText(const std::string& text);
  void SetCommentIndicator(bool present);
  // Status pane 0 is as wide as the folder tree.
  void AlignStatusPanesToTree(int treeWidth);

  // The settings sheet on page `page` (-1: the page last left); OK saves the record.
  void ShowSettings(int page);

  void ShowTreePane();
  void HideTreePane();
  bool IsTreePaneShown() const;
  bool IsToolBarShown() const;
  // 1: adding uses the basic dialog; 0: the extended one (options, encryption).
  bool GetUseSimpleAdd() const { return useSimpleAdd_; }
  void SetUseSimpleAdd(bool simple) { useSimpleAdd_ = simple; }
  void ShowArchiveInfoTip(const wxRect& anchor);
  // Restores the saved placement (first run: 535 x 735, centred) and shows the frame.
  void RestoreWindowPlacement();

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBarPanes();
  void PlaceStatusIcons();
  void UpdateStatusIcons();
  // The balloon that explains a status icon's state, shown on pointing at it.
  void ShowStatusIconBalloon(wxWindow* pane);
  void SaveWindowState();
  void OnClose(wxCloseEvent& event);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  void AppendAddDialogChoice(wxMenu* menu);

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
  wxTipWindow* infoTip_ = nullptr;  // the archive summary tip while it shows
  wxTimer infoTipTimer_;
};

// The main frame while it exists, else null.
CMainFrame* GetMainFrame();
