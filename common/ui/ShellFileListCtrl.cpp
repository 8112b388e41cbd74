/*
 * A list control that shows one folder's entries, folders first and then files, each group by
 * name. The details view adds size and modification time. FillFromFolder is the only place that
 * rebuilds items_ and the rows, which share indexes. Rename, delete, view changes, watcher events
 * and entering a folder all refill through it. Activation enters folders or opens files, Enter may
 * hand the selection to accept_, typed characters jump to names, and a file-system watcher reloads
 * after changes.
 */
#include "ShellFileListCtrl.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/evtloop.h>
#include <wx/fswatcher.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "FileFacts.h"
#include "FocusLook.h"
#include "TemporaryFolders.h"
#include "MessageBox.h"
#include "NumberTexts.h"
#include "Shell.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

// The values must match the order of the three images MakeIcons adds.
enum Icon { kFolderIcon = 0, kFileIcon = 1, kProgramIcon = 2 };

wxImageList* MakeIcons(int size) {
  auto* list = new wxImageList(size, size, true);
  for (const char* art : {wxART_FOLDER, wxART_NORMAL_FILE, wxART_EXECUTABLE_FILE})
    list->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(size, size)));
  return list;
}

std::string WithSlash(std::string path) {
  // For example, "/tmp" becomes "/tmp/", "/tmp/" stays as it is, and "" becomes "/".
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

CShellFileListCtrl::CShellFileListCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style | wxLC_AUTOARRANGE) {
  UseFocusAwareSelection();
  // AssignImageList makes the control own and delete both lists.
  AssignImageList(MakeIcons(32), wxIMAGE_LIST_NORMAL);
  AssignImageList(MakeIcons(16), wxIMAGE_LIST_SMALL);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { ActivateItem(event.GetIndex()); });
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { ShowItemMenu(); });
  // The list's own window hands its keys here first.
  Bind(wxEVT_CHAR, &CShellFileListCtrl::OnChar, this);
}

void CShellFileListCtrl::OnChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool plain = !event.ControlDown() && !event.AltDown() && !event.MetaDown();
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && plain) {
    std::vector<long> selected = GetSelectedIndexes();
    if (selected.empty()) {
      // With nothing selected, Enter falls back to the focused item; with no focused item, the key
      // goes on unhandled.
      const long current = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
      if (current < 0) {
        event.Skip();
        return;
      }
      SelectOnly(current);
      selected = {current};
    }
    // A single selected folder is entered. Without an accept_ callback, the first selected item is
    // activated. In every other case, accept_ handles the selection.
    if ((selected.size() == 1 && IsItemFolder(selected.front())) || !accept_) ActivateItem(selected.front());
    else accept_();
    return;
  }
  // Keys the type-ahead takes are consumed whether or not a name matches; a match becomes the only
  // selection.
  if (typeAhead_.Takes(event)) {
    const long current = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    const long found = typeAhead_.Find(event.GetUnicodeKey(), current, static_cast<long>(items_.size()),
                                       [this](long i) { return ToWx(items_[static_cast<size_t>(i)].name); });
    if (found >= 0) SelectOnly(found);
    return;
  }
  event.Skip();
}

void CShellFileListCtrl::SelectOnly(long index) {
  // An index outside the rows is ignored.
  if (index < 0 || index >= GetItemCount()) return;
  for (const long selected : GetSelectedIndexes())
    if (selected != index) SetItemState(selected, 0, wxLIST_STATE_SELECTED);
  // The item is both selected and focused, so a later Enter or type-ahead starts from it.
  SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  EnsureVisible(index);
}

void CShellFileListCtrl::MakeFirstItemCurrent() {
  if (GetItemCount() > 0) SelectOnly(0);
}

CShellFileListCtrl::~CShellFileListCtrl() = default;

// Called at the end of each successful fill. The watcher and its handler are created once, and
// each call swaps the watched folder for the current one.
void CShellFileListCtrl::WatchFolder() {
  // The watcher needs a running event loop; without one the list is filled on demand only.
  if (wxEventLoopBase::GetActive() == nullptr) return;
  if (!watcher_) {
    watcher_ = std::make_unique<wxFileSystemWatcher>();
    watcher_->SetOwner(this);
    Bind(wxEVT_FSWATCHER, [this](wxFileSystemWatcherEvent& event) {
      // While a reload is queued, further events are dropped, so many changes cause one refill.
      if (event.IsError() || refreshPending_) return;
      // A burst of changes (a copy of many files) refills the list once.
      refreshPending_ = true;
      CallAfter([this] {
        // The flag is cleared before Reload, so changes made after the reload starts can queue
        // another one.
        refreshPending_ = false;
        Reload();
      });
    });
  }
  // Only the folder being shown is watched, and not its subfolders.
  watcher_->RemoveAll();
  watcher_->Add(wxFileName::DirName(ToWx(folder_)),
                wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME | wxFSW_EVENT_MODIFY);
}

