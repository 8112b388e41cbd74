/*
 * The search form pane. It builds the form's controls, restores the two collapsible groups and the
 * last saved search from the profile, and runs a search as a ZipSearchWalk stepped in timer
 * slices. OnSearchNow checks the form, makes walk_, disables the form and starts the timer. Each
 * OnTimer tick steps the walk for a short budget and hands found records to the results panel, and
 * EndSearch stops the timer, drops walk_, reports the count and re-enables the form. Named search
 * projects are read from and written to the form by ReadForm and FillForm, and the project box
 * always lists what is currently saved.
 */
#include "BrontalSearchZipsPane.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include "BalloonHelp.h"
#include "SuiteKeys.h"
#include "BrontalSearchFormViewPanel.h"
#include "FileFacts.h"
#include "GtkGlue.h"
#include "MyHistoryComboBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "OpenZipSearchPrjDlg.h"
#include "PlaceList.h"
#include "ProgramProfile.h"
#include "SaveZipSearchPrjDlg.h"
#include "SearchZipsStrings.h"
#include "FoundZipTexts.h"
#include "WarnMessageBoxOnOff.h"
#include "WindowOperations.h"
#include "MessageBox.h"
#include "WxText.h"

namespace {

// The profile section holding all of this pane's settings.
constexpr char kSettings[] = "Settings";
constexpr char kLastSearchValue[] = "LastZipSearch";  // the project saved at the last exit
// One slice of the walk; the rest of the time the window handles its events.
constexpr auto kSliceBudget = std::chrono::milliseconds(20);
// Ties the pane's timer to OnTimer: both the timer and the Bind call use this id.
constexpr int kSliceTimerId = 256;

std::string PaneText(unsigned id) { return kSearchZipsStringTable.Load(id); }

// An unset or empty HOME gives "/". The result always ends in a slash, e.g. "/home/u" becomes
// "/home/u/".
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr && *home != '\0' ? home : "/";
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// Each of the three callbacks may be empty; every use below checks it before calling.
CBrontalSearchZipsPane::CBrontalSearchZipsPane(
    wxWindow* parent, CBrontalSearchFormViewPanel* results,
    std::function<void(const std::string&)> showStatus, std::function<void()> hidePane,
    std::function<void(const std::string&)> setProjectTitle)
    : wxPanel(parent, wxID_ANY),
      results_(results),
      showStatus_(std::move(showStatus)),
      hidePane_(std::move(hidePane)),
      setProjectTitle_(std::move(setProjectTitle)),
      sliceTimer_(this, kSliceTimerId) {
  // Read before BuildControls, which collapses each group according to these values. By default
  // the favorites group is open and the filters group is closed.
  favoritesExpanded_ = ProgramProfile().GetInt(kSettings, "FavoriteZIPSearch", 1) != 0;
  filtersExpanded_ = ProgramProfile().GetInt(kSettings, "ZipSearchFilter", 0) != 0;
  BuildControls();
  Bind(wxEVT_TIMER, &CBrontalSearchZipsPane::OnTimer, this, kSliceTimerId);
}

CBrontalSearchZipsPane::~CBrontalSearchZipsPane() {
  // The timer is stopped first so no slice runs while the pane is being torn down; then the
  // groups' last open states are written back.
  sliceTimer_.Stop();
  ProgramProfile().WriteInt(kSettings, "FavoriteZIPSearch", favoritesExpanded_ ? 1 : 0);
  ProgramProfile().WriteInt(kSettings, "ZipSearchFilter", filtersExpanded_ ? 1 : 0);
}

// A caption strip with a title and a close button; the button asks the owner to hide the pane
// through hidePane_ when it is set.
wxWindow* CBrontalSearchZipsPane::BuildCaption() {
  auto* caption = new wxPanel(this, wxID_ANY);
  caption->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
  auto* title = new wxStaticText(caption, wxID_ANY, "Search");
  title->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
  auto* close = new wxBitmapButton(caption, kCaptionCloseId,
                                   wxArtProvider::GetBitmap(wxART_CLOSE, wxART_BUTTON, wxSize(12, 12)),
                                   wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  close->SetToolTip("Close");
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (hidePane_) hidePane_(); });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(title, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  row->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
  caption->SetSizer(row);
  caption->SetMinSize(wxSize(-1, 19));
  return caption;
}

void CBrontalSearchZipsPane::BuildControls() {
  // The history boxes' parent keys are set before any history box below is created.
  CMyHistoryComboBox::SetParentKey(suite_keys::Path(suite_keys::kInPlaceHistories, "ComboBx\\"));
  CMyHistoryComboBoxExtended::SetParentKey(suite_keys::Path(suite_keys::kCommon, "ComboBxsEx\\"));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(BuildCaption(), 0, wxEXPAND);
  sizer->Add(new wxStaticText(this, 1004, "Search for ZIP Files..."), 0, wxALL, 6);

  auto* details = new wxStaticBoxSizer(wxVERTICAL, this, "Search Details...");
  details->GetStaticBox()->SetId(1048);
  wxWindow* box = details->GetStaticBox();
  details->Add(new wxStaticText(box, wxID_ANY, "&Named:"), 0, wxLEFT | wxTOP, 4);
  named_ = new CMyHistoryComboBox(box, kNamedId);
  named_->SetHistoryName("SearchIntoZIPSearch");
  details->Add(named_, 0, wxEXPAND | wxALL, 4);
  details->Add(new wxStaticText(box, wxID_ANY, "&Look In:"), 0, wxLEFT, 4);
  auto* lookRow = new wxBoxSizer(wxHORIZONTAL);
  lookIn_ = new CMyHistoryComboBoxExtended(box, kLookInId);
  lookIn_->SetHistoryName("LookIntoZIPSearch");
  auto* browse = new wxButton(box, kBrowseId, "&Browse");
  browse->SetBitmap(wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_BUTTON));
  lookRow->Add(lookIn_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  lookRow->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
  details->Add(lookRow, 0, wxEXPAND | wxALL, 4);
  includeSubfolders_ = new wxCheckBox(box, kIncludeSubfoldersId, "&Include Subfolders");
  details->Add(includeSubfolders_, 0, wxALL, 4);
  sizer->Add(details, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* inZip = new wxStaticBoxSizer(wxVERTICAL, this, "Search In ZIP Details...");
  inZip->GetStaticBox()->SetId(1049);
  inZip->Add(new wxStaticText(inZip->GetStaticBox(), wxID_ANY, "ZIP should\n&contain files:"), 0,
             wxLEFT | wxTOP, 4);
  contains_ = new CMyHistoryComboBox(inZip->GetStaticBox(), kContainsId);
  contains_->SetHistoryName("SearchOnlyContainingZIPSearch");
  // A preset is appended only when the box does not already hold it, so the presets are not added
  // twice.
  for (const char* preset : {"*.txt", "*.doc", "instal*.exe", "setup*.exe", "*.htm?"})
    if (contains_->FindItem(preset) < 0) contains_->Append(preset);
  inZip->Add(contains_, 0, wxEXPAND | wxALL, 4);
  sizer->Add(inZip, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

  filters_ = new wxCollapsiblePane(this, kFiltersGroupId, "ZIP File Filters >>");
  wxWindow* filterPane = filters_->GetPane();
  // Three columns per row: check box, value box and unit label; only the value box column grows.
  auto* filterGrid = new wxFlexGridSizer(3, 4, 4);
  filterGrid->AddGrowableCol(1);
  atLeastCheck_ = new wxCheckBox(filterPane, kAtLeastCheckId, "Size at least");
  atLeast_ = new CMyHistoryComboBox(filterPane, kAtLeastBoxId);
  atLeast_->SetHistoryName("FilterFileSizeAtLeast");
  atMostCheck_ = new wxCheckBox(filterPane, kAtMostCheckId, "Size at most");
  atMost_ = new CMyHistoryComboBox(filterPane, kAtMostBoxId);
  atMost_->SetHistoryName("FilterFileSizeAtMost");
  for (auto [check, combo] : {std::pair<wxWindow*, wxWindow*>{atLeastCheck_, atLeast_},
                              std::pair<wxWindow*, wxWindow*>{atMostCheck_, atMost_}}) {
    filterGrid->Add(check, 0, wxALIGN_CENTER_VERTICAL);
    filterGrid->Add(combo, 1, wxEXPAND);
    filterGrid->Add(new wxStaticText(filterPane, wxID_ANY, "KBytes"), 0, wxALIGN_CENTER_VERTICAL);
  }
  auto* filterSizer = new wxBoxSizer(wxVERTICAL);
  filterSizer->Add(filterGrid, 0, wxEXPAND | wxALL, 4);
  filterPane->SetSizer(filterSizer);
  sizer->Add(filters_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

  favorites_ = new wxCollapsiblePane(this, kFavoritesGroupId, "Favorite ZIP Searches >>");
  wxWindow* favPane = favorites_->GetPane();
  auto* favSizer = new wxBoxSizer(wxVERTICAL);
  auto* switchRow = new wxBoxSizer(wxHORIZONTAL);
  switchRow->Add(new wxStaticText(favPane, wxID_ANY, "Switch to:"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  // The box offers the saved searches themselves (as Open Search does): a
  // history of names would keep deleted ones and miss those saved meanwhile.
  project_ = new wxComboBox(favPane, kProjectBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            nullptr, wxCB_DROPDOWN);
  switchRow->Add(project_, 1, wxALIGN_CENTER_VERTICAL);
  favSizer->Add(switchRow, 0, wxEXPAND | wxALL, 4);
  // A narrow pane wraps the buttons rather than cutting their labels.
  auto* projectButtons = new wxWrapSizer(wxHORIZONTAL);
  projectButtons->Add(new wxButton(favPane, kOpenSearchId, "&Open Search"), 0, wxRIGHT | wxBOTTOM, 4);
  projectButtons->Add(new wxButton(favPane, kSaveSearchId, "&Save Search"), 0, wxRIGHT | wxBOTTOM, 4);
  projectButtons->Add(new wxButton(favPane, kDeleteSearchId, "&Delete Search"), 0, wxBOTTOM, 4);
  favSizer->Add(projectButtons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  favPane->SetSizer(favSizer);
  sizer->Add(favorites_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

  auto* actions = new wxBoxSizer(wxHORIZONTAL);
  searchNow_ = new wxButton(this, kSearchNowId, "Search &Now");
  actions->Add(searchNow_, 1, wxRIGHT, 6);
  actions->Add(new wxButton(this, kClearFormId, "&Clear Form"), 1);
  sizer->Add(actions, 0, wxEXPAND | wxALL, 6);
  SetSizer(sizer);

  // Collapse takes the collapsed state, so each value is the inverse of the stored open state; the
  // labels are then set to match.
  filters_->Collapse(!filtersExpanded_);
  favorites_->Collapse(!favoritesExpanded_);
  UpdateGroupLabels();
  // One handler serves both groups and tells them apart by the event's object.
  Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &CBrontalSearchZipsPane::OnGroupChanged, this);

  tips_.Create(this);
  tips_.AddTool(lookIn_, 443, 1);
  tips_.AddTool(favorites_, 444, 1);
  tips_.AddTool(includeSubfolders_, 445, 1);
  tips_.AddTool(browse, 446, 1);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearchNow(); }, kSearchNowId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearForm(); }, kClearFormId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenProject(); }, kOpenSearchId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveProject(); }, kSaveSearchId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteProject(); }, kDeleteSearchId);
  project_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnProjectSelected(); });
  // Search Now needs a name mask and a folder (and stays on while a search runs, to stop it).
  searchNow_->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    event.Enable(IsSearching() ||
                 (!named_->GetValue().IsEmpty() && !lookIn_->GetValue().IsEmpty()));
  });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    event.Enable(!IsSearching() && !project_->GetValue().IsEmpty());
  }, kDeleteSearchId);

  // Drive places go into the look-in history first and the defaults are set next. The search saved
  // at the last exit then replaces the defaults, but only when it is still among the saved
  // projects, so a deleted one is not loaded.
  FillDriveList();
  lookIn_->SetValue(ToWx(HomeFolder()));
  includeSubfolders_->SetValue(true);
  named_->SetValue("*.zip");
  project_->SetValue(kDefaultProjectName);
  // The form comes back as it was left: the search saved at the last exit.
  const std::string last = ProgramProfile().GetString(kSettings, kLastSearchValue, "");
  const std::vector<std::string> saved = ListZipSearchProjects();
  if (!last.empty() && std::find(saved.begin(), saved.end(), last) != saved.end()) {
    LoadProject(last);
    project_->SetValue(ToWx(last));
  }
  ListSavedProjects();
}

