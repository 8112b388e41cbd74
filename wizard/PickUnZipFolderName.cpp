/*
 * A page for naming the folder to extract into, with a history combo box, a Browse button and a
 * status picture with a status line below. Every edit, list pick or browse goes through
 * CheckFolder, which stores the text in folder_, classifies it, shows the verdict and returns
 * whether the folder is accepted; that result enables or disables Next. Outside scheduled mode the
 * folder is loaded from the program profile at construction and written back at destruction. Next
 * adds the folder to the combo's history and passes it to WizardFlow through the question object.
 */
#include "PickUnZipFolderName.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "FileFacts.h"
#include "MyHistoryComboBoxExtended.h"
#include "PickZipFileName.h"
#include "ProgramProfile.h"
#include "StatusPicture.h"
#include "WindowOperations.h"
#include "WizardSheet.h"
#include "WxText.h"

namespace {
constexpr char kUnzipFolderSection[] = "Settings";
}

CPickUnZipFolderName::CPickUnZipFolderName(TaskInfoRecord* record)
    : CWizardPage(PAGE_UNZIP_FOLDER), record_(record) {
  // In scheduled mode folder_ starts empty and is never written back, so a scheduled run leaves
  // the stored folder untouched.
  if (record_->mode != WIZARD_MODE_SCHEDULED)
    folder_ = ProgramProfile().GetString(kUnzipFolderSection, "PickFolderName");
}

CPickUnZipFolderName::~CPickUnZipFolderName() {
  if (record_->mode != WIZARD_MODE_SCHEDULED)
    ProgramProfile().WriteString(kUnzipFolderSection, "PickFolderName", folder_);
}

bool CPickUnZipFolderName::OnInitDialog() {
  const int gap = FromDIP(6);
  auto* page = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, kTitleId, "Choose the Folder to UnZIP into");
  title->SetFont(GetFont().Bold());
  page->Add(title, 0, wxEXPAND | wxALL, gap);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "&UnZip Folder:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  // A class-wide setting, so it is set before the combo is created.
  CMyHistoryComboBoxExtended::SetParentKey(kWizardHistoryKey);
  combo_ = new CMyHistoryComboBoxExtended(this, kFolderId);
  combo_->SetHistoryName("UnZipPaths");
  row->Add(combo_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  row->Add(new wxButton(this, kBrowseId, "&Browse"), 0, wxALIGN_CENTER_VERTICAL);
  page->Add(row, 0, wxEXPAND | wxALL, gap);
  auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
  picture_ = new CStatusPicture(this, kPictureId);
  statusRow->Add(picture_, 0, wxRIGHT, gap);
  statusLine_ = new wxStaticText(this, kStatusId, wxString());
  statusRow->Add(statusLine_, 1);
  page->Add(statusRow, 0, wxEXPAND | wxALL, gap);
  page->SetMinSize(FromDIP(wxSize(560, 300)));
  SetSizer(page);
  // ChangeValue sends no text event, so the first check of this value happens in OnSetActive.
  combo_->ChangeValue(ToWx(folder_));

  combo_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    GetSheet()->EnableNext(CheckFolder(FromWx(combo_->GetValue())));
  });
  combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
    // A pick from the list is checked using the text carried by the event.
    GetSheet()->EnableNext(CheckFolder(FromWx(event.GetString())));
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, kBrowseId);
  return true;
}

// Has side effects beyond its result: it stores the text, the status, the label and the picture,
// then lays the page out again.
bool CPickUnZipFolderName::CheckFolder(const std::string& text) {
  folder_ = text;
  status_ = CheckUnzipFolder(text, file_facts::ClassifyPathWithRoot(text));
  statusLine_->SetLabel(ToWx(status_.text));
  // Wraps at the client width less 40 DIP, but never narrower than 300 DIP: a 400-pixel page at
  // 1:1 scale wraps at 360.
  statusLine_->Wrap(std::max(FromDIP(300), GetClientSize().x - FromDIP(40)));
  picture_->SetPicture(status_.picture);
  Layout();
  return status_.accepted;
}

bool CPickUnZipFolderName::OnSetActive() {
  const bool accepted = CheckFolder(FromWx(combo_->GetValue()));
  // Unlike the edit handlers, which only enable Next, activation sets the whole button set from
  // WizardFlow.
  GetSheet()->SetWizardButtons(WizardFlow::ButtonsOnActivation(PAGE_UNZIP_FOLDER, *record_, accepted));
  return true;
}

void CPickUnZipFolderName::Browse() {
  const std::string chosen = BrowseForFolder(this, 106, FromWx(combo_->GetValue()));
  // An empty result means the user cancelled, and the current value stays.
  if (chosen.empty()) return;
  combo_->ChangeValue(ToWx(chosen));
  // Checked explicitly because ChangeValue raises no text event.
  GetSheet()->EnableNext(CheckFolder(chosen));
}

int CPickUnZipFolderName::OnWizardNext() {
  WizardQuestions ask;
  ask.unzipFolderShown = [this] { return folder_; };
  // The folder enters the history before WizardFlow decides, so it is kept even when Next does not
  // leave the page.
  combo_->AddToHistory(folder_, false);
  return WizardFlow::Next(PAGE_UNZIP_FOLDER, record_, ask);
}

int CPickUnZipFolderName::OnWizardBack() { return WizardFlow::Back(PAGE_UNZIP_FOLDER, *record_); }