void CShellFileListCtrl::Reload() {
  if (folder_.empty()) return;
  // The selection is kept as paths, because indexes shift when entries appear or vanish.
  const std::vector<std::string> selected = GetSelectedPaths();
  // A copy is passed, so the argument stays intact while FillFromFolder reassigns folder_.
  const std::string folder = folder_;
  FillFromFolder(folder);
  for (const std::string& path : selected) SelectItemByPath(path);
}

void CShellFileListCtrl::ShowItemMenu() {
  const std::vector<long> selected = GetSelectedIndexes();
  if (selected.empty()) return;
  enum { kOpen = 1, kRename, kDelete };
  wxMenu menu;
  menu.Append(kOpen, "&Open");
  // Rename is offered only for a single selection.
  menu.Append(kRename, "Re&name...")->Enable(selected.size() == 1);
  menu.AppendSeparator();
  menu.Append(kDelete, "&Delete");
  const int chosen = GetPopupMenuSelectionFromUser(menu);
  if (chosen == kOpen) {
    ActivateItem(selected.front());
  } else if (chosen == kRename) {
    const std::string old = items_[static_cast<size_t>(selected.front())].name;
    const wxString name = wxGetTextFromUser("New name:", "Rename", ToWx(old), this);
    // An empty answer, which Cancel also gives, or an unchanged name does nothing.
    if (!name.empty() && FromWx(name) != old) RenameItem(selected.front(), FromWx(name));
  } else if (chosen == kDelete) {
    DeleteSelectedItems();
  }
}

bool CShellFileListCtrl::RenameItem(long index, const std::string& newName) {
  // from is empty when the index is outside items_, and that is refused below together with names
  // that are not plain.
  const std::string from = GetItemPath(index);
  // A name, never a path: nothing leaves the folder shown.
  if (from.empty() || newName.empty() || newName == "." || newName == ".." ||
      newName.find('/') != std::string::npos) {
    ShowMessageBox(this, "'" + newName + "' is not a valid name.", "Rename", MB_OK | MB_ICONERROR);
    return false;
  }
  const std::string to = folder_ + newName;
  std::error_code error;
  // Any status other than not_found refuses the rename, a dangling link or an unreadable status
  // included, so a rename never replaces an existing entry.
  if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found) {
    ShowMessageBox(this, "'" + newName + "' exists already.", "Rename", MB_OK | MB_ICONERROR);
    return false;
  }
  // Both paths lie in folder_, so this only changes the name.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    ShowMessageBox(this, "'" + from + "' could not be renamed.", "Rename", MB_OK | MB_ICONERROR);
    return false;
  }
  // The list is refilled, and the renamed entry is selected under its new path.
  FillFromFolder(folder_);
  SelectItemByPath(to);
  return true;
}

