// The "Brontal Explorer Help Window" pane: the help's pages beside the archive
// with Back, Forward, Index, Contents and Search buttons. The index page is
// loaded once, when the pane first shows; afterwards the pane keeps the page the
// user left. Without the help file the pane says where it was looked for; web
// links open in the browser. The product has no web site, so the pane has no
// home-page or online-help button. Its controls are made when it is first shown
// (most starts never show it).
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

class wxHtmlWindow;

class CDynamicHelpDockingViewDlg : public wxPanel {
 public:
  enum {
    kBackId = 1729, kForwardId = 1730, kSearchId = 1736, kIndexId = 1737, kContentsId = 1738,
  };

  // `helpFilePath` names the compiled help file each time a page is chosen.
  CDynamicHelpDockingViewDlg(wxWindow* parent, std::function<std::string()> helpFilePath);

  // Makes the controls, once; showing the pane does it by itself.
  void Build();
  // Loads the index page once: when the pane is shown, or at once with `force`.
  void NavigateToIndex(bool force);
  void OnNavigateBack();
  void OnNavigateForward();
  void OnHelpIndex() { ShowPage("index.html"); }
  void OnHelpContents() { ShowPage("what_is.html"); }
  void OnSearch() { ShowPage("faq.html"); }
  wxHtmlWindow* page() {
    Build();
    return page_;
  }
  bool navigated() const { return navigated_; }

 private:
  void ShowPage(const char* topic);

  std::function<std::string()> helpFilePath_;
  wxHtmlWindow* page_ = nullptr;
  wxTimer startTimer_;  // 1109
  bool navigated_ = false;
};
