// The file browser the add-files dialogs show: a place picker, a small tool
// bar (back, parent folder, delete, view style), the folder's files and folders,
// a box to type a name or path into (Ctrl+L goes there, as in GTK's choosers)
// and the current location. Each owner gives the control ids of its dialog and
// the question Delete asks, and says what choosing files with Enter does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

class CDriveComboBox;
class CShellFileListCtrl;
class wxStaticText;
class wxTextCtrl;
class wxToolBar;

struct AddFilesBrowserSetup {
  int lookInLabel = 0;
  int places = 0;
  int list = 0;
  int locationLabel = 0;  // "Current Location:"
  int location = 0;
  int nameLabel = wxID_ANY;  // "File name:"
  int nameEntry = wxID_ANY;
  int back = 0;
  int parent = 0;
  int deleteTool = 0;
  int viewStyle = 0;
  // The view-style menu: List, Details, Small Icons, Large Icons.
  int styleMenu[4] = {0, 0, 0, 0};
  std::string deleteTitle;
  std::string deleteQuestion;  // a "%d" gets the number of selected items
};

class CAddFilesBrowser : public wxPanel {
 public:
  CAddFilesBrowser(wxWindow* parent, const AddFilesBrowserSetup& setup, const std::string& folder,
                   int viewStyle);

  // Shows a folder (an existing file is never taken as one).
  void SetCurrentFolder(const std::string& folder);
  // The shown folder with a trailing "/".
  std::string GetCurrentFolder() const;
  std::vector<std::string> GetSelectedPaths() const;
  // Selects the items of these full paths (quotes around a path are ignored).
  void Preselect(const std::vector<std::string>& paths);
  void GoBack();
  void GoToParent();
  // What Enter does once files are chosen, in the list or by a typed path.
  void SetAcceptNotify(std::function<void()> accept);
  // A typed name or path (relative to the shown folder, "~" for home): a folder
  // is entered, a file chosen and accepted; false (the user told) when neither.
  bool TakeTypedPath(const std::string& typed);
  // What OK does with a typed name or path: its item is chosen in its folder's
  // list as a click would choose it (a folder too, not entered); false (the
  // user told) when there is no such item.
  bool ChooseTypedPath(const std::string& typed);
  wxTextCtrl* nameEntry() const { return nameEntry_; }
  bool CanGoBack() const { return !history_.empty(); }
  int GetViewStyle() const;
  CShellFileListCtrl* list() const { return list_; }
  wxToolBar* tools() const { return tools_; }
  const AddFilesBrowserSetup& setup() const { return setup_; }

 private:
  // `keyboardStart`: the first item becomes current, as after entering a folder.
  void ShowFolder(const std::string& folder, bool keyboardStart = true);
  void OnCharHook(wxKeyEvent& event);
  void DeleteSelected();
  void CycleViewStyle();
  // The full path a typed name stands for: "~" is home, a relative name is in the shown folder.
  std::string TypedToPath(const std::string& typed) const;
  void ShowFolderOf(const std::string& path);
  void RefuseTyped(const std::string& typed);

  AddFilesBrowserSetup setup_;
  CDriveComboBox* places_ = nullptr;
  CShellFileListCtrl* list_ = nullptr;
  wxStaticText* location_ = nullptr;
  wxTextCtrl* nameEntry_ = nullptr;
  wxToolBar* tools_ = nullptr;
  std::function<void()> accept_;
  std::vector<std::string> history_;
};
