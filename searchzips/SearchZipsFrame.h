// The search program's window: the search pane and the results side by side
// in a splitter, the menu, the toolbar and the status bar. It keeps its place,
// its bars and the pane's visibility in the program's profile.
#pragma once

#include <string>

#include <wx/frame.h>

class CBrontalSearchFormViewPanel;
class CBrontalSearchZipsPane;
class wxSplitterWindow;

// wx keeps window ids below 0x8000: the program's command numbers from 0x8000 on
// are folded below it, the way the explorer does.
constexpr int WindowCommandId(int command) { return command >= 0x8000 ? command - 0x8000 : command; }
constexpr int ClassicCommandId(int windowId) { return windowId >= 0x4000 ? windowId + 0x8000 : windowId; }

class CMainFrame : public wxFrame {
 public:
  enum CommandId {
    kNewSearch = 161,
    kSaveSearch = 162,
    kOpenSearch = 163,
    kSaveSearchAs = 164,
    kStartSearch = 155,
    kStopSearch = 156,
    kXpLook = WindowCommandId(32772),
    kOptionsView = WindowCommandId(32773),
    kSystemInfo = WindowCommandId(32822),
    kHelpTopics = WindowCommandId(32880),
    kRecentFile = WindowCommandId(57616),
    kAbout = WindowCommandId(57664),
    kExit = WindowCommandId(57665),
    kToolBarView = WindowCommandId(59392),
    kStatusBarView = WindowCommandId(59393),
  };
  static constexpr int kPaneWidth = 328;
  static constexpr char kApplicationName[] = "Brontal Explorer Search ZIPs";

  CMainFrame();

  CBrontalSearchZipsPane* pane() const { return pane_; }
  CBrontalSearchFormViewPanel* results() const { return results_; }
  wxSplitterWindow* splitter() const { return splitter_; }

  void ShowStatusText(const std::string& text);
  void SetProjectTitle(const std::string& projectName);
  void ToggleOptionsView();
  bool IsOptionsViewShown() const;
  bool IsXpLook() const { return xpLook_; }

 private:
  void CreateMenus();
  void CreateToolBarButtons();
  // CAP, NUM and SCRL beside the status text while those keys are locked.
  void ShowLockKeys();
  void RestoreState(bool firstRun);
  int FirstStartWidth();
  void SaveState();
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  void OnClose(wxCloseEvent& event);

  wxSplitterWindow* splitter_ = nullptr;
  CBrontalSearchZipsPane* pane_ = nullptr;
  CBrontalSearchFormViewPanel* results_ = nullptr;
  bool xpLook_ = true;
  bool paneShown_ = true;
};
