// The help viewer every program shares: the help file's contents and index on
// the left, the page on the right, Back, Forward and Index above. One window per
// program, reused for every topic; web links open in the browser. It stays
// usable beside a modal dialog, so a dialog's Help can be read while it waits,
// and closes with the program's main window.
#pragma once

#include <string>

#include <wx/frame.h>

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

  bool ShowTopic(const std::string& helpFile, const std::string& topic);
  wxHtmlWindow* page() const { return page_; }
  wxTreeCtrl* contents() const { return contents_; }
  wxListBox* index() const { return index_; }
  wxNotebook* tabs() const { return tabs_; }

 private:
  CHelpViewerFrame();
  ~CHelpViewerFrame() override;
  void FollowMainWindow();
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
