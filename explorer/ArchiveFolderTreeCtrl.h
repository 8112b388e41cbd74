// The folder tree of the open archive. Nodes are found by their whole folder
// path, so two folders of one name on different branches, or differing only in
// case, are never taken for each other.
#pragma once

#include <string>
#include <unordered_map>

#include <wx/treectrl.h>

class CBrontalArchiveTreeView;

class CArchiveFolderTreeCtrl : public wxTreeCtrl {
 public:
  CArchiveFolderTreeCtrl(wxWindow* parent, CBrontalArchiveTreeView* view);

  // Empties the tree and inserts the root node with `rootText`.
  wxTreeItemId Reset(const wxString& rootText);
  // Inserts a normalised folder path ("a\b\") and its missing parents; the node of its last folder.
  wxTreeItemId InsertFolderPath(const std::string& path);
  // The node of a folder path (either separator, with or without its trailing one); invalid when none.
  wxTreeItemId FindFolderPath(const std::string& path) const;
  std::string BuildItemPath(const wxTreeItemId& item) const;
  // Selects the node of `path` without listing it again; the root for an empty path.
  void SelectFolderPath(const std::string& path);

 private:
  void OnSelChanged(wxTreeEvent& event);
  void OnFolderItemSelected(const wxTreeItemId& item);

  CBrontalArchiveTreeView* view_;
  std::unordered_map<std::string, wxTreeItemId> nodes_;  // folder path -> node
  bool selectingFolder_ = false;
  bool keyNavigation_ = false;
};
