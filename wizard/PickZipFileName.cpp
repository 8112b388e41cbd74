/*
 * Keeps the record's archive path in step with the name box. Every typed, chosen, browsed or new
 * name goes through CheckName, which gets a status from checker_ for the current mode, stores the
 * text as the archive path and shows the status line and picture. OnSetActive reads the mode from
 * the record on each visit, fills the box and shows the controls that mode needs. OnWizardNext
 * lets WizardFlow pick the next page by asking this page through callbacks. Outside scheduled
 * mode, the pick-folder choice and the last archive path are kept in the program profile.
 */
#include "PickZipFileName.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "DesktopActions.h"
#include "MyHistoryComboBoxExtended.h"
#include "ProgramProfile.h"
#include "StatusPicture.h"
#include "StringTable.h"
#include "WizardListCallback.h"
#include "WizardSheet.h"
#include "WxText.h"
#include "XTendedFileDlg.h"

namespace {
constexpr char kZipFileSection[] = "Settings";
constexpr char kBrowseFilter[] = "Zip files (*.zip)|*.zip|All Files (*.*)|*.*||";
constexpr unsigned kFileFlags = 0x81004;

// Whatever GetDesktopFile writes for an empty name; it is the base of the default unzip folder
// here, and WizardFlow is given it as the desktop folder.
std::string DesktopFolder() {
  std::string desktop;
  desktop_actions::GetDesktopFile(std::string(), &desktop);
  return desktop;
}
}  // namespace

// checker_ calls back into List, so a listing fills this page's entries_ and names_. Outside
// scheduled mode, the pick-folder choice comes from the profile and is checked when no value is
// stored, and a command-line archive becomes the starting path.
CPickZipFileName::CPickZipFileName(TaskInfoRecord* record)
    : CWizardPage(PAGE_ARCHIVE_NAME),
      record_(record),
      checker_([this](const std::string& path) { return List(path); }) {
  record_->archivePath.clear();
  if (record_->mode != WIZARD_MODE_SCHEDULED) {
    pickFolder_ = ProgramProfile().GetInt(kZipFileSection, "PickFolderChkBx", 1) != 0;
    if (!record_->commandLineArchive.empty()) record_->archivePath = record_->commandLineArchive;
  }
}

// Scheduled runs neither read nor write the profile. Pruning runs while name_ still exists, so the
// history it keeps holds only remembered names and names taken with Next.
CPickZipFileName::~CPickZipFileName() {
  if (record_->mode == WIZARD_MODE_SCHEDULED) return;
  ForgetUnusedNames();
  ProgramProfile().WriteInt(kZipFileSection, "PickFolderChkBx", pickFolder_ ? 1 : 0);
  ProgramProfile().WriteString(kZipFileSection, "PickFileName", record_->archivePath);
}

void CPickZipFileName::ForgetUnusedNames() {
  if (name_ == nullptr) return;
  // The box lists what it showed (a proposal, a browsed name); the history
  // keeps only what was remembered before and the names the user went on with.
  std::vector<std::string> stored;
  name_->Store().Load(&stored);
  const auto keep = [&](const std::string& text) {
    return used_.count(text) > 0 || std::find(stored.begin(), stored.end(), text) != stored.end();
  };
  // Walks from the last index down, so deleting an entry never shifts one still to be visited:
  // with three entries, i is 2, then 1, then 0.
  for (unsigned i = name_->GetCount(); i-- > 0;)
    if (!keep(FromWx(name_->GetString(i)))) name_->Delete(i);
  // When the edit field holds a name that would be forgotten, it falls back to the last name taken
  // with Next, which is empty if there was none.
  if (!keep(NameText())) name_->ChangeValue(ToWx(lastUsed_));
}

ArchiveListing CPickZipFileName::List(const std::string& path) {
  return ListArchiveForWizard(path, &entries_, &names_);
}

