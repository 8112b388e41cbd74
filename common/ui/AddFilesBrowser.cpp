/*
 * Builds the add-files browser panel: a row with the place picker and a tool bar, the shell file
 * list, a name entry and a location label, all in one vertical sizer. Navigation goes through
 * ShowFolder, which fills the list and then points the place picker at the folder. Typed folders,
 * GoToParent and folders entered in the list push a folder onto history_, and Back pops it.
 * TypedToPath turns typed text into a full path, which TakeTypedPath (Enter) enters or accepts and
 * ChooseTypedPath only selects. Enter in the name box and the list share one accept callback.
 */
#include "AddFilesBrowser.h"

#include <cstdio>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "DriveComboBox.h"
#include "FileFacts.h"
#include "MessageBox.h"
#include "PathTexts.h"
#include "ShellFileListCtrl.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

// Parallel to kStyleTexts and to setup.styleMenu: index i of each is the same menu item, in the
// order List, Details, Small Icons, Large Icons.
constexpr int kStyles[] = {CShellFileListCtrl::kList, CShellFileListCtrl::kDetails,
                           CShellFileListCtrl::kSmallIcons, CShellFileListCtrl::kLargeIcons};
constexpr const char* kStyleTexts[] = {"&List", "&Details", "S&mall Icons", "Lar&ge Icons"};

}  // namespace

CAddFilesBrowser::CAddFilesBrowser(wxWindow* parent, const AddFilesBrowserSetup& setup,
                                   const std::string& folder, int viewStyle)
    : wxPanel(parent, wxID_ANY), setup_(setup) {
  const AddFilesBrowserSetup& id = setup_;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* lookIn = new wxStaticText(this, id.lookInLabel, "&Look In");
  wxFont bold = lookIn->GetFont();
  bold.MakeBold();
  lookIn->SetFont(bold);
  row->Add(lookIn, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  // Picking a place shows its root with no item made current and pushes nothing onto history_, so
  // Back does not return across a place change.
  places_ = new CDriveComboBox(this, id.places);
  places_->FillDrives();
  places_->SetNotify([this](const std::string& root) { ShowFolder(root, false); });
  row->Add(places_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  tools_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER);
  const wxSize icon(16, 16);
  tools_->AddTool(id.back, "Back", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, icon), "Change Directory Back");
  tools_->AddTool(id.parent, "Up", wxArtProvider::GetBitmap(wxART_GO_DIR_UP, wxART_TOOLBAR, icon), "Change to Parent Directory");
  tools_->AddSeparator();
  tools_->AddTool(id.deleteTool, "Delete", wxArtProvider::GetBitmap(wxART_DELETE, wxART_TOOLBAR, icon), "Delete the selected files");
  tools_->AddTool(id.viewStyle, "View", wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_TOOLBAR, icon),
                  "Change List Icons View Style", wxITEM_DROPDOWN);
  auto* styles = new wxMenu;
  // Radio items, so the menu shows exactly one checked style; their ids come from the owner's
  // setup.
  for (int i = 0; i < 4; ++i) styles->AppendRadioItem(id.styleMenu[i], kStyleTexts[i]);
  tools_->SetDropdownMenu(id.viewStyle, styles);
  tools_->Realize();
  row->Add(tools_, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(row, 0, wxEXPAND | wxBOTTOM, 6);

  list_ = new CShellFileListCtrl(this, id.list, wxLC_ICON);
  list_->SetMinSize(wxSize(520, 300));
  list_->SetViewStyle(viewStyle);
  list_->SetDeleteQuestion(id.deleteTitle, id.deleteQuestion);
  // Entering a folder from the list pushes the folder the browser reports at that moment for Back,
  // and the place picker follows the entered path.
  list_->SetEnterFolderNotify([this](long, const std::string& entered) {
    history_.push_back(GetCurrentFolder());
    places_->SelectDriveOfPath(entered);
  });
  top->Add(list_, 1, wxEXPAND);
  auto* name = new wxBoxSizer(wxHORIZONTAL);
  name->Add(new wxStaticText(this, id.nameLabel, "File &name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  nameEntry_ = new wxTextCtrl(this, id.nameEntry, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  nameEntry_->SetToolTip("Type a file or folder name, or a path; Enter adds the file or opens the folder");
  name->Add(nameEntry_, 1, wxALIGN_CENTER_VERTICAL);
  top->Add(name, 0, wxEXPAND | wxTOP, 6);
  auto* where = new wxBoxSizer(wxHORIZONTAL);
  auto* label = new wxStaticText(this, id.locationLabel, "Current Location:");
  label->SetFont(bold);
  where->Add(label, 0, wxRIGHT, 6);
  location_ = new wxStaticText(this, id.location, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_START);
  where->Add(location_, 1);
  top->Add(where, 0, wxEXPAND | wxTOP, 6);
  list_->SetLocationLabel(location_);
  SetSizer(top);

  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GoBack(); }, id.back);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GoToParent(); }, id.parent);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteSelected(); }, id.deleteTool);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { CycleViewStyle(); }, id.viewStyle);
  // Each handler captures its own style by value, so menu item i always sets kStyles[i].
  for (int i = 0; i < 4; ++i)
    Bind(wxEVT_MENU, [this, style = kStyles[i]](wxCommandEvent&) { list_->SetViewStyle(style); },
         id.styleMenu[i]);
  // Tool states are recomputed on UI updates: Back needs history, Up is off only at the root "/",
  // Delete needs a selection.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) {
    tools_->EnableTool(setup_.back, CanGoBack());
    tools_->EnableTool(setup_.parent, GetCurrentFolder() != "/");
    tools_->EnableTool(setup_.deleteTool, list_->GetSelectedItemCount() > 0);
  });

  nameEntry_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    const std::string typed = FromWx(nameEntry_->GetValue());
    // Nothing typed: Return is the dialog's own, adding what is chosen.
    if (typed.empty()) {
      // Accepting with nothing typed needs both a callback and at least one selected path;
      // otherwise Return does nothing here.
      if (accept_ && !list_->GetSelectedPaths().empty()) accept_();
      return;
    }
    // The text is cleared only when taken, so a refused entry stays for the user to correct.
    if (TakeTypedPath(typed)) nameEntry_->Clear();
  });
  // Ctrl+L from anywhere in the dialog, as GTK's file choosers take it.
  if (wxWindow* dialog = wxGetTopLevelParent(parent))
    dialog->Bind(wxEVT_CHAR_HOOK, &CAddFilesBrowser::OnCharHook, this);

  // Start folder: the given one if it exists, else $HOME, else the root; no item is made current
  // on this first fill.
  const char* home = std::getenv("HOME");
  ShowFolder(file_facts::FolderExists(folder) ? folder : home != nullptr ? home : "/", false);
  // The dialog opens where the user types a name or a path.
  nameEntry_->SetFocus();
}

