#include "AddFilesBrowser.h"

#include <cstdio>

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "DriveComboBox.h"
#include "FileFacts.h"
#include "MessageBox.h"
#include "PathTexts.h"
#include "ShellFileListCtrl.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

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
  places_ = new CDriveComboBox(this, id.places);
  places_->FillDrives();
  places_->SetNotify([this](const std::string& root) { Show(root); });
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
  for (int i = 0; i < 4; ++i) styles->AppendRadioItem(id.styleMenu[i], kStyleTexts[i]);
  tools_->SetDropdownMenu(id.viewStyle, styles);
  tools_->Realize();
  row->Add(tools_, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(row, 0, wxEXPAND | wxBOTTOM, 6);

  list_ = new CShellFileListCtrl(this, id.list, wxLC_ICON);
  list_->SetMinSize(wxSize(520, 300));
  list_->SetViewStyle(viewStyle);
  list_->SetDeleteQuestion(id.deleteTitle, id.deleteQuestion);
  list_->SetEnterFolderNotify([this](long, const std::string& entered) {
    history_.push_back(GetCurrentFolder());
    places_->SelectDriveOfPath(entered);
  });
  top->Add(list_, 1, wxEXPAND);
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
  for (int i = 0; i < 4; ++i)
    Bind(wxEVT_MENU, [this, style = kStyles[i]](wxCommandEvent&) { list_->SetViewStyle(style); },
         id.styleMenu[i]);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) {
    tools_->EnableTool(setup_.back, CanGoBack());
    tools_->EnableTool(setup_.parent, GetCurrentFolder() != "/");
    tools_->EnableTool(setup_.deleteTool, list_->GetSelectedItemCount() > 0);
  });

  const char* home = std::getenv("HOME");
  Show(file_facts::FolderExists(folder) ? folder : home != nullptr ? home : "/");
}

void CAddFilesBrowser::Show(const std::string& folder) {
  if (list_->FillFromFolder(folder)) places_->SelectDriveOfPath(folder);
}

void CAddFilesBrowser::SetCurrentFolder(const std::string& folder) {
  if (file_facts::ClassifyPath(folder) == PATH_FILE) return;
  Show(folder);
}

std::string CAddFilesBrowser::GetCurrentFolder() const { return list_->currentFolder(); }

std::vector<std::string> CAddFilesBrowser::GetSelectedPaths() const { return list_->GetSelectedPaths(); }

void CAddFilesBrowser::Preselect(const std::vector<std::string>& paths) {
  for (const auto& path : paths) list_->SelectItemByPath(path_text::StripQuotes(path));
}

void CAddFilesBrowser::GoBack() {
  if (history_.empty()) return;
  const std::string folder = history_.back();
  history_.pop_back();
  Show(folder);
}

void CAddFilesBrowser::GoToParent() {
  std::string folder = GetCurrentFolder();
  if (folder.size() <= 1) return;
  history_.push_back(folder);
  folder.pop_back();
  Show(folder.substr(0, folder.rfind('/') + 1));
}

int CAddFilesBrowser::GetViewStyle() const { return list_->GetViewStyle(); }

void CAddFilesBrowser::CycleViewStyle() {
  switch (list_->GetViewStyle()) {
    case CShellFileListCtrl::kLargeIcons: list_->SetViewStyle(CShellFileListCtrl::kSmallIcons); break;
    case CShellFileListCtrl::kSmallIcons: list_->SetViewStyle(CShellFileListCtrl::kList); break;
    case CShellFileListCtrl::kList: list_->SetViewStyle(CShellFileListCtrl::kDetails); break;
    default: list_->SetViewStyle(CShellFileListCtrl::kLargeIcons);
  }
}

void CAddFilesBrowser::DeleteSelected() { list_->DeleteSelectedItems(); }