void CShellFileListCtrl::DeleteSelectedItems() {
  const std::vector<std::string> paths = GetSelectedPaths();
  if (paths.empty()) return;
  const std::string question = FormatTextOf(deleteText_, static_cast<int>(paths.size()));
  // Any answer but Yes leaves everything in place.
  if (ShowMessageBox(this, question, deleteTitle_, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  std::string failed;
  for (const auto& path : paths) {
    // Folders go with everything in them; links are removed, never followed.
    if (file_facts::ClassifyPath(path) == PATH_FOLDER) folder_tree::DeleteFolderTree(path, true);
    else std::remove(path.c_str());
    std::error_code error;
    // Success is judged by whether the path is still there after the removal; paths still present
    // are collected one per line for the message.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
      failed += "\n" + path;
  }
  // The list is refilled even when some deletions failed, so the rows show what is left.
  FillFromFolder(folder_);
  if (!failed.empty())
    ShowMessageBox(this, "These could not be deleted:" + failed, "Delete", MB_OK | MB_ICONERROR);
}

bool CShellFileListCtrl::FillFromFolder(const std::string& folder) {
  // Rows, items_ and the type-ahead state are cleared first. If the folder cannot be opened, the
  // list stays empty while folder_ keeps the previous folder.
  DeleteAllItems();
  items_.clear();
  typeAhead_.Reset();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  // folder_ is changed only once the folder has opened.
  folder_ = WithSlash(folder);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Names starting with a dot are skipped unless showHidden_ is set; readdir never returns an
    // empty name, so front() has a character to read.
    if (name == "." || name == ".." || (!showHidden_ && name.front() == '.')) continue;
    struct stat st {};
    // stat follows links, so a link to a folder is listed as a folder.
    if (::stat((folder_ + name).c_str(), &st) != 0) continue;  // a dangling link
    items_.push_back({name, S_ISDIR(st.st_mode)});
  }
  ::closedir(dir);
  // For example, folders "z" and "a" and file "b" sort as a, z, b. Names compare byte by byte, so
  // "B" comes before "a".
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.folder != b.folder) return a.folder;
    return a.name < b.name;
  });
  // Columns are added only when none exist, which is on the first fill in report view or after
  // SetViewStyle's ClearAll.
  const bool details = InReportView();
  if (details && GetColumnCount() == 0) {
    AppendColumn("Name", wxLIST_FORMAT_LEFT, 240);
    AppendColumn("Size", wxLIST_FORMAT_RIGHT, 90);
    AppendColumn("Modified", wxLIST_FORMAT_LEFT, 140);
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string path = folder_ + items_[i].name;
    // A second stat supplies the mode, size and time for the row.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // A non-folder with any execute bit set gets the program icon.
    const int icon = items_[i].folder ? kFolderIcon : (st.st_mode & 0111) ? kProgramIcon : kFileIcon;
    // The row index equals the position in items_, which GetItemPath, IsItemFolder and the
    // type-ahead rely on.
    const long row = InsertItem(static_cast<long>(i), ToWx(items_[i].name), icon);
    if (!details) continue;
    // Folders show no size.
    if (!items_[i].folder)
      SetItem(row, 1, ToWx(number_text::FormatNumberWithSeparators(st.st_size)));
    char date[32];
    std::tm tm{};
    ::localtime_r(&st.st_mtime, &tm);
    // The time is local, as year-month-day hours:minutes, which fits easily in the 32-byte buffer.
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &tm);
    SetItem(row, 2, date);
  }
  // location_ is optional; when set, it shows the folder with its trailing slash.
  if (location_ != nullptr) location_->SetLabel(ToWx(folder_));
  WatchFolder();
  return true;
}

std::string CShellFileListCtrl::GetItemPath(long index) const {
  // An index outside items_ gives an empty path, which callers treat as nothing to act on.
  if (index < 0 || index >= static_cast<long>(items_.size())) return {};
  return folder_ + items_[static_cast<size_t>(index)].name;
}

bool CShellFileListCtrl::IsItemFolder(long index) const {
  return index >= 0 && index < static_cast<long>(items_.size()) && items_[index].folder;
}

std::vector<long> CShellFileListCtrl::GetSelectedIndexes() const {
  std::vector<long> selected;
  // GetNextItem walks the selected rows in ascending order until it returns -1.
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
  const long index = FindItemByPath(path);
  if (index < 0) return false;
  // This adds to the selection rather than replacing it, so Reload can restore several items.
  SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  EnsureVisible(index);
  return true;
}

long CShellFileListCtrl::FindItemByPath(const std::string& path) const {
  std::string wanted = path;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  for (size_t i = 0; i < items_.size(); ++i)
    if (folder_ + items_[i].name == wanted) return static_cast<long>(i);
  return -1;
}

void CShellFileListCtrl::SetViewStyle(int command) {
  long style;
  switch (command) {
    case kSmallIcons: style = wxLC_SMALL_ICON; break;
    case kLargeIcons: style = wxLC_ICON; break;
    case kList: style = wxLC_LIST; break;
    case kDetails: style = wxLC_REPORT; break;
    // An unknown command leaves the view unchanged.
    default: return;
  }
  // ClearAll drops the rows and columns, so the refill below rebuilds the columns for the details
  // view.
  ClearAll();
  SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_MASK_TYPE) | style);
  if (!folder_.empty()) FillFromFolder(folder_);
}

int CShellFileListCtrl::GetViewStyle() const {
  if (HasFlag(wxLC_SMALL_ICON)) return kSmallIcons;
  if (HasFlag(wxLC_LIST)) return kList;
  if (HasFlag(wxLC_REPORT)) return kDetails;
  // Any style not matched above is reported as large icons.
  return kLargeIcons;
}

void CShellFileListCtrl::ActivateItem(long index) {
  const std::string path = GetItemPath(index);
  if (path.empty()) return;
  if (file_facts::ClassifyPath(path) == PATH_FOLDER) {
    // The callback sees the old index and the new path before the list is refilled.
    if (enterFolder_) enterFolder_(index, path);
    if (FillFromFolder(path)) MakeFirstItemCurrent();
  } else {
    // Anything that is not a folder is handed to the desktop to open.
    shell::OpenDocument(path);
  }
}