// The saved searches, and the current one (saved when the program closes).
void CBrontalSearchZipsPane::ListSavedProjects() {
  // The shown name is kept. When it is not a saved project, such as the default name, it is put
  // first so it can still be picked. SetValue puts it back after Set replaces the items.
  const wxString shown = project_->GetValue();
  wxArrayString names;
  for (const std::string& name : ListZipSearchProjects()) names.Add(ToWx(name));
  if (!shown.empty() && names.Index(shown) == wxNOT_FOUND) names.Insert(shown, 0);
  project_->Set(names);
  project_->SetValue(shown);
}

void CBrontalSearchZipsPane::FillDriveList() {
  for (const Place& place : CurrentPlaces()) lookIn_->AddToHistory(place.root, false);
}

void CBrontalSearchZipsPane::OnGroupChanged(wxCollapsiblePaneEvent& event) {
  // IsCollapsed is read after the change, so these hold each group's new state.
  if (event.GetEventObject() == filters_) filtersExpanded_ = !filters_->IsCollapsed();
  if (event.GetEventObject() == favorites_) favoritesExpanded_ = !favorites_->IsCollapsed();
  UpdateGroupLabels();
  Layout();
  Refresh();
}

void CBrontalSearchZipsPane::UpdateGroupLabels() {
  filters_->SetLabel(filters_->IsCollapsed() ? "ZIP File Filters >>" : "ZIP File Filters <<");
  favorites_->SetLabel(favorites_->IsCollapsed() ? "Favorite ZIP Searches >>"
                                                 : "Favorite ZIP Searches <<");
}

