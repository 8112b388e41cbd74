/*
 * A wx panel that shows the search results list above a group holding a button and two labels; the
 * button starts the explorer program on each selected archive. The label texts are kept in members
 * and laid out again whenever the selection label's width changes. ShowTexts stores new texts and
 * resets fittedWidth_, FitTexts ellipsizes or wraps them to the current width, and a size handler
 * schedules FitTexts after each width change. The list's view style is set and read back through
 * four command numbers.
 */
#include "BrontalSearchFormViewPanel.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DesktopActions.h"
#include "PathTexts.h"
#include "RegistryKey.h"
#include "SearchZIPFilesListCtrl.h"
#include "SearchZipsStrings.h"
#include "WxText.h"

namespace {

// These four values are the only commands SetListView acts on and the only ones GetListView
// returns.
constexpr int kViewSmallIcons = 59408;
constexpr int kViewLargeIcons = 59409;
constexpr int kViewList = 59410;
constexpr int kViewDetails = 59411;

std::string Text(unsigned id) { return kSearchZipsStringTable.Load(id); }

}  // namespace

CBrontalSearchFormViewPanel::CBrontalSearchFormViewPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY) {
  list_ = new CVornelSearchZIPFilesListCtrl(this, kListId);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Zip Operations");
  group->GetStaticBox()->SetId(kGroupId);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* icon = new wxStaticBitmap(group->GetStaticBox(), kIconId,
                                  wxArtProvider::GetBitmap(wxART_HARDDISK, wxART_OTHER));
  auto* open = new wxButton(group->GetStaticBox(), kOpenButtonId, "Open With Brontal");
  auto* texts = new wxBoxSizer(wxVERTICAL);
  selectionLabel_ = new wxStaticText(group->GetStaticBox(), kSelectionLabelId, "");
  hintLabel_ = new wxStaticText(group->GetStaticBox(), kHintLabelId, "");
  // The column takes the width the row leaves; the texts wrap to it (a path is
  // shortened in its middle), so none is cut at the window's edge.
  for (wxStaticText* label : {selectionLabel_, hintLabel_}) label->SetMinSize(wxSize(FromDIP(60), -1));
  texts->Add(selectionLabel_, 0, wxEXPAND | wxBOTTOM, 4);
  texts->Add(hintLabel_, 0, wxEXPAND);
  row->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(open, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  row->Add(texts, 1, wxALIGN_CENTER_VERTICAL);
  group->Add(row, 0, wxEXPAND | wxALL, 4);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list_, 1, wxEXPAND | wxALL, 4);
  sizer->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  SetSizer(sizer);

  tips_.Create(this);
  tips_.AddTool(open, 442, 1);
  open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenSelected(); });
  // Re-asked on every UI update, this keeps the button enabled only while at least one row is
  // selected.
  open->Bind(wxEVT_UPDATE_UI,
             [this](wxUpdateUIEvent& event) { event.Enable(list_->GetSelectedItemCount() > 0); });
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OpenSelected(); });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &CBrontalSearchFormViewPanel::OnItemSelected, this);
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateSelectionTexts(); });
  // Skip lets the label's default size handling go on. The refit is deferred with CallAfter so it
  // runs once the new size has settled, and comparing against fittedWidth_ stops the refit's own
  // Layout from starting another refit at the same width.
  selectionLabel_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (event.GetSize().x != fittedWidth_) CallAfter([this] { FitTexts(); });
  });
  UpdateSelectionTexts();
}

void CBrontalSearchFormViewPanel::ShowTexts(const std::string& selection, const std::string& hint,
                                            bool selectionIsPath) {
  selectionText_ = selection;
  hintText_ = hint;
  selectionIsPath_ = selectionIsPath;
  // Setting -1 makes FitTexts refit even when the width is the same as last time, because the
  // texts themselves changed.
  fittedWidth_ = -1;
  FitTexts();
}

