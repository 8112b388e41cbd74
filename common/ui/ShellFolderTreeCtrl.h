// The folder tree of the extract-to dialog: the home folder and the whole file
// system, folders only, filled as they open. It reports the folder the user
// selects, and selects a folder by its path, offering to create one that does
// not exist. It never reports a folder the user did not choose: a declined or
// failed creation leaves no selection.
#pragma once

#include <functional>
#include <string>

#include <wx/treectrl.h>

class CShellFolderTreeCtrl : public wxTreeCtrl {
 public:
  CShellFolderTreeCtrl(wxWindow* parent, wxWindowID id);

  // Selects the folder; a missing one is created when the user agrees. True
  // when the folder is selected afterwards.
  bool SelectPath(const std::string& path);
  // The chosen folder with a trailing "/", or empty when nothing is chosen.
  const std::string& GetSelectedPath() const { return selectedPath_; }
  // Selects the parent of the selected folder.
  void SelectParentFolder();
  // Re-reads the tree from its roots, keeping the selection where it can.
  void Repopulate();

  // Told of every folder the user (or SelectPath) selects.
  void SetNotify(std::function<void(const std::string& folder)> notify) { notify_ = std::move(notify); }
  // Asks whether a missing folder may be created (a warning box by default).
  void SetCreateConfirm(std::function<bool(const std::string& folder)> confirm) {
    confirm_ = std::move(confirm);
  }

 private:
  class FolderData;
  void PopulateRoot();
  void FillChildFolders(const wxTreeItemId& item);
  std::string PathOf(const wxTreeItemId& item) const;
  wxTreeItemId FindChild(const wxTreeItemId& parent, const std::string& name);
  void Report(const wxTreeItemId& item);

  std::string selectedPath_;
  bool selecting_ = false;
  std::function<void(const std::string&)> notify_;
  std::function<bool(const std::string&)> confirm_;
};
