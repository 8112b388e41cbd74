/*
 * A folder tree under a hidden root whose items each carry a FolderData path; a folder's
 * subfolders are read only when it expands or when SelectPath walks through it. Selections made in
 * code set selecting_ so the selection event stays quiet, and Report then stores the path and
 * tells notify_.
 */
#include "ShellFolderTreeCtrl.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <wx/artprov.h>
#include <wx/imaglist.h>

#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "MessageBox.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"

class CShellFolderTreeCtrl::FolderData : public wxTreeItemData {
 public:
  FolderData(std::string path, bool filled = false) : path(std::move(path)), filled(filled) {}
  std::string path;  // with a trailing "/"
  // Set before the folder is read, so a folder that cannot be opened is tried only once.
  bool filled;
};

namespace {

// An empty path becomes "/"; "/tmp" becomes "/tmp/", and "/tmp/" is kept.
std::string FolderWithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// "a//b/" names the folder "a/b/", as the shell and the file system take it.
std::string WithSingleSlashes(const std::string& path) {
  std::string single;
  for (const char c : path)
    if (c != '/' || single.empty() || single.back() != '/') single += c;
  return single;
}

// Names are appended directly, so `folder` must end in "/"; hidden names are skipped and stat
// follows links, so a link to a folder counts.
bool HasSubfolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.front() == '.') continue;
    struct stat st {};
    if (::stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

CShellFolderTreeCtrl::CShellFolderTreeCtrl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE) {
  // Indexes 0 to 3 in this order are the closed folder, open folder, home and disk icons that
  // AppendItem uses.
  auto* icons = new wxImageList(16, 16, true);
  for (const char* art : {wxART_FOLDER, wxART_FOLDER_OPEN, wxART_GO_HOME, wxART_HARDDISK})
    icons->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(16, 16)));
  AssignImageList(icons);
  Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& event) { FillChildFolders(event.GetItem()); });
  // Only the user's selections report here; selections made in code report themselves afterwards.
  Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
    if (!selecting_) Report(event.GetItem());
  });
  PopulateRoot();
}

void CShellFolderTreeCtrl::PopulateRoot() {
  DeleteAllItems();
  const wxTreeItemId root = AddRoot("root");
  const char* home = std::getenv("HOME");
  // Home is added only for a non-empty HOME, and before File System, so SelectPath tries the home
  // branch first.
  if (home != nullptr && *home != '\0') {
    const std::string path = FolderWithSlash(home);
    const wxTreeItemId item = AppendItem(root, "Home", 2, 2, new FolderData(path));
    SetItemHasChildren(item, HasSubfolder(path));
  }
  const wxTreeItemId system = AppendItem(root, "File System", 3, 3, new FolderData("/"));
  // Marked expandable without reading "/"; FillChildFolders removes the button if nothing is
  // found.
  SetItemHasChildren(system, true);
}

void CShellFolderTreeCtrl::Repopulate() {
  const std::string keep = selectedPath_;
  PopulateRoot();
  // Cleared so that a folder that is gone and not recreated leaves no stale path.
  selectedPath_.clear();
  if (!keep.empty()) SelectPath(keep);
}

std::string CShellFolderTreeCtrl::PathOf(const wxTreeItemId& item) const {
  const auto* data = item.IsOk() ? dynamic_cast<FolderData*>(GetItemData(item)) : nullptr;
  return data != nullptr ? data->path : std::string();
}