void CBrontalSearchFormViewPanel::FitTexts() {
  const int width = selectionLabel_->GetSize().x;
  // Before the first layout the width can be 0. Nothing is fitted then and fittedWidth_ is left as
  // it is, so the next size event does the fitting.
  if (width <= 0 || width == fittedWidth_) return;
  fittedWidth_ = width;
  const wxString selection = ToWx(selectionText_);
  if (selectionIsPath_) {
    // A path is kept on one line and shortened in its middle to the width; any other selection
    // text wraps onto more lines instead.
    selectionLabel_->SetLabel(wxControl::Ellipsize(selection, wxClientDC(selectionLabel_), wxELLIPSIZE_MIDDLE, width));
  } else {
    selectionLabel_->SetLabel(selection);
    selectionLabel_->Wrap(width);
  }
  hintLabel_->SetLabel(ToWx(hintText_));
  hintLabel_->Wrap(width);
  // The minimum height follows the wrapped best height, so the sizer gives room to any extra
  // lines; the minimum width stays at 60 DIP so the column can still narrow.
  for (wxStaticText* label : {selectionLabel_, hintLabel_})
    label->SetMinSize(wxSize(FromDIP(60), label->GetBestSize().y));
  Layout();
}

void CBrontalSearchFormViewPanel::AddResult(const FoundZipRecord& record) {
  list_->AddRow(record);
  // Only the first row added to an unselected list changes the prompt, from the empty-list text to
  // the filled-list one. Later rows leave the texts alone.
  if (list_->GetSelectedItemCount() == 0 && list_->GetItemCount() == 1) UpdateSelectionTexts();
}

void CBrontalSearchFormViewPanel::ClearResults() {
  list_->DeleteAllItems();
  UpdateSelectionTexts();
}

int CBrontalSearchFormViewPanel::GetResultCount() const { return list_->GetItemCount(); }

void CBrontalSearchFormViewPanel::UpdateSelectionTexts() {
  // While a row is selected its texts come from OnItemSelected; this only shows the prompt for no
  // selection.
  if (list_->GetSelectedItemCount() > 0) return;
  ShowTexts(Text(list_->GetItemCount() > 0 ? 134 : 152), std::string(), false);
}

void CBrontalSearchFormViewPanel::OnItemSelected(wxListEvent& event) {
  const std::string path = list_->RowPath(event.GetIndex());
  ShowTexts(FormatTextOf("Selected - '%s'", path), Text(133), true);
}

std::string CBrontalSearchFormViewPanel::GetInstallationFolder() {
  // As a function-local static, the registry value is read on the first call only and reused for
  // the rest of the run, even when it is empty.
  static const std::string folder = CRegistryKey().ReadString(
      HKEY_CURRENT_USER, "SOFTWARE\\Brontal\\Brontal Explorer v2.5", "InstallationFolder");
  return folder;
}

std::string CBrontalSearchFormViewPanel::ExplorerProgramPath() {
  std::string folder = GetInstallationFolder();
  if (folder.empty()) return path_text::GetFileBesideModule("BrontalExplorer");
  // Adds one slash only when the folder lacks it, e.g. "/opt/x" gives "/opt/x/BrontalExplorer".
  if (folder.back() != '/') folder += '/';
  return folder + "BrontalExplorer";
}

void CBrontalSearchFormViewPanel::OpenSelected() {
  // GetNextItem from -1 finds the first selected row; each later call continues after the row just
  // handled, until it returns -1.
  for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    list_->RefreshItem(row);
    // The path goes as one argument of its own; a failure is shown and the next row follows.
    desktop_actions::OpenWithParameters(ExplorerProgramPath(), {}, list_->RowPath(row));
  }
}

void CBrontalSearchFormViewPanel::SetListView(int command) {
  long style = wxLC_REPORT;
  switch (command) {
    case kViewSmallIcons: style = wxLC_SMALL_ICON; break;
    case kViewLargeIcons: style = wxLC_ICON; break;
    case kViewList: style = wxLC_LIST; break;
    case kViewDetails: style = wxLC_REPORT; break;
    // Any other command returns without touching the list's style.
    default: return;
  }
  // SetSingleStyle swaps the view flag while leaving the list's other style bits alone.
  list_->SetSingleStyle(style);
}

int CBrontalSearchFormViewPanel::GetListView() const {
  // Checked in a fixed order; a list with none of these three flags is reported as the details
  // view.
  if (list_->HasFlag(wxLC_SMALL_ICON)) return kViewSmallIcons;
  if (list_->HasFlag(wxLC_ICON)) return kViewLargeIcons;
  if (list_->HasFlag(wxLC_LIST)) return kViewList;
  return kViewDetails;
}
