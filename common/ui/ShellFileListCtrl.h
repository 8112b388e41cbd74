// The file-and-folder list of the add-files dialogs: one folder at a time with
// icons, folders first; double-clicking a folder enters it, a file opens with
// its program. Enter enters a single chosen folder or hands the choice to the
// owner; typing a name's first letters goes to it. A right click offers Open,
// Rename and Delete; the list follows changes to its folder as they happen. The
// owner learns of an entered folder and can link a label that shows the current
// path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/fswatcher.h>
#include <wx/listctrl.h>

#include "TypeAheadFind.h"

class wxStaticText;

class CShellFileListCtrl : public wxListCtrl {
 public:
  // Styles by their menu command: small icons, large icons, list, details.
  enum ViewStyle { kSmallIcons = 59408, kLargeIcons = 59409, kList = 59410, kDetails = 59411 };

  CShellFileListCtrl(wxWindow* parent, wxWindowID id, long style = wxLC_ICON);
  ~CShellFileListCtrl() override;

  // Fills the list from `folder`; false (and an empty list) when it cannot be read.
  bool FillFromFolder(const std::string& folder);
  const std::string& currentFolder() const { return folder_; }
  std::string GetItemPath(long index) const;
  bool IsItemFolder(long index) const;
  std::vector<long> GetSelectedIndexes() const;
  std::vector<std::string> GetSelectedPaths() const;
  // Selects the item with this full path (names compare exactly); false when none.
  bool SelectItemByPath(const std::string& path);
  // The index of the item with this full path; -1 when none.
  long FindItemByPath(const std::string& path) const;

  void SetViewStyle(int command);
  int GetViewStyle() const;
  void SetLocationLabel(wxStaticText* label) { location_ = label; }
  // Called after the list entered a folder by a double click (index, folder).
  void SetEnterFolderNotify(std::function<void(long, const std::string&)> notify) {
    enterFolder_ = std::move(notify);
  }
  // What a double click on an item does.
  void ActivateItem(long index);
  // Called when Enter chooses the selection (anything but a single folder).
  // Without it Enter acts as a double click.
  void SetAcceptNotify(std::function<void()> notify) { accept_ = std::move(notify); }
  // Only this item selected, current and scrolled into view.
  void SelectOnly(long index);
  // After entering a folder the keyboard starts at its first item.
  void MakeFirstItemCurrent();
  // Deletes the selected files and folders after asking; says which could not go.
  void DeleteSelectedItems();
  // The question Delete asks: its title and its text (a "%d" gets the item count).
  void SetDeleteQuestion(std::string title, std::string text) {
    deleteTitle_ = std::move(title);
    deleteText_ = std::move(text);
  }
  // Gives an item a new name in its folder; false (and the user told why) when it cannot.
  bool RenameItem(long index, const std::string& newName);
  // Fills the list again from its folder, keeping the selection.
  void Reload();
  // Only hidden names (starting with ".") are left out unless asked.
  void SetShowHidden(bool show) { showHidden_ = show; }

 private:
  struct Item {
    std::string name;
    bool folder;
  };
  std::string folder_;
  std::vector<Item> items_;
  wxStaticText* location_ = nullptr;
  void ShowItemMenu();
  void WatchFolder();
  void OnChar(wxKeyEvent& event);

  std::function<void(long, const std::string&)> enterFolder_;
  std::function<void()> accept_;
  CTypeAheadFind typeAhead_;
  bool showHidden_ = false;
  std::string deleteTitle_ = "Delete";
  std::string deleteText_ = "Are you sure you would like to delete %d items?";
  std::unique_ptr<wxFileSystemWatcher> watcher_;
  bool refreshPending_ = false;
};
