// The folder tree of the open archive. Nodes are found by their branch, so two
// folders of one name on different branches, or differing only in case, are
// never taken for each other. A node's subfolders get nodes when it is first
// expanded (or a folder below it is asked for): a path thousands of folders
// deep costs nothing until it is walked.
#pragma once

#include <string>
#include <vector>

#include <wx/treectrl.h>

#include "FolderTree.h"

class CBrontalArchiveTreeView;

class CArchiveFolderTreeCtrl : public wxTreeCtrl {
 public:
  CArchiveFolderTreeCtrl(wxWindow* parent, CBrontalArchiveTreeView* view);

  // Empties the tree and inserts the root node with `rootText`.
  wxTreeItemId Reset(const wxString& rootText);
  // Takes the archive's folders; the root shows its subfolders.
  void AddFolders(const FolderTree& folders);
  // Inserts a normalised folder path ("a\b\") and its missing parents; the node of its last folder.
  wxTreeItemId InsertFolderPath(const std::string& path);
  // The node of a folder path (either separator, with or without its trailing one),
  // with its subfolders' nodes; invalid when none.
  wxTreeItemId FindFolderPath(const std::string& path);
  std::string BuildItemPath(const wxTreeItemId& item) const;
  // Selects the node of `path` without listing it again; the root for an empty path.
  void SelectFolderPath(const std::string& path);

 private:
  void OnSelChanged(wxTreeEvent& event);
  void OnFolderItemSelected(const wxTreeItemId& item);
  // The node of a folder, made with its ancestors' when missing.
  wxTreeItemId MakeNode(FolderTree::Id folder);
  // Makes the nodes of a folder's subfolders that have none yet.
  void FillChildren(FolderTree::Id folder);
  wxTreeItemId AppendFolderNode(FolderTree::Id folder);

  CBrontalArchiveTreeView* view_;
  FolderTree folders_;
  std::vector<wxTreeItemId> nodes_;  // by folder; invalid until made
  std::vector<bool> filled_;         // by folder: its subfolders have nodes
  bool selectingFolder_ = false;
  bool keyNavigation_ = false;
};
