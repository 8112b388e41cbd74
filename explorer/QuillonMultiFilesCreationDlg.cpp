/*
 * Shows the files that will each become their own archive and lets the user remove some, reload
 * the list, or change the target folder. list_ holds the state. Each action changes list_ first
 * and then calls Refill, which rebuilds the list box from list_.shown(), resets the location label
 * and calls UpdateControls. OK and Change are enabled by list_.OkEnabled(), Reload by
 * list_.CanReload(), and Remove only while something is selected. The caller reads the result from
 * list_ after OK.
 */
#include "QuillonMultiFilesCreationDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "StringTable.h"
#include "WindowOperations.h"
#include "WxText.h"

CQuillonMultiFilesCreationDlg::CQuillonMultiFilesCreationDlg(wxWindow* parent,
                                                             std::vector<std::string> files,
                                                             std::string archivePath)
    : wxDialog(parent, wxID_ANY, "Multi-Files Creation Warning"),
      list_(std::move(files), std::move(archivePath)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxBoxSizer(wxHORIZONTAL);
  heading->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)),
               0, wxRIGHT, 12);
  auto* title = new wxStaticText(this, 1185, "You are about to create multiple files");
  wxFont bold = title->GetFont();
  bold.MakeBold();
  title->SetFont(bold.Scaled(1.2f));
  heading->Add(title, 1, wxALIGN_CENTER_VERTICAL);
  top->Add(heading, 0, wxEXPAND | wxALL, 10);
  auto* note = new wxStaticText(this, 1216,
                                "A GZip archive can only contain one file. The operation will create one archive "
                                "for each file listed below.\nPress the Remove button to remove the selected items. "
                                "OK for the operation to resume...");
  note->Wrap(480);
  top->Add(note, 0, wxLEFT | wxRIGHT, 10);
  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  // Extended selection lets Remove act on several rows at once.
  box_ = new wxListBox(this, kList, wxDefaultPosition, wxSize(400, 140), 0, nullptr,
                       wxLB_EXTENDED | wxLB_HSCROLL);
  listRow->Add(box_, 1, wxEXPAND | wxRIGHT, 8);
  auto* side = new wxBoxSizer(wxVERTICAL);
  reload_ = new wxButton(this, kReload, "&Reload List");
  remove_ = new wxButton(this, kRemove, "&Remove");
  side->Add(reload_, 0, wxEXPAND | wxBOTTOM, 6);
  side->Add(remove_, 0, wxEXPAND);
  listRow->Add(side, 0);
  top->Add(listRow, 1, wxEXPAND | wxALL, 10);
  count_ = new wxStaticText(this, kCount, "0 file(s) in list.");
  top->Add(count_, 0, wxLEFT | wxRIGHT, 10);
  top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
  top->Add(new wxStaticText(this, 1222, "Files will be created at location:"), 0, wxLEFT | wxRIGHT, 10);
  auto* whereRow = new wxBoxSizer(wxHORIZONTAL);
  // Ellipsizing at the start keeps the end of a long folder path visible.
  location_ = new wxStaticText(this, kLocation, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_START);
  whereRow->Add(location_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  change_ = new wxButton(this, kChange, "&Change");
  whereRow->Add(change_, 0);
  top->Add(whereRow, 0, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  ok_ = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok_, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  ok_->SetDefault();

  remove_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelected(); });
  reload_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ReloadList(); });
  box_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateControls(); });
  // An empty result from the folder browser leaves the target folder as it was.
  change_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    const std::string folder = BrowseForFolder(this, 599, list_.TargetFolder());
    if (!folder.empty()) ChangeFolder(folder);
  });
  // The first fill happens after the handlers are bound and replaces the "0 file(s)" placeholder.
  Refill();
}

void CQuillonMultiFilesCreationDlg::Refill() {
  // The box is rebuilt in shown() order, so its row indices match the model's. This also clears
  // any old selection.
  box_->Clear();
  for (const auto& file : list_.shown()) box_->Append(ToWx(file));
  location_->SetLabel(ToWx(list_.TargetFolder()));
  UpdateControls();
}

void CQuillonMultiFilesCreationDlg::UpdateControls() {
  // The count comes from the box: three rows give "3 file(s) in list."
  const int count = static_cast<int>(box_->GetCount());
  count_->SetLabel(wxString::Format("%d file(s) in list.", count));
  ok_->Enable(list_.OkEnabled());
  // Change follows the same condition as OK.
  change_->Enable(list_.OkEnabled());
  reload_->Enable(list_.CanReload());
  wxArrayInt selected;
  // GetSelections returns how many rows are selected, so Remove needs at least one.
  remove_->Enable(box_->GetSelections(selected) > 0);
}

void CQuillonMultiFilesCreationDlg::RemoveSelected() {
  wxArrayInt selected;
  box_->GetSelections(selected);
  // The box positions are passed to the model as they are, which works because Refill appends rows
  // in shown() order.
  list_.Remove(std::vector<int>(selected.begin(), selected.end()));
  Refill();
}

void CQuillonMultiFilesCreationDlg::ReloadList() {
  list_.Reload();
  Refill();
}

void CQuillonMultiFilesCreationDlg::ChangeFolder(const std::string& folder) {
  list_.ChangeTargetFolder(folder);
  Refill();
}
