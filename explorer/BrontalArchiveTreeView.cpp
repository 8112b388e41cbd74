/*
 * Builds the pane beside the entry list: a caption row (bold title, an information button with a
 * balloon tip, a close button) laid out by sizers above the archive's folder tree control. Button
 * clicks and resizes go only to the host's callbacks. A folder picked in the tree reaches the
 * attached list view only when the host admits a command. SetArchivePath must come before
 * ResetTree, which builds the root from that path; AddFoldersFromEntries then fills below that
 * root.
 */
#include "BrontalArchiveTreeView.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ArchiveFolderTreeCtrl.h"
#include "BrontalExplorerListView.h"
#include "PathTexts.h"
#include "StringTable.h"
#include "WxText.h"

CBrontalArchiveTreeView::CBrontalArchiveTreeView(wxWindow* parent, TreeViewHost host)
    : wxPanel(parent, wxID_ANY), host_(std::move(host)) {
  auto* caption = new wxPanel(this, 1003);
  caption->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  auto* title = new wxStaticText(caption, wxID_ANY, ToWx(LoadString(437)));
  title->SetFont(title->GetFont().Bold());
  infoButton_ = new wxBitmapButton(
      caption, 674, wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_BUTTON, wxSize(16, 16)),
      wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  toolTip_.Create(this);
  toolTip_.AddTool(infoButton_, 461, 1);
  auto* closeButton = new wxBitmapButton(
      caption, wxID_ANY, wxArtProvider::GetBitmapBundle(wxART_CLOSE, wxART_BUTTON, wxSize(16, 16)),
      wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  closeButton->SetToolTip("Click to close the ZIP Folders Tree");
  auto* captionSizer = new wxBoxSizer(wxHORIZONTAL);
  captionSizer->Add(title, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  captionSizer->Add(infoButton_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  captionSizer->Add(closeButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  caption->SetSizer(captionSizer);

  tree_ = new CArchiveFolderTreeCtrl(this, this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(caption, 0, wxEXPAND);
  sizer->Add(tree_, 1, wxEXPAND);
  SetSizer(sizer);

  infoButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    host_.showArchiveInfoTip(infoButton_->GetScreenRect());
  });
  closeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { host_.closePane(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Skip keeps the default handling, so the sizer still lays out the panel; the host gets the
    // new width.
    event.Skip();
    host_.paneResized(event.GetSize().x);
  });
  // archivePath_ is still empty here, so the pane starts with the open-an-archive root.
  ResetTree();
}

int CBrontalArchiveTreeView::ResetTree() {
  // Without an archive the lone root is a link to open one: no lines, no buttons.
  const long lines = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT;
  const long style = tree_->GetWindowStyleFlag();
  // An empty path removes the buttons and root lines and sets no-lines; a path restores both and
  // clears no-lines.
  tree_->SetWindowStyleFlag(archivePath_.empty() ? (style & ~lines) | wxTR_NO_LINES
                                                 : (style | lines) & ~wxTR_NO_LINES);
  tree_->Reset(archivePath_.empty() ? ToWx(LoadString(247))
                                    : ToWx(path_text::GetFileNamePart(archivePath_)));
  return 1;
}

int CBrontalArchiveTreeView::AddFoldersFromEntries(const FolderTree& folders) {
  // Frozen so the tree is drawn once, after every folder is in place.
  tree_->Freeze();
  tree_->AddFolders(folders);
  const wxTreeItemId root = tree_->GetRootItem();
  // An archive without folders still gets one child under its root, so the expanded root shows
  // something.
  if (!tree_->ItemHasChildren(root)) tree_->AppendItem(root, ToWx(LoadString(439)), 1, 2);
  tree_->Expand(root);
  tree_->Thaw();
  return 0;
}

void CBrontalArchiveTreeView::ShowFolder(const std::string& folder) {
  // Does nothing while no list view is attached or the host refuses the command.
  if (listView_ != nullptr && host_.admitCommand()) listView_->ShowFolder(folder);
}

void CBrontalArchiveTreeView::SelectFolderPath(const std::string& folder) {
  tree_->SelectFolderPath(folder);
}

void CBrontalArchiveTreeView::PromptOpenArchive() { host_.promptOpenArchive(); }