bool CPickZipFileName::OnInitDialog() {
  const int gap = FromDIP(6);
  auto* page = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, kTitleId, "Choose the ZIP File");
  title->SetFont(GetFont().Bold());
  page->Add(title, 0, wxEXPAND | wxALL, gap);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* label = new wxStaticText(this, kNameLabelId, "&Zip Name:");
  label->SetFont(GetFont().Bold());
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  CMyHistoryComboBoxExtended::SetParentKey(kWizardHistoryKey);
  name_ = new CMyHistoryComboBoxExtended(this, kNameId);
  name_->SetHistoryName("ZipFileName");
  row->Add(name_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  row->Add(new wxButton(this, kBrowseId, "&Browse"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  newZip_ = new wxButton(this, kNewZipId, "&New ZIP");
  row->Add(newZip_, 0, wxALIGN_CENTER_VERTICAL);
  page->Add(row, 0, wxEXPAND | wxALL, gap);

  auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
  picture_ = new CStatusPicture(this, kPictureId);
  statusRow->Add(picture_, 0, wxRIGHT, gap);
  statusLine_ = new wxStaticText(this, kStatusId, wxString());
  statusRow->Add(statusLine_, 1);
  page->Add(statusRow, 0, wxEXPAND | wxALL, gap);

  pickFolderBox_ = new wxCheckBox(this, kPickFolderId, "Continue with &Picking an UnZip Folder");
  pickFolderBox_->SetValue(pickFolder_);
  page->Add(pickFolderBox_, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  pickFolderNote_ = new wxStaticText(this, kPickFolderNoteId, wxString());
  page->Add(pickFolderNote_, 0, wxEXPAND | wxALL, gap);
  page->AddStretchSpacer();
  hint_ = new wxStaticText(this, kHintId, wxString());
  page->Add(hint_, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  count_ = new wxStaticText(this, kCountId, wxString());
  page->Add(count_, 0, wxEXPAND | wxALL, gap);
  page->SetMinSize(FromDIP(wxSize(560, 300)));
  SetSizer(page);

  // Each keystroke rechecks the text and enables Next only for an accepted name. The note is
  // refreshed afterwards because it is derived from the archive path that CheckName has just set.
  name_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    EnableForward(CheckName(NameText()));
    RefreshPickFolderNote();
  });
  name_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
    EnableForward(CheckName(FromWx(event.GetString())));
    RefreshPickFolderNote();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, kBrowseId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { NewZip(); }, kNewZipId);
  pickFolderBox_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    pickFolder_ = pickFolderBox_->GetValue();
    RefreshPickFolderNote();
  });
  return true;
}

std::string CPickZipFileName::NameText() const { return FromWx(name_->GetValue()); }

void CPickZipFileName::EnableForward(bool on) { GetSheet()->EnableNext(on); }

bool CPickZipFileName::CheckName(const std::string& text) {
  // Extract mode wins over create mode; a page in neither mode checks the name for adding to an
  // archive.
  status_ = checker_.Check(text, extractMode_ ? ArchiveNameMode::kExtract
                                 : createMode_ ? ArchiveNameMode::kCreate
                                               : ArchiveNameMode::kAdd);
  // The text becomes the archive path even when it is rejected, so after a check the record holds
  // the checked text whatever the verdict.
  record_->archivePath = text;
  if (!newZip_->IsShown()) status_.text = WithoutNewZipOffer(status_.text);
  statusLine_->SetLabel(ToWx(status_.text));
  statusLine_->SetFont(status_.bold ? GetFont().Bold() : GetFont());
  // Wraps 40 pixels inside the client width, never narrower than 300: a 560-wide page at unit
  // scale wraps at 520, and a 320-wide one at 300.
  statusLine_->Wrap(std::max(FromDIP(300), GetClientSize().x - FromDIP(40)));
  picture_->SetPicture(status_.picture);
  Layout();
  return status_.accepted;
}

void CPickZipFileName::RefreshPickFolderNote() {
  if (!extractMode_) return;
  // Recomputes the default unzip folder from the desktop and the current archive path on every
  // call, checked or not; the note names that folder only when the box is unchecked.
  record_->unzipFolder = DefaultUnzipFolder(DesktopFolder(), record_->archivePath);
  pickFolderNote_->SetLabel(ToWx(pickFolder_ ? LoadString(116) : FormatString(157, record_->unzipFolder)));
  pickFolderNote_->Wrap(std::max(FromDIP(300), GetClientSize().x - FromDIP(20)));
  Layout();
}