void CBrontalSearchZipsPane::SetFlatButtons(bool flat) {
  // GTK keeps a button's relief apart from wx's border style, so it is set directly.
  for (wxWindow* window : {FindWindow(kClearFormId), FindWindow(kSearchNowId), FindWindow(kBrowseId),
                           FindWindow(kOpenSearchId), FindWindow(kSaveSearchId),
                           FindWindow(kDeleteSearchId)})
    gtk_glue::SetButtonFlat(window, flat);
  Refresh();
}

void CBrontalSearchZipsPane::EnableControls(bool enable) {
  // Search Now is not in this list, so it stays usable to stop a running search; Delete Search is
  // governed by its own UI update handler. An id with no window is skipped.
  for (int id : {kLookInId, kNamedId, kContainsId, kIncludeSubfoldersId, kBrowseId, kAtLeastCheckId,
                 kAtLeastBoxId, kAtMostCheckId, kAtMostBoxId, kProjectBoxId, kOpenSearchId,
                 kSaveSearchId, kClearFormId})
    if (wxWindow* window = FindWindow(id)) window->Enable(enable);
}

// Returns true with 0 when the box is unchecked, and true with the parsed value when the text is a
// whole number of KBytes. Otherwise it warns, focuses the box and returns false, and the caller
// abandons the search.
bool CBrontalSearchZipsPane::ReadSizeLimit(wxCheckBox* check, CMyHistoryComboBox* box,
                                           const char* label, uint64_t* bytes) {
  *bytes = 0;
  if (!check->GetValue()) return true;
  if (ParseKilobytes(FromWx(box->GetValue()), bytes)) return true;
  wxMessageBox(ToWx(FormatTextOf("%s: '%s' is not a whole number of KBytes.", label,
                                 FromWx(box->GetValue()))),
               "Brontal Explorer Search ZIPs", wxOK | wxICON_WARNING, this);
  box->SetFocus();
  return false;
}

