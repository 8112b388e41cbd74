/*
 * Shows an archive's folders as a tree over a FolderTree model. Tree items are made only when
 * needed. nodes_ and filled_ are indexed by folder id alongside folders_: nodes_ holds each
 * folder's item, invalid until made, and filled_ marks folders whose subfolders have items.
 * Expanding a node or asking for a deeper folder fills just the branch walked. A selection change
 * sends the folder's model path to view_->ShowFolder; selectingFolder_ silences selections made in
 * code, and keyNavigation_ defers listing until an arrow key is released. Reset must run first,
 * since it makes the root item that every other step builds under.
 */
#include "ArchiveFolderTreeCtrl.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>

#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "FocusLook.h"
#include "WxText.h"

namespace {

// Ties a tree item to its folder id; items without it give no path and are not listed.
class FolderNodeData : public wxTreeItemData {
 public:
  explicit FolderNodeData(FolderTree::Id folder) : folder(folder) {}
  FolderTree::Id folder;
};

}  // namespace

CArchiveFolderTreeCtrl::CArchiveFolderTreeCtrl(wxWindow* parent, CBrontalArchiveTreeView* view)
    : wxTreeCtrl(parent, 300, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_NONE),
      view_(view) {
  UseFocusAwareSelection();
  // Bundles, so that a scaled display draws the theme's larger pictures.
  const wxSize size(16, 16);
  wxBitmapBundle archive = wxArtProvider::GetBitmapBundle("package-x-generic", wxART_LIST, size);
  // When the theme has no archive picture, the generic file picture is used instead.
  if (!archive.IsOk()) archive = wxArtProvider::GetBitmapBundle(wxART_NORMAL_FILE, wxART_LIST, size);
  // Image order matters: 0 is the archive for the root, 1 and 2 are the closed and open folder
  // used by AppendFolderNode.
  wxVector<wxBitmapBundle> images;
  images.push_back(archive);
  images.push_back(wxArtProvider::GetBitmapBundle(wxART_FOLDER, wxART_LIST, size));
  images.push_back(wxArtProvider::GetBitmapBundle(wxART_FOLDER_OPEN, wxART_LIST, size));
  SetImages(images);

  Bind(wxEVT_TREE_SEL_CHANGED, &CArchiveFolderTreeCtrl::OnSelChanged, this);
  Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& event) {
    // The children are made before the control expands, and Skip lets the expansion itself go
    // ahead.
    if (const auto* data = dynamic_cast<FolderNodeData*>(GetItemData(event.GetItem()))) FillChildren(data->folder);
    event.Skip();
  });
  Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
    // With no archive open, activating the root prompts for one instead of expanding it.
    if (event.GetItem() == GetRootItem() && view_->GetArchivePath().empty())
      view_->PromptOpenArchive();
    else
      event.Skip();
  });
  // A right click on a node offers the list's commands; beside the nodes nothing opens.
  Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& event) {
    if (!event.GetItem().IsOk() || view_->GetListView() == nullptr) return;
    view_->GetListView()->ShowItemContextMenu(this);
  });
  // Shift+F10 and the Menu key: the same menu at the current node.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool menuKey = ((key == WXK_MENU || key == WXK_WINDOWS_MENU) && event.GetModifiers() == wxMOD_NONE) ||
                         (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
    // The focused node is preferred, since keyboard focus can differ from the selection.
    const wxTreeItemId node = GetFocusedItem().IsOk() ? GetFocusedItem() : GetSelection();
    if (!menuKey || !node.IsOk() || view_->GetListView() == nullptr) {
      event.Skip();
      return;
    }
    wxRect rect;
    GetBoundingRect(node, rect, true);
    // The menu appears below the node's text, as a right click near it would place it.
    view_->GetListView()->ShowItemContextMenu(this, rect.GetBottomLeft());
  });
  // Holding an arrow key walks the nodes; the folder reached is listed once, on release.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // While the flag is set, OnSelChanged ignores each step; the key-up handler then lists only
    // the node reached, so holding Down across twenty nodes lists one folder.
    if (event.GetKeyCode() == WXK_UP || event.GetKeyCode() == WXK_DOWN) keyNavigation_ = true;
    event.Skip();
  });
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
    if (keyNavigation_) {
      keyNavigation_ = false;
      OnFolderItemSelected(GetSelection());
    }
    event.Skip();
  });
}

wxTreeItemId CArchiveFolderTreeCtrl::Reset(const wxString& rootText) {
  DeleteAllItems();
  // The model is emptied along with the items, and slot 0 of nodes_ and filled_ becomes the root's
  // entry.
  folders_ = FolderTree();
  const wxTreeItemId root = AddRoot(rootText, 0, 0, new FolderNodeData(FolderTree::kRoot));
  SetItemBold(root);
  nodes_.assign(1, root);
  filled_.assign(1, false);
  return root;
}

