/*
 * Builds a modal dialog that lists the saved searches and returns one of them to the caller. Open,
 * or a double-click on a row, stores the selected name and ends with wxID_OK. Delete removes the
 * selected project from disk and ends with wxID_CANCEL, so the caller gets no name back. Both
 * handlers save the dialog's position and size before closing, and the constructor restores them
 * when the dialog is built.
 */
#include "OpenZipSearchPrjDlg.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DialogPlacement.h"
#include "WxText.h"
#include "ZipSearchProjects.h"

namespace {
// Key under which the dialog's position and size are stored; the constructor and both handlers
// must use the same one.
constexpr char kPlacementSection[] = "BrontalOPenSearchZipsPlacement";
}

CVornelOpenZipSearchPrj::CVornelOpenZipSearchPrj(wxWindow* parent)
    : wxDialog(parent, 302, "Open ZIP Files Search Project", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Open Project...");
  group->GetStaticBox()->SetId(kGroupId);
  group->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "&Projects Saved:"), 0, wxALL, 4);
  list_ = new wxListBox(group->GetStaticBox(), kListId, wxDefaultPosition,
                        FromDIP(wxSize(280, 180)), 0, nullptr, wxLB_SINGLE);
  for (const std::string& name : ListZipSearchProjects()) list_->Append(ToWx(name));
  group->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* remove = new wxButton(this, kDeleteId, "&Delete");
  auto* open = new wxButton(this, wxID_OK, "&Open ZIP Project");
  open->SetDefault();
  buttons->Add(remove);
  buttons->AddStretchSpacer();
  buttons->Add(open, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(group, 1, wxEXPAND | wxALL, 8);
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(sizer);

  // One handler serves both buttons: each is enabled only while a row is selected.
  const auto selected = [this](wxUpdateUIEvent& event) {
    event.Enable(list_->GetSelection() != wxNOT_FOUND);
  };
  open->Bind(wxEVT_UPDATE_UI, selected);
  remove->Bind(wxEVT_UPDATE_UI, selected);
  open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpen(); });
  // A double-click follows the same path as the Open button.
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOpen(); });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  RestoreDialogPlacement(this, kPlacementSection);
}

void CVornelOpenZipSearchPrj::OnOpen() {
  const int selection = list_->GetSelection();
  // Returns without closing when nothing is selected, leaving chosen_ unchanged.
  if (selection == wxNOT_FOUND) return;
  chosen_ = FromWx(list_->GetString(selection));
  // The placement is saved before EndModal, while the window still has its final size.
  SaveDialogPlacement(this, kPlacementSection);
  EndModal(wxID_OK);
}

void CVornelOpenZipSearchPrj::OnDelete() {
  const int selection = list_->GetSelection();
  if (selection == wxNOT_FOUND) return;
  SaveDialogPlacement(this, kPlacementSection);
  DeleteZipSearchProject(FromWx(list_->GetString(selection)));
  // chosen_ is set only in OnOpen, so it stays empty here and the caller opens nothing.
  EndModal(wxID_CANCEL);
}
