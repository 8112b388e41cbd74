/*
 * Lists the earlier installations that the session detects and shows a selected one's name,
 * version and folder. A first search runs on kFirstSearchTimer shortly after OnInitDialog. When
 * that search finds nothing, kMoveOnTimer presses Next by itself. Every activation starts
 * kSearchAgainTimer, which searches again and, when something was found, points a balloon at the
 * list. FillFromSearch keeps list rows in the same order as session_.foundProducts, and OnSelect
 * depends on that to map a row back to its product.
 */
#include "VornelInstallerSubStepDlg2.h"

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "DesktopActions.h"
#include "MyNewInstallerPropertySheet.h"
#include "SetupSession.h"
#include "SetupStrings.h"
#include "VornelInstallerSubStepDlg4.h"
#include "WxText.h"

namespace {

// Only an existing directory counts. An empty path returns false without calling stat, and a path
// naming a regular file fails S_ISDIR.
bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

CVornelInstallerSubStepDlg2::CVornelInstallerSubStepDlg2(CMyNewInstallerPropertySheet* sheet,
                                                         CSetupSession& session)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, session) {
  title_ = CreateTitle(std::string());
  list_ = new wxCheckListBox(this, kProductListId, wxDefaultPosition, wxSize(500, 90));
  name_ = new wxStaticText(this, kNameId, wxString());
  version_ = new wxStaticText(this, kVersionId, wxString());
  path_ = new wxStaticText(this, kInstalledPathId, wxString());
  validity_ = new wxStaticText(this, kFolderValidityId, wxString());
  link_ = new wxHyperlinkCtrl(this, kFolderLinkId, ToWx(LoadString(1137)), wxString());
  message_ = new wxStaticText(this, kMessageId, wxString(), wxDefaultPosition, wxSize(500, -1));
  auto* details = new wxFlexGridSizer(2, 4, 8);
  details->Add(new wxStaticText(this, 1000, ToWx(LoadString(1135))));
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  nameRow->Add(name_, 0, wxRIGHT, 8);
  nameRow->Add(version_);
  details->Add(nameRow);
  details->Add(new wxStaticText(this, 1004, ToWx(LoadString(1136))));
  details->Add(path_);
  details->AddSpacer(0);
  auto* linkRow = new wxBoxSizer(wxHORIZONTAL);
  linkRow->Add(validity_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
  linkRow->Add(link_, 0, wxALIGN_CENTER_VERTICAL);
  details->Add(linkRow);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(HeaderHeight());
  column->Add(list_, 1, wxEXPAND | wxALL, 8);
  column->Add(details, 0, wxLEFT | wxRIGHT, 8);
  column->Add(message_, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(column);
  // Selecting a row, not ticking it, updates the details below the list.
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelect(); });
  link_->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
    // Opens whatever folder the path label currently shows, which is the one OnSelect last set.
    desktop_actions::OpenPath(FromWx(path_->GetLabel()), true);
  });
  // The found products stay ticked: all of them are removed.
  list_->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
    // event.GetInt() is the index of the toggled row; checking it again undoes any untick straight
    // away.
    list_->Check(static_cast<unsigned>(event.GetInt()), true);
  });
}

wxWizardPage* CVornelInstallerSubStepDlg2::GetNext() const {
  // The removal page comes next only when something was found and the sheet has such a page.
  // Otherwise the wizard goes straight to the options page (template 129).
  if (session_.earlierVersionFound != 0 && Sheet()->RemovalPage() != nullptr) return Sheet()->RemovalPage();
  return Sheet()->PageById(CVornelInstallerSubStepDlg4::kTemplateId);
}

void CVornelInstallerSubStepDlg2::OnInitDialog() {
  link_->Hide();
  // The first search runs from the timer tick, 16 ms later, not inside OnInitDialog.
  StartTimer(kFirstSearchTimer, 16);
}

void CVornelInstallerSubStepDlg2::OnSetActive() {
  // Each activation, including a return through Back from the options page, searches again 200 ms
  // later.
  StartTimer(kSearchAgainTimer, 200);
  session_.backButton->Enable(true);
}

void CVornelInstallerSubStepDlg2::OnKillActive() {
  // All three timers are stopped, so a pending move-on cannot press Next once the user has left
  // the page.
  for (const int id : {kFirstSearchTimer, kMoveOnTimer, kSearchAgainTimer}) KillTimer(id);
}

// The count returned by DetectInstalledProducts chooses the text: more than zero gives strings 102
// and 105, zero gives 103 and 106.
void CVornelInstallerSubStepDlg2::FillFromSearch() {
  const bool found = session_.DetectInstalledProducts() > 0;
  title_->SetLabel(ToWx(FormatString(found ? 102 : 103, kSetupProductTitle)));
  title_->Wrap(440);
  message_->SetLabel(ToWx(FormatString(found ? 105 : 106, kSetupProductTitle)));
  // Clearing first stops repeated searches from adding duplicate rows; row i is foundProducts[i]
  // and starts ticked.
  list_->Clear();
  for (size_t i = 0; i < session_.foundProducts.size(); ++i) {
    list_->Append(ToWx(session_.foundProducts[i].productKey));
    list_->Check(static_cast<unsigned>(i), true);
  }
}

void CVornelInstallerSubStepDlg2::OnTimer(int id) {
  switch (id) {
    case kFirstSearchTimer:
      FillFromSearch();
      // With no earlier version found, the page advances by itself 300 ms later; GetNext then
      // leads to the options page.
      if (session_.earlierVersionFound == 0) StartTimer(kMoveOnTimer, 300);
      Sheet()->SetWizardButtons(PSWIZB_NEXT);
      break;
    case kMoveOnTimer:
      Sheet()->SetWizardButtons(PSWIZB_NEXT);
      Sheet()->PressNext();
      break;
    case kSearchAgainTimer:
      FillFromSearch();
      // The balloon appears only if the search found something and the list has rows, at 5 pixels
      // inside the list's top-left corner, converted to screen coordinates.
      if (session_.earlierVersionFound != 0 && list_->GetCount() > 0) {
        const wxRect item = list_->GetClientRect();
        session_.ShowBalloon(list_->ClientToScreen(item.GetTopLeft() + wxPoint(5, 5)), 137, 138);
      }
      break;
  }
}

void CVornelInstallerSubStepDlg2::OnSelect() {
  const int selected = list_->GetSelection();
  link_->Hide();
  // A negative selection (nothing selected) or an index past foundProducts shows string 119 and
  // leaves the previous name, version and path in place.
  if (selected < 0 || static_cast<size_t>(selected) >= session_.foundProducts.size()) {
    validity_->SetLabel(ToWx(LoadString(119)));
    Layout();
    return;
  }
  const FoundProduct& product = session_.foundProducts[static_cast<size_t>(selected)];
  name_->SetLabel(ToWx(product.productKey));
  version_->SetLabel(ToWx(product.version));
  path_->SetLabel(ToWx(product.folder));
  // Only a folder that still exists gets message 104, validity text 120 and the open-folder link.
  // Otherwise message 147 and text 119 are shown, and the link stays hidden from the Hide above.
  if (FolderExists(product.folder)) {
    message_->SetLabel(
        ToWx(FormatString(104, product.productKey, product.version, kSetupProductTitle)));
    validity_->SetLabel(ToWx(LoadString(120)));
    link_->Show();
  } else {
    message_->SetLabel(ToWx(FormatString(147, product.productKey, product.version)));
    validity_->SetLabel(ToWx(LoadString(119)));
  }
  message_->Wrap(500);
  // Layout is needed because the labels change width and the link may appear or disappear.
  Layout();
}