void CBrontalSearchZipsPane::OnSearchNow() {
  // A second press while the walk runs only asks it to stop. The next slice then reports Stopped,
  // and EndSearch runs from OnTimer.
  if (IsSearching()) {
    walk_->RequestStop();  // read by the next slice
    return;
  }
  ZipSearchCriteria criteria;
  criteria.includeSubfolders = includeSubfolders_->GetValue();
  criteria.startFolder = FromWx(lookIn_->GetValue());
  criteria.namePattern = FromWx(named_->GetValue());
  criteria.containsPattern = FromWx(contains_->GetValue());
  // The first limit that fails stops the check, so only one warning is shown.
  if (!ReadSizeLimit(atLeastCheck_, atLeast_, "Size at least", &criteria.minimumBytes) ||
      !ReadSizeLimit(atMostCheck_, atMost_, "Size at most", &criteria.maximumBytes))
    return;
  if (criteria.startFolder.empty() || criteria.namePattern.empty()) return;
  // A slash is appended before the folder is classified, e.g. "/data" becomes "/data/".
  if (criteria.startFolder.back() != '/') criteria.startFolder += '/';
  // The list is asked about before it is touched: No keeps it, and what the
  // status bar says of it.
  if (file_facts::ClassifyPath(criteria.startFolder) != PATH_FOLDER) {
    CWarnMessageBoxOnOff warning(149, 150, "LookInFolderNotValid", this, criteria.startFolder, true);
    // OK clears both the list and the form; any other answer keeps both. No search starts either
    // way.
    if (warning.DoModal() == IDOK) {
      ClearList();
      OnClearForm();
    }
    return;
  }
  // Earlier rows and their status text go before the new walk begins.
  ClearList();
  // The history gets the text as typed, without the slash appended above.
  lookIn_->AddToHistory(FromWx(lookIn_->GetValue()), false);
  walk_ = std::make_unique<ZipSearchWalk>(std::move(criteria));
  EnableControls(false);
  searchNow_->SetLabel(ToWx(PaneText(447)));
  // A 1 ms timer runs the slices back to back, and the window handles its events between them.
  sliceTimer_.Start(1);
}

