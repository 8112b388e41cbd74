#include "ShellFileListCtrl.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/stattext.h>

#include "AppUtilities.h"
#include "Shell.h"
#include "WxText.h"

namespace {

enum Icon { kFolderIcon = 0, kFileIcon = 1, kProgramIcon = 2 };

wxImageList* MakeIcons(int size) {
  auto* list = new wxImageList(size, size, true);
  for (const wxArtID& art : {wxART_FOLDER, wxART_NORMAL_FILE, wxART_EXECUTABLE_FILE})
    list->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(size, size)));
  return list;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

CShellFileListCtrl::CShellFileListCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style | wxLC_AUTOARRANGE) {
  AssignImageList(MakeIcons(32), wxIMAGE_LIST_NORMAL);
  AssignImageList(MakeIcons(16), wxIMAGE_LIST_SMALL);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { ActivateItem(event.GetIndex()); });
}

bool CShellFileListCtrl::FillFromFolder(const std::string& folder) {
  DeleteAllItems();
  items_.clear();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  folder_ = WithSlash(folder);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || (!showHidden_ && name.front() == '.')) continue;
    struct stat st {};
    if (::stat((folder_ + name).c_str(), &st) != 0) continue;  // a dangling link
    items_.push_back({name, S_ISDIR(st.st_mode)});
  }
  ::closedir(dir);
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.folder != b.folder) return a.folder;
    return a.name < b.name;
  });
  const bool details = InReportView();
  if (details && GetColumnCount() == 0) {
    AppendColumn("Name", wxLIST_FORMAT_LEFT, 240);
    AppendColumn("Size", wxLIST_FORMAT_RIGHT, 90);
    AppendColumn("Modified", wxLIST_FORMAT_LEFT, 140);
  }
  CAppUtilities utilities;
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string path = folder_ + items_[i].name;
    struct stat st {};
    ::stat(path.c_str(), &st);
    const int icon = items_[i].folder ? kFolderIcon : (st.st_mode & 0111) ? kProgramIcon : kFileIcon;
    const long row = InsertItem(static_cast<long>(i), ToWx(items_[i].name), icon);
    if (!details) continue;
    if (!items_[i].folder)
      SetItem(row, 1, ToWx(utilities.FormatNumberWithSeparators(st.st_size)));
    char date[32];
    std::tm tm{};
    ::localtime_r(&st.st_mtime, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &tm);
    SetItem(row, 2, date);
  }
  if (location_ != nullptr) location_->SetLabel(ToWx(folder_));
  return true;
}

std::string CShellFileListCtrl::GetItemPath(long index) const {
  if (index < 0 || index >= static_cast<long>(items_.size())) return {};
  return folder_ + items_[static_cast<size_t>(index)].name;
}

bool CShellFileListCtrl::IsItemFolder(long index) const {
  return index >= 0 && index < static_cast<long>(items_.size()) && items_[index].folder;
}

std::vector<long> CShellFileListCtrl::GetSelectedIndexes() const {
  std::vector<long> selected;
  for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selected.push_back(i);
  return selected;
}

std::vector<std::string> CShellFileListCtrl::GetSelectedPaths() const {
  std::vector<std::string> paths;
  for (const long i : GetSelectedIndexes()) paths.push_back(GetItemPath(i));
  return paths;
}

bool CShellFileListCtrl::SelectItemByPath(const std::string& path) {
  std::string wanted = path;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  for (size_t i = 0; i < items_.size(); ++i) {
    if (folder_ + items_[i].name != wanted) continue;
    SetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EnsureVisible(static_cast<long>(i));
    return true;
  }
  return false;
}

void CShellFileListCtrl::SetViewStyle(int command) {
  long style;
  switch (command) {
    case kSmallIcons: style = wxLC_SMALL_ICON; break;
    case kLargeIcons: style = wxLC_ICON; break;
    case kList: style = wxLC_LIST; break;
    case kDetails: style = wxLC_REPORT; break;
    default: return;
  }
  ClearAll();
  SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_MASK_TYPE) | style);
  if (!folder_.empty()) FillFromFolder(folder_);
}

int CShellFileListCtrl::GetViewStyle() const {
  if (HasFlag(wxLC_SMALL_ICON)) return kSmallIcons;
  if (HasFlag(wxLC_LIST)) return kList;
  if (HasFlag(wxLC_REPORT)) return kDetails;
  return kLargeIcons;
}

void CShellFileListCtrl::ActivateItem(long index) {
  const std::string path = GetItemPath(index);
  if (path.empty()) return;
  if (CAppUtilities().ClassifyPath(path) == PATH_FOLDER) {
    if (enterFolder_) enterFolder_(index, path);
    FillFromFolder(path);
  } else {
    shell::OpenDocument(path);
  }
}