void CArchiveFolderTreeCtrl::AddFolders(const FolderTree& folders) {
  folders_ = folders;
  // Growing keeps the root's item from Reset; the new slots start invalid and unfilled, so only
  // the root's subfolders get items here.
  nodes_.resize(folders_.size());
  filled_.resize(folders_.size());
  FillChildren(FolderTree::kRoot);
}

wxTreeItemId CArchiveFolderTreeCtrl::AppendFolderNode(FolderTree::Id folder) {
  // The parent's item must already exist; every caller makes sure of that through FillChildren or
  // a filled_ check.
  const wxTreeItemId node = AppendItem(nodes_[folders_.parent(folder)], ToWx(folders_.name(folder)), 1, 2,
                                       new FolderNodeData(folder));
  // The expand button is shown only when the model has subfolders, so empty folders show none.
  SetItemHasChildren(node, !folders_.children(folder).empty());
  nodes_[folder] = node;
  return node;
}

void CArchiveFolderTreeCtrl::FillChildren(FolderTree::Id folder) {
  // An unknown id or an already filled folder returns at once, so no child is appended twice.
  if (folder >= filled_.size() || filled_[folder]) return;
  MakeNode(folder);
  for (const FolderTree::Id child : folders_.children(folder))
    if (!nodes_[child].IsOk()) AppendFolderNode(child);
  filled_[folder] = true;
}

wxTreeItemId CArchiveFolderTreeCtrl::MakeNode(FolderTree::Id folder) {
  // The missing ancestors, nearest first; made from the top down, each with its siblings.
  std::vector<FolderTree::Id> missing;
  // The walk stops at the first made item, at the latest the root's from Reset. Example: with only
  // the root made, asking for c in a/b/c collects c, b, a; filling root, a and b in turn makes a,
  // b and c.
  for (FolderTree::Id at = folder; !nodes_[at].IsOk(); at = folders_.parent(at)) missing.push_back(at);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) FillChildren(folders_.parent(*it));
  return nodes_[folder];
}

wxTreeItemId CArchiveFolderTreeCtrl::InsertFolderPath(const std::string& path) {
  FolderTree::Id folder = FolderTree::kRoot;
  size_t at = 0;
  // Splits on '/': for "a/b/c" only a and b are added, and an empty piece such as the one in
  // "a//b/" is skipped.
  while (at < path.size()) {
    const size_t end = path.find('/', at);
    // A last name without a separator is no folder.
    if (end == std::string::npos) break;
    if (end > at) {
      const size_t before = folders_.size();
      folder = folders_.Add(folder, std::string_view(path).substr(at, end - at));
      // Growth means Add made a new folder; an existing name under the same parent returns its id
      // without growth.
      if (folders_.size() != before) {
        nodes_.emplace_back();
        filled_.push_back(false);
        const FolderTree::Id parent = folders_.parent(folder);
        // A shown parent shows its new child at once; another makes it when it is expanded.
        if (filled_[parent]) AppendFolderNode(folder);
        else if (nodes_[parent].IsOk()) SetItemHasChildren(nodes_[parent]);
      }
    }
    at = end + 1;
  }
  // This makes the last folder's item and any missing ancestors; a path with no '/' gives the
  // root's item.
  return MakeNode(folder);
}

wxTreeItemId CArchiveFolderTreeCtrl::FindFolderPath(const std::string& path) {
  const std::optional<FolderTree::Id> folder = folders_.Find(path);
  // An unknown path gives an invalid item; a known one gets its item and its subfolders' items.
  if (!folder) return {};
  FillChildren(*folder);
  return nodes_[*folder];
}

std::string CArchiveFolderTreeCtrl::BuildItemPath(const wxTreeItemId& item) const {
  if (!item.IsOk()) return {};
  const auto* data = dynamic_cast<FolderNodeData*>(GetItemData(item));
  // Items without folder data, like the "No Folders in ZIP" entry, give an empty path.
  return data != nullptr ? folders_.Path(data->folder) : std::string();
}

void CArchiveFolderTreeCtrl::SelectFolderPath(const std::string& path) {
  // While the flag is set, the SEL_CHANGED event raised by SelectItem is ignored by OnSelChanged,
  // so the folder is not listed again.
  if (selectingFolder_) return;
  const wxTreeItemId node = FindFolderPath(path);
  if (!node.IsOk() || node == GetSelection()) return;
  selectingFolder_ = true;
  SelectItem(node);
  EnsureVisible(node);
  selectingFolder_ = false;
}

void CArchiveFolderTreeCtrl::OnSelChanged(wxTreeEvent& event) {
  if (selectingFolder_ || keyNavigation_) return;
  OnFolderItemSelected(event.GetItem());
}

void CArchiveFolderTreeCtrl::OnFolderItemSelected(const wxTreeItemId& item) {
  if (!item.IsOk() || GetItemData(item) == nullptr) return;  // "No Folders in ZIP"
  // With no archive open, the root stands for nothing to list.
  if (item == GetRootItem() && view_->GetArchivePath().empty()) return;
  view_->ShowFolder(BuildItemPath(item));
}
