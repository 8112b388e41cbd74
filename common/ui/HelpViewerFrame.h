// The help viewer every program shares: the help file's contents and index on
// the left, the page on the right, Back, Forward and Index above. One window per
// program, reused for every topic; web links open in the browser. It stays
// usable beside a modal dialog (placed beside it, closed by its own button,
// Escape, Ctrl+W or the window manager), so a dialog's Help can be read while
// it waits; its title is the shown page's; it closes with the main window.
#pragma once

#include <string>

#include <wx/frame.h>
#include <wx/gdicmn.h>

class wxHtmlWindow;
class wxListBox;
class wxNotebook;
class wxTreeCtrl;

class CHelpViewerFrame : public wxFrame {
 public:
  enum { kBackId = 1729, kForwardId = 1730, kIndexId = 1737 };

  // Shows "file::/topic" (or the file alone, at its start page); false when the
  // file cannot be read.
  static bool ShowAddress(const std::string& address);
  // The window while it exists.
  static CHelpViewerFrame* Current();

  // Where a viewer of `wanted` size goes beside `dialog` inside the display's
  // `area`: to its right, else its left, else the side with more room; never
  // off the display.
  static wxRect PlaceBeside(const wxRect& dialog, wxSize wanted, const wxRect& area);

  bool ShowTopic(const std::string& helpFile, const std::string& topic);
  wxHtmlWindow* page() const { return page_; }
  wxTreeCtrl* contents() const { return contents_; }
  wxListBox* index() const { return index_; }
  wxNotebook* tabs() const { return tabs_; }

 private:
  CHelpViewerFrame();
  ~CHelpViewerFrame() override;
  void FollowMainWindow();
  void MoveOnScreen();
  void LoadContents();

  std::string helpFile_;
  wxNotebook* tabs_ = nullptr;
  wxTreeCtrl* contents_ = nullptr;
  wxListBox* index_ = nullptr;
  wxHtmlWindow* page_ = nullptr;
  std::vector<std::string> indexTopics_;
};

// Makes ShowHelpTopic open compiled help in this viewer.
void InstallChmHelpViewer();