bool CPickZipFileName::OnSetActive() {
  // The mode is read again on each activation, so the flags and the shown controls follow a mode
  // the record changed since the last visit.
  createMode_ = record_->mode == WIZARD_MODE_CREATE;
  extractMode_ = record_->mode == WIZARD_MODE_EXTRACT;
  newZip_->Show(!extractMode_);
  pickFolderBox_->Show(extractMode_);
  pickFolderNote_->Show(extractMode_);
  hint_->SetLabel(ToWx(LoadString(extractMode_ ? 124 : 125)));
  hint_->Wrap(std::max(FromDIP(300), GetClientSize().x - FromDIP(20)));
  bool accepted = false;
  // Outside create mode, or with a path already set, the page rechecks that path and hides New
  // ZIP; so New ZIP stays visible only in create mode with no path yet.
  if (!createMode_ || !record_->archivePath.empty()) {
    newZip_->Hide();
    const std::string text = record_->archivePath;
    name_->ChangeValue(ToWx(text));
    accepted = CheckName(text);
  } else if (!record_->originatingFolder.empty()) {
    // A proposal from the chosen files' folder is taken whatever its check says,
    // but the check still runs: the status line must speak of the proposal, not
    // of what an earlier visit (an empty name in extract mode) left there.
    const std::string proposal = ProposedArchiveName(record_->originatingFolder, ProposalFolder());
    name_->ChangeValue(ToWx(proposal));
    CheckName(proposal);
    accepted = !proposal.empty();
  } else {
    // With no path and nothing to propose, checking empty text resets the status line, and the
    // buttons are set as for a rejected name.
    CheckName(std::string());
  }
  RefreshPickFolderNote();
  count_->SetLabel(extractMode_ ? wxString()
                                : ToWx(FormatString(132, static_cast<int>(record_->chosenItems.size()))));
  Layout();
  GetSheet()->SetWizardButtons(WizardFlow::ButtonsOnActivation(PAGE_ARCHIVE_NAME, *record_, accepted));
  return true;
}

void CPickZipFileName::Browse() {
  CXTendedFileDlg dialog(true, std::string(), std::string(), kFileFlags, kBrowseFilter, this);
  dialog.SetApplication(GetSheet(), nullptr);
  std::string chosen;
  // A cancelled dialog leaves the box, the status and the record as they were.
  if (!dialog.PromptFileName(this, chosen, kBrowseFilter, 0, 575, false)) return;
  name_->ChangeValue(ToWx(chosen));
  EnableForward(CheckName(chosen));
  RefreshPickFolderNote();
}

void CPickZipFileName::NewZip() {
  const std::string filter = NewZipFilter();
  CXTendedFileDlg dialog(false, std::string(), std::string(), kFileFlags, filter, this);
  dialog.SetApplication(GetSheet(), nullptr);
  std::string chosen;
  if (!dialog.PromptFileName(this, chosen, filter, 0, 196, false)) return;
  // The extension follows the filter the user picked in the dialog. No note refresh follows: New
  // ZIP is hidden in extract mode, the only mode in which the note changes.
  chosen = WithNewZipExtension(chosen, dialog.GetFilterIndex());
  name_->ChangeValue(ToWx(chosen));
  EnableForward(CheckName(chosen));
}

int CPickZipFileName::OnWizardNext() {
  // WizardFlow asks these callbacks rather than being handed values, and the validity question
  // rechecks the box's current text at the moment it is asked.
  WizardQuestions ask;
  ask.archiveNameValid = [this] { return CheckName(NameText()); };
  ask.archiveNameText = [this] { return NameText(); };
  ask.pickUnzipFolder = [this] { return pickFolder_; };
  ask.desktopFolder = [] { return DesktopFolder(); };
  const int next = WizardFlow::Next(PAGE_ARCHIVE_NAME, record_, ask);
  // Only a name the user actually leaves the page with is remembered: used_ keeps it in the box at
  // destruction, and lastUsed_ becomes the fallback text.
  if (next != PAGE_STAY) {
    lastUsed_ = NameText();
    used_.insert(lastUsed_);
    name_->AddToHistory(lastUsed_, false);
  }
  return next;
}

int CPickZipFileName::OnWizardBack() { return WizardFlow::Back(PAGE_ARCHIVE_NAME, *record_); }
