// The pane left of the entry list: a "ZIP Folders" caption with an information
// and a close button above the archive's folder tree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "BalloonToolTip.h"

class CArchiveFolderTreeCtrl;
class FolderTree;
class CBrontalExplorerListView;
class wxBitmapButton;

// What the folder tree pane needs of the window that holds it; the owner fills
// in every member.
struct TreeViewHost {
  std::function<bool()> admitCommand;
  std::function<bool()> promptOpenArchive;
  // The archive's summary under the pane's information button.
  std::function<void(const wxRect& anchor)> showArchiveInfoTip;
  std::function<void()> closePane;
  std::function<void(int width)> paneResized;
};

class CBrontalArchiveTreeView : public wxPanel {
 public:
  CBrontalArchiveTreeView(wxWindow* parent, TreeViewHost host);

  void SetListView(CBrontalExplorerListView* listView) { listView_ = listView; }
  CBrontalExplorerListView* GetListView() const { return listView_; }
  void SetArchivePath(const std::string& path) { archivePath_ = path; }
  const std::string& GetArchivePath() const { return archivePath_; }

  // Only the root: the archive's name, or "Click to Open a ZIP File..." without one.
  int ResetTree();
  // The folders of the archive, from the listing's folder tree.
  int AddFoldersFromEntries(const FolderTree& folders);
  // Shows `folder` in the list and names it in the status bar.
  void ShowFolder(const std::string& folder);
  void SelectFolderPath(const std::string& folder);
  void PromptOpenArchive();
  CArchiveFolderTreeCtrl* tree() const { return tree_; }

 private:
  TreeViewHost host_;
  CBrontalExplorerListView* listView_ = nullptr;
  CArchiveFolderTreeCtrl* tree_ = nullptr;
  wxBitmapButton* infoButton_ = nullptr;
  std::string archivePath_;
  CBalloonToolTip toolTip_;
};
