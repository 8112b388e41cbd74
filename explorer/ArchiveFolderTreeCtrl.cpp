#include "ArchiveFolderTreeCtrl.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>

#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "FocusLook.h"
#include "FolderItems.h"
#include "WxText.h"

namespace {

class FolderPathData : public wxTreeItemData {
 public:
  explicit FolderPathData(std::string path) : path(std::move(path)) {}
  std::string path;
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
  if (!archive.IsOk()) archive = wxArtProvider::GetBitmapBundle(wxART_NORMAL_FILE, wxART_LIST, size);
  wxVector<wxBitmapBundle> images;
  images.push_back(archive);
  images.push_back(wxArtProvider::GetBitmapBundle(wxART_FOLDER, wxART_LIST, size));
  images.push_back(wxArtProvider::GetBitmapBundle(wxART_FOLDER_OPEN, wxART_LIST, size));
  SetImages(images);

  Bind(wxEVT_TREE_SEL_CHANGED, &CArchiveFolderTreeCtrl::OnSelChanged, this);
  Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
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
    const wxTreeItemId node = GetFocusedItem().IsOk() ? GetFocusedItem() : GetSelection();
    if (!menuKey || !node.IsOk() || view_->GetListView() == nullptr) {
      event.Skip();
      return;
    }
    wxRect rect;
    GetBoundingRect(node, rect, true);
    view_->GetListView()->ShowItemContextMenu(this, rect.GetBottomLeft());
  });
  // Holding an arrow key walks the nodes; the folder reached is listed once, on release.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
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
  nodes_.clear();
  const wxTreeItemId root = AddRoot(rootText, 0, 0, new FolderPathData(""));
  SetItemBold(root);
  nodes_.emplace("", root);
  return root;
}

wxTreeItemId CArchiveFolderTreeCtrl::InsertFolderPath(const std::string& path) {
  const std::string normalized = NormalizeFolder(path);
  const auto found = nodes_.find(normalized);
  if (found != nodes_.end()) return found->second;
  if (normalized.empty()) return GetRootItem();
  const wxTreeItemId parent = InsertFolderPath(ParentFolder(normalized));
  if (!parent.IsOk()) return {};
  std::string name = normalized.substr(0, normalized.size() - 1);
  name = name.substr(name.rfind('\\') == std::string::npos ? 0 : name.rfind('\\') + 1);
  const wxTreeItemId node = AppendItem(parent, ToWx(name), 1, 2, new FolderPathData(normalized));
  nodes_.emplace(normalized, node);
  return node;
}

wxTreeItemId CArchiveFolderTreeCtrl::FindFolderPath(const std::string& path) const {
  const auto found = nodes_.find(NormalizeFolder(path));
  return found == nodes_.end() ? wxTreeItemId() : found->second;
}

std::string CArchiveFolderTreeCtrl::BuildItemPath(const wxTreeItemId& item) const {
  if (!item.IsOk()) return {};
  const auto* data = dynamic_cast<FolderPathData*>(GetItemData(item));
  return data != nullptr ? data->path : std::string();
}

void CArchiveFolderTreeCtrl::SelectFolderPath(const std::string& path) {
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
  if (item == GetRootItem() && view_->GetArchivePath().empty()) return;
  view_->ShowFolder(BuildItemPath(item));
}