void CBrontalSearchZipsPane::OnTimer(wxTimerEvent&) {
  // A tick already queued after EndSearch finds no walk and does nothing.
  if (!walk_) return;
  std::vector<FoundZipRecord> found;
  const ZipSearchWalk::Progress progress = walk_->Step(kSliceBudget, &found);
  if (!found.empty()) {
    // Freezing the panel makes it repaint once for the whole batch of this slice rather than once
    // per row.
    results_->Freeze();
    for (const FoundZipRecord& record : found) results_->AddResult(record);
    results_->Thaw();
  }
  // TakeFolderChange reports whether the walk has reached a new folder since it was last asked, so
  // the status changes only then.
  if (walk_->TakeFolderChange() && showStatus_)
    showStatus_(SearchProgressStatus(walk_->currentFolder(), walk_->foundCount()));
  // Any result other than Running ends the search; only Stopped marks it as stopped by the user.
  if (progress != ZipSearchWalk::Progress::Running)
    EndSearch(progress == ZipSearchWalk::Progress::Stopped);
}

void CBrontalSearchZipsPane::EndSearch(bool stopped) {
  sliceTimer_.Stop();
  // The count and the damaged-archive note are taken before walk_ is released, since nothing is
  // left to ask afterwards; with no walk they are 0 and empty.
  const uint64_t count = walk_ ? walk_->foundCount() : 0;
  const std::string damaged = walk_ ? DamagedArchivesNote(walk_->damagedCount(), walk_->damaged()) : "";
  walk_.reset();
  if (showStatus_) showStatus_(SearchEndStatus(stopped, count) + damaged);
  EnableControls(true);
  searchNow_->SetLabel("Start Search");
}

void CBrontalSearchZipsPane::StopSearch() {
  // For callers outside the pane: it ends a running search at once, without waiting for the next
  // slice.
  if (IsSearching()) EndSearch(true);
}

void CBrontalSearchZipsPane::OnClearForm() {
  // The user is asked only when there are rows. Answering No keeps the rows, but the form fields
  // are cleared regardless.
  if (results_->GetResultCount() > 0) {
    CWarnMessageBoxOnOff question(130, 132, "ClearTheList", this, "", true);
    if (question.DoModal() == IDOK) ClearList();
  }
  lookIn_->SetValue("");
  named_->SetValue("");
  contains_->SetValue("");
  atLeast_->SetValue("");
  atMost_->SetValue("");
}

void CBrontalSearchZipsPane::ClearList() {
  results_->ClearResults();
  // The count of the last search went with its rows.
  if (showStatus_) showStatus_("");
}

void CBrontalSearchZipsPane::OnBrowse() {
  // Browsing starts at the home folder; an empty result from a cancelled browse leaves the history
  // unchanged.
  const std::string folder = BrowseForFolder(this, 147, HomeFolder());
  if (folder.empty()) return;
  lookIn_->AddToHistory(folder, true);
}

// The size limits are saved as the typed texts, not as parsed numbers, so a project keeps whatever
// was in the boxes. FillForm sets the same fields back.
ZipSearchProject CBrontalSearchZipsPane::ReadForm() const {
  ZipSearchProject project;
  project.lookIn = FromWx(lookIn_->GetValue());
  project.named = FromWx(named_->GetValue());
  project.atLeastText = FromWx(atLeast_->GetValue());
  project.atMostText = FromWx(atMost_->GetValue());
  project.contains = FromWx(contains_->GetValue());
  project.includeSubfolders = includeSubfolders_->GetValue();
  project.atLeastChecked = atLeastCheck_->GetValue();
  project.atMostChecked = atMostCheck_->GetValue();
  return project;
}