void CAddFilesBrowser::OnCharHook(wxKeyEvent& event) {
  // Only Ctrl+L with no other modifier is taken; every other key is skipped on to the dialog's
  // normal handling.
  if (event.GetKeyCode() != 'L' || event.GetModifiers() != wxMOD_CONTROL) {
    event.Skip();
    return;
  }
  // The shown folder, chosen whole: End goes on from it, and a name typed over
  // it is taken in that folder anyway.
  if (nameEntry_->IsEmpty()) nameEntry_->ChangeValue(ToWx(GetCurrentFolder()));
  // The text as set now, so the deferred selection below can tell whether keys typed since have
  // changed it.
  const wxString shown = nameEntry_->GetValue();
  nameEntry_->SetFocus();
  nameEntry_->SelectAll();
  // Again after the toolkit's own placing of the caret on focus, unless keys
  // typed meanwhile have changed the box: selecting then would throw them away.
  CallAfter([this, shown] {
    if (nameEntry_->GetValue() == shown) nameEntry_->SelectAll();
  });
}

// accept_ copies the callback before the parameter is moved into the list, so both hold it; doing
// the move first would leave accept_ with a moved-from function.
void CAddFilesBrowser::SetAcceptNotify(std::function<void()> accept) {
  accept_ = accept;
  list_->SetAcceptNotify(std::move(accept));
}

std::string CAddFilesBrowser::TypedToPath(const std::string& typed) const {
  // Needs a non-empty `typed` (front() is read), which both callers check, and a shown folder
  // ending in "/". With HOME=/home/u, "~/docs" becomes "/home/u/docs"; in "/home/u/", "../x/./y"
  // becomes "/home/u/../x/./y" and lexically_normal gives "/home/x/y".
  std::string path = typed;
  const char* home = std::getenv("HOME");
  if (home != nullptr && (path == "~" || path.rfind("~/", 0) == 0)) path = home + path.substr(1);
  else if (path.front() != '/') path = GetCurrentFolder() + path;
  return std::filesystem::path(path).lexically_normal().string();
}

void CAddFilesBrowser::ShowFolderOf(const std::string& path) {
  // The folder part with its final slash: "/home/u/a.txt" gives "/home/u/". A file already in the
  // shown folder changes nothing, so the list keeps its state and history_ gets no duplicate.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  if (folder == GetCurrentFolder()) return;
  history_.push_back(GetCurrentFolder());
  ShowFolder(folder, false);
}

void CAddFilesBrowser::RefuseTyped(const std::string& typed) {
  // The dialog's delete title doubles as the message caption, falling back to "Add Files" when
  // empty.
  ShowMessageBox(this, "'" + typed + "' is neither a file nor a folder here.",
                 setup_.deleteTitle.empty() ? std::string("Add Files") : setup_.deleteTitle,
                 MB_OK | MB_ICONINFORMATION);
}

