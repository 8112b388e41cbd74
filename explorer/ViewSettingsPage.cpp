/*
 * Builds the settings sheet's View page. The column boxes act on the list at once: each tick
 * toggles its column through the list command that ListViewColumnTable gives, and Default Columns
 * toggles each command DefaultColumnsCommands returns for the current columns, then re-reads the
 * ticks. The appearance choices only edit the page's ListAppearance copy, decoded from the working
 * record's extended flags in OnInitDialog. OnOK hands that copy to the list and encodes it back
 * into the record's flags.
 */
#include "ViewSettingsPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "BrontalExplorerListView.h"
#include "DialogLayout.h"
#include "ListColumns.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

// The column boxes in the page's order: the kinds, with their boxes' labels.
struct ColumnBox {
  // Index into ListViewColumnTable, which gives the box's control id and the list command that
  // toggles the column.
  int kind;
  const char* text;
};
// The boxes fill the four-column grid row by row in this order.
constexpr ColumnBox kColumnBoxes[] = {
    {COL_NAME, "Name"},          {COL_ORIGINAL, "&Original"}, {COL_COMPRESSED, "&Compressed"},
    {COL_MODIFIED, "&Modified"}, {COL_TYPE, "&Type"},         {COL_RATIO, "&Ratio"},
    {COL_CRC, "&CRC"},           {COL_METHOD, "M&ethod"},     {COL_ENCRYPTION, "&Encryption"},
    {COL_ATTRIBUTE, "Attri&butes"}, {COL_PATH, "Pat&h"},
};
// Index i is the i-th underline radio; the appearance's underline value is matched against this
// table to find the radio to check.
constexpr int kUnderlineStyles[3] = {kUnderlineNever, kUnderlineAtPointer, kUnderlineAlways};

}  // namespace

CViewSettingsPage::CViewSettingsPage(CProgramSettings& working, CBrontalExplorerListView* list)
    : CSettingsPage(389, working), list_(list) {}