void CBrontalSearchZipsPane::FillForm(const ZipSearchProject& project) {
  lookIn_->SetValue(ToWx(project.lookIn));
  named_->SetValue(ToWx(project.named));
  contains_->SetValue(ToWx(project.contains));
  includeSubfolders_->SetValue(project.includeSubfolders);
  atLeastCheck_->SetValue(project.atLeastChecked);
  atMostCheck_->SetValue(project.atMostChecked);
  atLeast_->SetValue(ToWx(project.atLeastText));
  atMost_->SetValue(ToWx(project.atMostText));
}

std::string CBrontalSearchZipsPane::GetProjectName() const { return FromWx(project_->GetValue()); }

void CBrontalSearchZipsPane::SaveProject() {
  const ZipSearchProject project = ReadForm();
  std::string name = GetProjectName();
  // With no name shown, one is asked for. A cancelled dialog or an empty name writes nothing and
  // leaves the box as it was.
  if (name.empty()) {
    CVornelSaveZipSearchPrj dialog(this);
    if (dialog.ShowModal() != wxID_OK) return;  // nothing is written
    name = dialog.GetProjectName();
    if (name.empty()) return;
  }
  // The name is shown before the list is rebuilt, so ListSavedProjects keeps it as the shown
  // value.
  project_->SetValue(ToWx(name));
  SaveZipSearchProject(name, project);
  ListSavedProjects();
}

void CBrontalSearchZipsPane::SaveForNextStart() {
  // When no name is shown this may open the save dialog. The name is recorded for the next start
  // only if it really is among the saved projects; otherwise an empty value is written, so the
  // next start uses the defaults.
  SaveProject();
  // Empty when no project was saved (its name asked for and not given).
  const std::string name = GetProjectName();
  const std::vector<std::string> saved = ListZipSearchProjects();
  const bool kept = !name.empty() && std::find(saved.begin(), saved.end(), name) != saved.end();
  ProgramProfile().WriteString(kSettings, kLastSearchValue, kept ? name : std::string());
}

bool CBrontalSearchZipsPane::LoadProject(const std::string& name) {
  // An empty name loads nothing; any other name fills the form with whatever LoadZipSearchProject
  // returns for it.
  if (name.empty()) return false;
  FillForm(LoadZipSearchProject(name));
  return true;
}

void CBrontalSearchZipsPane::DeleteProject() {
  CWarnMessageBoxOnOff question(129, 131, "deLeteCurProj", this, "", true);
  // The question comes first; a shown name is only required after the user confirms.
  if (question.DoModal() != IDOK) return;
  const std::string name = GetProjectName();
  if (name.empty()) return;
  DeleteZipSearchProject(name);
  // The save at exit must not bring the deleted project back.
  project_->SetValue("");
  ListSavedProjects();
}

void CBrontalSearchZipsPane::ShowBalloonNear(wxWindow* control, const std::string& name) {
  const wxRect rect = control->GetScreenRect();
  // The balloon points at the centre of the given control.
  CBalloonHelp::Launch(PaneText(139), FormatText(PaneText(140), {name}),
                       wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2),
                       CBalloonHelp::kInformationIcon, 0x1088, nullptr, "", 3000);
}

void CBrontalSearchZipsPane::OnProjectSelected() {
  const int selection = project_->GetSelection();
  // A name typed into the box has no selection index, so the handler ignores it.
  if (selection == wxNOT_FOUND) return;
  const std::string name = FromWx(project_->GetString(selection));
  LoadProject(name);
  // The chosen name is set again after loading, so the box shows it.
  project_->SetValue(ToWx(name));
  if (showStatus_) showStatus_(FormatText(PaneText(143), {name}));
  if (setProjectTitle_) setProjectTitle_(name);
  ShowBalloonNear(project_, name);
}

void CBrontalSearchZipsPane::OpenProject() {
  // Works like picking from the box, but the name comes from the open dialog and the status uses a
  // different text.
  CVornelOpenZipSearchPrj dialog(this);
  if (dialog.ShowModal() != wxID_OK) return;
  const std::string name = dialog.GetChosenName();
  if (name.empty()) return;
  LoadProject(name);
  project_->SetValue(ToWx(name));
  if (showStatus_) showStatus_(FormatText(PaneText(448), {name}));
  if (setProjectTitle_) setProjectTitle_(name);
  ShowBalloonNear(project_, name);
}
