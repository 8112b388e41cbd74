/*
 * Shows and edits the user's list of favourite archive paths, kept in a FavoritesStore that every
 * dialog shares. The constructor loads the stored rows and may put the open archive on top. It
 * then picks an explanation text for the case found, selects the first row and binds the buttons.
 * Save and Open both write every row through SaveFavorites and then end the dialog with the
 * selected path in pathToOpen_. Run opens that path only after the dialog is destroyed. The list's
 * column width is read from the profile, captured when an archive is opened, and written back by
 * the destructor.
 */
#include "ArchiveFavoritesDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "ArchiveRecords.h"
#include "BrontalExplorerListView.h"
#include "DialogLayout.h"
#include "FavoritesStore.h"
#include "FileFacts.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "PathTexts.h"
#include "ProfileStore.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"
#include "XTendedFileDlg.h"

namespace {

constexpr char kSettings[] = "Settings";
constexpr char kColumnWidthValue[] = "FavColumnSize";
// These are function-local statics, so the registry values and the store are made on first use and
// every dialog in the process shares them.
FavoritesStore& Store() {
  static RegistryFavoriteValues values;
  static FavoritesStore store(values);
  return store;
}

}  // namespace

CBrontalArchiveFavoritesDlg::CBrontalArchiveFavoritesDlg(wxWindow* parent, const std::string& initialPath)
    : wxDialog(parent, wxID_ANY, "Favorites - Most Used ZIP Files", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      initialPath_(initialPath) {
  // The default is 300 when no width is stored.
  columnWidth_ = static_cast<int>(ExplorerProfile().ReadInt(kSettings, kColumnWidthValue, 300));

  auto* title = new wxStaticText(this, kTitle, ToWx(LoadString(1326)));
  auto* explanation = new wxStaticText(this, kExplanation, wxString());
  auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
  titleRow->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_ADD_BOOKMARK, wxART_OTHER,
                                                                            FromDIP(wxSize(32, 32)))),
                0, wxRIGHT, 8);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(title, 0, wxEXPAND | wxBOTTOM, 4);
  texts->Add(explanation, 0, wxEXPAND);
  titleRow->Add(texts, 1, wxEXPAND);

  auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this);
  // The list and its buttons are children of the static box, which wxStaticBoxSizer expects of the
  // controls it holds.
  list_ = new wxListCtrl(group->GetStaticBox(), kList, wxDefaultPosition, FromDIP(wxSize(420, 200)),
                         wxLC_REPORT);
  list_->InsertColumn(0, ToWx(LoadString(167)), wxLIST_FORMAT_LEFT, columnWidth_);
  group->Add(list_, 1, wxEXPAND | wxALL, 4);
  auto* rowButtons = new wxBoxSizer(wxVERTICAL);
  auto* open = new wxButton(group->GetStaticBox(), kOpenButton, "Open ZIP");
  auto* remove = new wxButton(group->GetStaticBox(), kRemoveButton, "Remove ZIP");
  rowButtons->Add(open, 0, wxEXPAND | wxBOTTOM, 4);
  rowButtons->Add(remove, 0, wxEXPAND);
  group->Add(rowButtons, 0, wxALL, 4);

  // UpdateItemCount replaces this placeholder before the dialog is shown.
  count_ = new wxStaticText(this, kCount, "0 file(s) in favorites.");
  auto* browse = new wxButton(this, kBrowseButton, "&Browse ZIP");
  auto* save = new wxButton(this, wxID_OK, "&Save");
  save->SetDefault();
  for (wxWindow* bold : {static_cast<wxWindow*>(title), static_cast<wxWindow*>(browse),
                         static_cast<wxWindow*>(save)})
    MakeBold(bold);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(browse, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(save, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kHelpButton, "Help"), 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(titleRow, 0, wxEXPAND | wxALL, 10);
  top->Add(group, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(count_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(new wxStaticLine(this, 1279), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);

  // The stored list, with the open archive offered on top when it is not in it.
  const FavoritesStore::Loaded loaded = Store().Load(initialPath_);
  // Stored rows are appended in stored order.
  for (const std::string& path : loaded.rows)
    list_->InsertItem(list_->GetItemCount(), ToWx(path));
  const std::string fileName = path_text::GetFileNamePart(initialPath_);
  std::string text;
  // Cases, in order: the open archive is not stored and the list has room, so it goes on top and
  // message 418 names it; no room, message 8146; the list is empty, message 333; the archive is
  // already stored, message 417; no archive was given, message 142. Example: given /x/a.zip and
  // three stored rows without it, the list gets four rows with /x/a.zip first, and the text uses
  // its file-name part.
  if (!loaded.found && !initialPath_.empty()) {
    if (list_->GetItemCount() < FavoritesStore::kCapacity) {
      list_->InsertItem(0, ToWx(initialPath_));
      text = FormatString(418, fileName);
    } else {
      text = LoadString(8146);
    }
  } else if (list_->GetItemCount() == 0) {
    text = LoadString(333);
  } else if (!initialPath_.empty()) {
    text = FormatString(417, fileName);
  } else {
    text = LoadString(142);
  }
  explanation->SetLabel(ToWx(text));
  explanation->Wrap(FromDIP(480));

  // Tooltips are added only when the balloon control could be created; the dialog works without
  // them.
  if (toolTip_.Create(this)) {
    toolTip_.AddTool(open, 675, 1);
    toolTip_.AddTool(save, 676, 1);
    toolTip_.AddTool(remove, 677, 1);
    toolTip_.AddTool(browse, 678, 1);
    toolTip_.AddTool(list_, 679, 1);
  }
  UpdateItemCount();
  // The first row is selected so Open and Save act on it without a click; an inserted open archive
  // is that row.
  if (list_->GetItemCount() > 0) list_->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  SetSizerAndFit(top);
  SetMinSize(GetSize());
  CentreOnParent();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenSelectedFavorite(); }, kOpenButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kRemoveButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseButton);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowExplorerHelp("explorer favorites_zipfilesdlg.html"); },
       kHelpButton);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OpenSelectedFavorite(); });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { EnableRowButtons(true); });
  // A deselection leaves the buttons enabled while another row is still selected.
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { EnableRowButtons(FirstSelected() >= 0); });
}

