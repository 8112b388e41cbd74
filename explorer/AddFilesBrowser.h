// The file browser both add-files dialogs show: a place picker, a small tool
// bar (back, parent folder, delete, view style), the folder's files and folders
// and the current location.
#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>

class CDriveComboBox;
class CShellFileListCtrl;
class wxStaticText;
class wxToolBar;

class CAddFilesBrowser : public wxPanel {
 public:
  enum ControlId {
    kPlaces = 1006, kList = 1039, kLocation = 1041, kBack = 1722, kParent = 1723,
    kDelete = 1725, kViewStyle = 1727,
  };
  CAddFilesBrowser(wxWindow* parent, const std::string& folder, int viewStyle);

  // Shows a folder (an existing file is never taken as one).
  void SetCurrentFolder(const std::string& folder);
  // The shown folder with a trailing "/".
  std::string GetCurrentFolder() const;
  std::vector<std::string> GetSelectedPaths() const;
  // Selects the items of these full paths (quotes around a path are ignored).
  void Preselect(const std::vector<std::string>& paths);
  void GoBack();
  void GoToParent();
  bool CanGoBack() const { return !history_.empty(); }
  int GetViewStyle() const;
  CShellFileListCtrl* list() const { return list_; }

 private:
  void Show(const std::string& folder);
  void DeleteSelected();
  void CycleViewStyle();

  CDriveComboBox* places_ = nullptr;
  CShellFileListCtrl* list_ = nullptr;
  wxStaticText* location_ = nullptr;
  wxToolBar* tools_ = nullptr;
  std::vector<std::string> history_;
};