void CShellFolderTreeCtrl::FillChildFolders(const wxTreeItemId& item) {
  auto* data = dynamic_cast<FolderData*>(GetItemData(item));
  if (data == nullptr || data->filled) return;
  data->filled = true;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(data->path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || name.front() == '.') continue;
      struct stat st {};
      // Folders only; an archive or any other file never appears.
      if (::stat((data->path + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  const std::string parent = data->path;
  for (const auto& name : names) {
    const std::string path = parent + name + "/";
    const wxTreeItemId child = AppendItem(item, ToWx(name), 0, 1, new FolderData(path));
    SetItemHasChildren(child, HasSubfolder(path));
  }
  // An item that showed a button but has no visible subfolders loses it.
  if (names.empty()) SetItemHasChildren(item, false);
}

wxTreeItemId CShellFolderTreeCtrl::FindChild(const wxTreeItemId& parent, const std::string& name) {
  FillChildFolders(parent);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
       child = GetNextChild(parent, cookie)) {
    if (FromWx(GetItemText(child)) == name) return child;  // names compare exactly
  }
  // A hidden folder is not listed, but can be named.
  const std::string path = PathOf(parent) + name + "/";
  // An empty name or a missing folder gives an invalid item, which ends the caller's descent.
  if (name.empty() || !file_facts::FolderExists(path)) return {};
  const wxTreeItemId child = AppendItem(parent, ToWx(name), 0, 1, new FolderData(path));
  SetItemHasChildren(child, HasSubfolder(path));
  return child;
}

void CShellFolderTreeCtrl::Report(const wxTreeItemId& item) {
  const std::string path = PathOf(item);
  if (path.empty()) return;
  selectedPath_ = path;
  if (notify_) notify_(path);
}

bool CShellFolderTreeCtrl::SelectPath(const std::string& requested) {
  // Relative paths are refused; "/a//b" becomes "/a/b/" before anything is checked.
  if (requested.empty() || requested.front() != '/') return false;
  std::string path = FolderWithSlash(WithSingleSlashes(requested));
  if (!file_facts::FolderExists(path)) {
    const bool agreed =
        confirm_ ? confirm_(path)
                 : CWarnMessageBoxOnOff(6012, 420, "FolderPathNotFound", this, path, false).DoModal() == IDOK;
    // Creation counts only if the folder exists afterwards; otherwise the selection is dropped
    // without a report.
    if (!agreed || !folder_tree::CreateFolderTree(path) || !file_facts::FolderExists(path)) {
      // The user did not choose any folder now.
      selecting_ = true;
      UnselectAll();
      selecting_ = false;
      selectedPath_.clear();
      return false;
    }
  }
  // Through the top-level place that holds the path (home first), name by name.
  wxTreeItemIdValue cookie;
  wxTreeItemId match;
  for (wxTreeItemId top = GetFirstChild(GetRootItem(), cookie); top.IsOk() && !match.IsOk();
       top = GetNextChild(GetRootItem(), cookie)) {
    const std::string base = PathOf(top);
    // Bases end in "/", so "/home/u/" matches "/home/u/x/" but not "/home/user/", while "/"
    // matches every path.
    if (path.compare(0, base.size(), base) != 0) continue;
    wxTreeItemId item = top;
    size_t start = base.size();
    // For "/home/u/a/b/" under "/home/u/": start 8 yields "a", start 10 yields "b", start 12 ends;
    // the trailing "/" keeps find from returning npos.
    while (item.IsOk() && start < path.size()) {
      const size_t end = path.find('/', start);
      item = FindChild(item, path.substr(start, end - start));
      start = end + 1;
    }
    // A failed walk leaves item invalid, and the next top-level place is tried.
    if (item.IsOk()) match = item;
  }
  if (!match.IsOk()) return false;
  selecting_ = true;
  EnsureVisible(match);
  SelectItem(match);
  selecting_ = false;
  // Reported directly, so the notification comes even when the control raised no selection event.
  Report(match);
  return true;
}

void CShellFolderTreeCtrl::SelectParentFolder() {
  const wxTreeItemId item = GetSelection();
  if (!item.IsOk()) return;
  const wxTreeItemId parent = GetItemParent(item);
  // Stops below the hidden root; this selection is not guarded, so the event handler reports it.
  if (parent.IsOk() && parent != GetRootItem()) SelectItem(parent);
}