CBrontalArchiveFavoritesDlg::~CBrontalArchiveFavoritesDlg() {
  ExplorerProfile().WriteInt(kSettings, kColumnWidthValue, columnWidth_);
}

void CBrontalArchiveFavoritesDlg::Run(wxWindow* parent, const std::string& initialPath) {
  std::string chosen;
  {
    // The dialog lives in this inner scope, so its destructor, which stores the column width, runs
    // before the archive is opened.
    CBrontalArchiveFavoritesDlg dialog(parent, initialPath);
    dialog.ShowModal();
    chosen = dialog.GetPathToOpen();
  }
  // Opened once the dialog is gone, so the listing's own windows stand alone.
  if (CMainFrame* frame = GetMainFrame(); frame != nullptr && !chosen.empty()) frame->OpenArchive(chosen, "");
}

std::vector<std::string> CBrontalArchiveFavoritesDlg::Rows() const {
  std::vector<std::string> rows;
  // The rows in on-screen order, which is the order SaveFavorites writes them.
  for (long i = 0; i < list_->GetItemCount(); ++i) rows.push_back(FromWx(list_->GetItemText(i)));
  return rows;
}

long CBrontalArchiveFavoritesDlg::FirstSelected() const {
  // Returns -1 when no row is selected.
  return list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CBrontalArchiveFavoritesDlg::EnableRowButtons(bool enable) {
  FindWindow(kOpenButton)->Enable(enable);
  FindWindow(kRemoveButton)->Enable(enable);
}

void CBrontalArchiveFavoritesDlg::UpdateItemCount() {
  const int count = list_->GetItemCount();
  count_->SetLabel(ToWx(FormatString(414, count)));
  // The row buttons depend only on whether rows exist, not on whether one is selected.
  EnableRowButtons(count != 0);
}

bool CBrontalArchiveFavoritesDlg::SaveFavorites() {
  // A negative result means every row was written. Otherwise the result is the index of the value
  // that failed: an index at or past kCapacity means too many rows (message 8146). A lower index
  // names that stored value, e.g. failed 3 gives message 8145 with ValueName(3).
  const int failed = Store().Save(Rows());
  if (failed < 0) return true;
  // Nothing stored is deleted after a failed write; the user is told.
  const std::string reason = failed >= FavoritesStore::kCapacity
                                 ? LoadString(8146)
                                 : FormatString(8145, FavoritesStore::ValueName(failed));
  ShowMessageBox(this, reason, LoadString(409), MB_OK | MB_ICONERROR);
  return false;
}

void CBrontalArchiveFavoritesDlg::OnSave() {
  if (!SaveFavorites()) return;
  // Save without a selection: the list is written; No to the warning closes.
  if (OpenSelectedFavorite() == kDeclined) EndModal(wxID_OK);
}

CBrontalArchiveFavoritesDlg::OpenOutcome CBrontalArchiveFavoritesDlg::OpenSelectedFavorite() {
  // The width is captured here, the step every Save and Open passes through; Cancel keeps the
  // width read at start.
  columnWidth_ = list_->GetColumnWidth(0);
  const long row = FirstSelected();
  if (row < 0) {
    CWarnMessageBoxOnOff warning(409, 146, "FavouritesDlg2", this, {}, false);
    // OK on the warning means the user will pick a row, so the dialog stays open.
    return warning.DoModal() == IDOK ? kStays : kDeclined;
  }
  const std::string path = FromWx(list_->GetItemText(row));
  // Open writes the list first too, so opening an archive keeps the edits; an empty row or a
  // failed write keeps the dialog open.
  if (path.empty() || !SaveFavorites()) return kStays;
  CMainFrame* frame = GetMainFrame();
  CBrontalExplorerListView* listView = frame != nullptr ? frame->GetListView() : nullptr;
  // The archive open already is not opened again.
  if (listView == nullptr || listView->GetArchivePath() != path) pathToOpen_ = path;
  EndModal(wxID_OK);
  return kOpened;
}

void CBrontalArchiveFavoritesDlg::OnRemove() {
  // An empty list and a missing selection get separate warnings, each with its own key for turning
  // it off.
  if (list_->GetItemCount() == 0) {
    CWarnMessageBoxOnOff(409, 408, "FavouritesDlg1", this, {}, false).DoModal();
    return;
  }
  if (FirstSelected() < 0) {
    CWarnMessageBoxOnOff(409, 146, "FavouritesDlg2", this, {}, false).DoModal();
    return;
  }
  // The highest row first, so no deletion moves a row still to go.
  std::vector<long> rows;
  // Each selected row goes to the front, so rows 1, 4 and 6 are collected as 6, 4, 1, and deleting
  // in that order leaves each later index valid.
  for (long row = FirstSelected(); row >= 0; row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.insert(rows.begin(), row);
  for (const long row : rows) list_->DeleteItem(row);
  UpdateItemCount();
}

void CBrontalArchiveFavoritesDlg::OnBrowse() {
  CMainFrame* frame = GetMainFrame();
  const std::string filter = ArchiveFilterText();
  CXTendedFileDlg dialog(true, "Zip", "", CXTendedFileDlg::kExplorer, filter, this);
  dialog.SetApplication(frame != nullptr ? static_cast<wxWindow*>(frame) : this,
                        frame != nullptr ? frame->GetRecentFiles() : nullptr);
  // Filter index 1 is preselected.
  dialog.SetFilterIndex(1);
  std::string path;
  const unsigned flags = CXTendedFileDlg::kHideReadOnly | CXTendedFileDlg::kFileMustExist | CXTendedFileDlg::kExplorer;
  if (!dialog.PromptFileName(this, path, filter, flags, 155, true) || path.empty()) return;
  // Capacity is checked only after a file has been picked; a full list shows message 8146 and adds
  // nothing.
  if (list_->GetItemCount() >= FavoritesStore::kCapacity) {
    ShowMessageBox(this, LoadString(8146), LoadString(409), MB_OK | MB_ICONWARNING);
    return;
  }
  // The path is passed with the chosen filter's index to WithFilterExtension, and the result must
  // exist on disk before it is put on top of the list.
  path = FavoritesStore::WithFilterExtension(path, dialog.GetFilterIndex());
  if (!file_facts::FileExists(path)) return;
  list_->InsertItem(0, ToWx(path));
  UpdateItemCount();
}