bool CViewSettingsPage::OnInitDialog() {
  // Without a list the appearance stays default-constructed instead of being decoded from the
  // record.
  appearance_ = list_ != nullptr ? ListAppearance::Decode(working_.GetListViewExtendedFlags()) : ListAppearance{};

  auto* heading = new wxStaticText(this, 1182, "Change the way to open, select the List Items...");
  MakeBold(heading);
  wxStaticBoxSizer* columns = BoldGroup(this, "List Columns");
  wxWindow* box = columns->GetStaticBox();
  // Four columns, with gaps of 4 between rows and 12 between columns, scaled for DPI.
  auto* grid = new wxGridSizer(4, FromDIP(4), FromDIP(12));
  for (const ColumnBox& row : kColumnBoxes) {
    const int id = ListViewColumnTable()[row.kind].checkBoxId;
    auto* check = new wxCheckBox(box, id, row.text);
    grid->Add(check);
    // Name is always shown: its box is disabled and never bound, and ShowColumnTicks always ticks
    // it.
    if (row.kind == COL_NAME) {
      check->Disable();
      continue;
    }
    const int command = ListViewColumnTable()[row.kind].commandId;
    // The column toggles on the list immediately, not at OK.
    check->Bind(wxEVT_CHECKBOX, [this, command](wxCommandEvent&) {
      if (list_ != nullptr) list_->ToggleColumn(command);
    });
  }
  columns->Add(grid, 0, wxALL, FromDIP(4));
  auto* defaults = new wxButton(box, kDefaultColumnsButton, "&Default Columns");
  columns->Add(defaults, 0, wxALL, FromDIP(4));
  auto* tip = new wxStaticText(box, 1245,
                               "Tip: You could also right click on the header control in the Main List to Show or Hide Columns");
  MakeBold(tip);
  columns->Add(tip, 0, wxALL, FromDIP(4));

  wxStaticBoxSizer* general = BoldGroup(this, "General Appearance");
  box = general->GetStaticBox();
  auto* fullRow = new wxCheckBox(box, kFullRowCheck, "F&ull ListView Row Selection");
  auto* gridLines = new wxCheckBox(box, kGridCheck, "Show Grid Lines in ListView");
  general->Add(fullRow, 0, wxALL, FromDIP(3));
  general->Add(gridLines, 0, wxALL, FromDIP(3));

  wxStaticBoxSizer* selection = BoldGroup(this, "View selection");
  box = selection->GetStaticBox();
  // Two groups: how items open, then (created after them) the underline.
  auto* single = new wxRadioButton(box, kSingleClickRadio, "&Single Click to open files (point to select)",
                                   wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto* dbl = new wxRadioButton(box, kDoubleClickRadio, "&Double Click to open files (click to select)");
  // wxRB_GROUP on the first underline button starts a new group, so checking an underline choice
  // does not uncheck single or double click.
  underline_[0] = new wxRadioButton(box, kNeverUnderlineRadio, "&Never underline items", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
  underline_[1] = new wxRadioButton(box, kPointerUnderlineRadio, "&UnderLine Items when at mouse point");
  underline_[2] = new wxRadioButton(box, kAlwaysUnderlineRadio, "&Always underline File Names");
  selection->Add(single, 0, wxALL, FromDIP(3));
  // The underline radios are laid out indented between the single and double click buttons, under
  // Single Click.
  for (wxRadioButton* radio : underline_) selection->Add(radio, 0, wxLEFT, FromDIP(24));
  selection->Add(dbl, 0, wxALL, FromDIP(3));

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(heading, 0, wxALL, FromDIP(8));
  top->Add(columns, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  auto* lower = new wxBoxSizer(wxHORIZONTAL);
  lower->Add(general, 1, wxEXPAND | wxRIGHT, FromDIP(8));
  lower->Add(selection, 1, wxEXPAND);
  top->Add(lower, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  PlainFontInside(columns, {tip});
  PlainFontInside(general);
  PlainFontInside(selection);
  SetSizer(top);

  ShowColumnTicks();
  // The Path box is enabled only when the list is not in flat view.
  if (list_ != nullptr) FindWindow(ListViewColumnTable()[COL_PATH].checkBoxId)->Enable(!list_->IsFlatView());
  fullRow->SetValue(appearance_.fullRow);
  gridLines->SetValue(appearance_.grid);
  (appearance_.singleClick ? single : dbl)->SetValue(true);
  // An underline value missing from kUnderlineStyles leaves all three unchecked.
  for (int i = 0; i < 3; ++i) underline_[i]->SetValue(kUnderlineStyles[i] == appearance_.underline);
  // Underline choices are enabled only while single click is chosen; the click radios' handlers
  // keep this in step.
  EnableUnderline();

  defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (list_ == nullptr) return;
    for (const int command : DefaultColumnsCommands([this](int kind) { return list_->IsColumnShown(kind); }))
      list_->ToggleColumn(command);
    // Ticks are re-read from the list, since the toggles changed it directly.
    ShowColumnTicks();
  });
  fullRow->Bind(wxEVT_CHECKBOX, [this, fullRow](wxCommandEvent&) { appearance_.fullRow = fullRow->GetValue(); });
  gridLines->Bind(wxEVT_CHECKBOX, [this, gridLines](wxCommandEvent&) { appearance_.grid = gridLines->GetValue(); });
  single->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    appearance_.singleClick = true;
    EnableUnderline();
  });
  dbl->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    appearance_.singleClick = false;
    EnableUnderline();
  });
  for (int i = 0; i < 3; ++i)
    underline_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { appearance_.underline = kUnderlineStyles[i]; });
  return true;
}

void CViewSettingsPage::ShowColumnTicks() {
  for (const ColumnBox& row : kColumnBoxes) {
    // The cast holds only for the ids of boxes created in OnInitDialog, so this runs only after
    // that method has built them.
    auto* check = static_cast<wxCheckBox*>(FindWindow(ListViewColumnTable()[row.kind].checkBoxId));
    check->SetValue(row.kind == COL_NAME || (list_ != nullptr && list_->IsColumnShown(row.kind)));
  }
}

void CViewSettingsPage::EnableUnderline() {
  for (wxRadioButton* radio : underline_) radio->Enable(appearance_.singleClick);
}

void CViewSettingsPage::OnOK(CProgramSettings& record) {
  // With no list the record's flags are left untouched too.
  if (list_ == nullptr) return;
  list_->SetAppearance(appearance_);
  record.SetListViewExtendedFlags(appearance_.Encode(record.GetListViewExtendedFlags()));
}
