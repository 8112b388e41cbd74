// The "Hints and Tips" pane: a heading, a picture, one tip at a time scrolling
// slowly upwards, and links to pause, to go on, to the maker's products page
// and to the help. Its controls are made, and its tip starts scrolling, when it
// is first shown (most starts never show it).
#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>

class CTipScrollWnd;
class wxHyperlinkCtrl;

class CScrollingTipInfoDockingView : public wxPanel {
 public:
  enum { kScrollId = 1266, kNextTipId = 1268, kPauseId = 1270, kMoreId = 1291 };

  explicit CScrollingTipInfoDockingView(wxWindow* parent);

  // Makes the controls, once; showing the pane does it by itself.
  void Build();

  // Fills the process-wide list from the tips file (see TipsFilePath).
  void LoadTips();
  void OnNextTipMessage();
  void OnPause();
  void OnNextTip();
  CTipScrollWnd* scrollWindow() {
    Build();
    return scroll_;
  }

  // The tips the pane and the tip of the day show.
  static const std::vector<std::string>& Tips();
  // The tips file: the one shipped beside the program, else the user's copy.
  static std::string TipsFilePath();

 private:
  CTipScrollWnd* scroll_ = nullptr;
};