bool CAddFilesBrowser::TakeTypedPath(const std::string& typed) {
  if (typed.empty()) return false;
  std::string path = TypedToPath(typed);
  switch (file_facts::ClassifyPath(path)) {
    case PATH_FOLDER: {
      std::string folder = path;
      path_text::EnsureTrailingBackslash(folder);
      // History grows only when the folder changes, so typing the shown folder again leaves Back
      // as it was.
      if (folder != GetCurrentFolder()) history_.push_back(GetCurrentFolder());
      // Default keyboardStart: the first item becomes current and focus moves to the list, so
      // arrow keys go on from there.
      ShowFolder(folder);
      list_->SetFocus();
      return true;
    }
    case PATH_FILE: {
      ShowFolderOf(path);
      const long item = list_->FindItemByPath(path);
      if (item < 0) break;  // a hidden name: the list cannot show it chosen
      list_->SelectOnly(item);
      // The file is selected alone before accepting, so the accept callback sees just this path.
      if (accept_) accept_();
      return true;
    }
    default:
      break;
  }
  // Reached for any kind other than file or folder, and for a file the list cannot find.
  RefuseTyped(typed);
  return false;
}

bool CAddFilesBrowser::ChooseTypedPath(const std::string& typed) {
  if (typed.empty()) return false;
  // After this, trailing slashes go, so "/home/u/docs/" is the item "docs" in "/home/u/" and is
  // selected, not entered; size > 1 keeps "/" itself.
  std::string path = TypedToPath(typed);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const int kind = file_facts::ClassifyPath(path);
  if (kind == PATH_FILE || kind == PATH_FOLDER) {
    ShowFolderOf(path);
    if (const long item = list_->FindItemByPath(path); item >= 0) {
      list_->SelectOnly(item);
      return true;
    }
  }
  RefuseTyped(typed);
  return false;
}

void CAddFilesBrowser::ShowFolder(const std::string& folder, bool keyboardStart) {
  // A folder the list cannot fill leaves everything as it was, the place picker included.
  if (!list_->FillFromFolder(folder)) return;
  places_->SelectDriveOfPath(folder);
  if (keyboardStart) list_->MakeFirstItemCurrent();
}

void CAddFilesBrowser::SetCurrentFolder(const std::string& folder) {
  // Only a path classified as a file is refused; anything else goes to ShowFolder, whose fill
  // decides.
  if (file_facts::ClassifyPath(folder) == PATH_FILE) return;
  ShowFolder(folder, false);
}

std::string CAddFilesBrowser::GetCurrentFolder() const { return list_->currentFolder(); }

std::vector<std::string> CAddFilesBrowser::GetSelectedPaths() const { return list_->GetSelectedPaths(); }

void CAddFilesBrowser::Preselect(const std::vector<std::string>& paths) {
  for (const auto& path : paths) list_->SelectItemByPath(path_text::StripQuotes(path));
}

void CAddFilesBrowser::GoBack() {
  // Back shows the popped folder with its first item current and pushes nothing, so repeated Back
  // walks history_ down to empty.
  if (history_.empty()) return;
  const std::string folder = history_.back();
  history_.pop_back();
  ShowFolder(folder);
}

void CAddFilesBrowser::GoToParent() {
  // For "/home/u/": it is pushed for Back, its trailing slash dropped to "/home/u", "/home/" shown
  // and "/home/u" then selected. A size of 1 or less is the root (or empty), which has no parent.
  std::string folder = GetCurrentFolder();
  if (folder.size() <= 1) return;
  history_.push_back(folder);
  folder.pop_back();
  ShowFolder(folder.substr(0, folder.rfind('/') + 1), false);
  // The folder just left is where the keyboard goes on from.
  list_->SelectOnly(list_->FindItemByPath(folder));
  // When the folder just left is not in the list, the first item becomes current instead.
  if (list_->GetSelectedItemCount() == 0) list_->MakeFirstItemCurrent();
}

int CAddFilesBrowser::GetViewStyle() const { return list_->GetViewStyle(); }

void CAddFilesBrowser::CycleViewStyle() {
  // Cycle order: Large Icons, Small Icons, List, Details, then Large Icons again; any other style
  // also goes to Large Icons.
  switch (list_->GetViewStyle()) {
    case CShellFileListCtrl::kLargeIcons: list_->SetViewStyle(CShellFileListCtrl::kSmallIcons); break;
    case CShellFileListCtrl::kSmallIcons: list_->SetViewStyle(CShellFileListCtrl::kList); break;
    case CShellFileListCtrl::kList: list_->SetViewStyle(CShellFileListCtrl::kDetails); break;
    default: list_->SetViewStyle(CShellFileListCtrl::kLargeIcons);
  }
}

void CAddFilesBrowser::DeleteSelected() { list_->DeleteSelectedItems(); }
