/*
 * Shows the zip-in-place dialog or skips it, adds the job's items to the archive, and may delete
 * the originals. The constructor loads three options from the profile. Run either zips at once for
 * a nonzero number, or builds the dialog, waits for the answer and saves the options and
 * placement. RunZip wraps the dispatcher's add in the progress window and explains failures from
 * what it recorded. Only a full success leads to DeleteOriginals, which reads the archive back and
 * deletes after the user agrees.
 */
#include "SmallZipInPlaceDlg.h"

#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "ArchiveFate.h"
#include "DialogPlacement.h"
#include "InPlaceDialogParts.h"
#include "InPlaceStrings.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "ProgramProfile.h"
#include "ResultCodes.h"
#include "WarnMessageBoxOnOff.h"
#include "WindowOperations.h"
#include "WxText.h"
#include "XTendedFileDlg.h"
#include "XdgFolders.h"
#include "ZipFormatHandler.h"

namespace {

constexpr char kOptionsSection[] = "Settings\\SmallZipInPlace";
constexpr char kPlacementSection[] = "SmallZIPInPlaceDlg";

}  // namespace

CSmallZipInPlaceDlg::CSmallZipInPlaceDlg(ZipJob job, int number)
    : job_(std::move(job)), number_(number) {
  const CProgramProfile& profile = ProgramProfile();
  // Each option is off unless the profile holds a nonzero value.
  options_.recurse = profile.GetInt(kOptionsSection, "RecursiveThruFolders", 0) != 0;
  options_.relativePaths = profile.GetInt(kOptionsSection, "UseRelativePaths", 0) != 0;
  options_.deleteOriginals = profile.GetInt(kOptionsSection, "DeleteOriginalFiles", 0) != 0;
}

InPlaceOutcome CSmallZipInPlaceDlg::Run() {
  // A number of 1 or 2 zips straight into the proposed archive, with recursion, full paths and no
  // deletion.
  if (number_ >= 1) {
    // One click: the stored options stay as they are and are not used.
    return OutcomeOf(RunZip(job_.archive, false, true, false));
  }
  Build();
  const int answer = ShowModal();
  // Runs on cancel too, so the check boxes and the placement persist even when nothing is zipped.
  SaveState();
  if (answer != wxID_OK) return InPlaceOutcome::kCancelled;
  // The archive is whatever the combo box holds, typed or picked.
  return OutcomeOf(RunZip(FromWx(archive_->GetValue()), options_.deleteOriginals, options_.recurse,
                          options_.relativePaths));
}

void CSmallZipInPlaceDlg::Build() {
  Create(nullptr, wxID_ANY, "Brontal Explorer v2.5 - ZIP In-Place Module", wxDefaultPosition,
         wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  SetProgramIcon(this);
  auto* group = new wxStaticBoxSizer(new wxStaticBox(this, kGroupId, "Create or Update ZIP File"),
                                     wxVERTICAL);
  wxStaticBox* box = group->GetStaticBox();
  archive_ = new CMyHistoryComboBoxExtended(box, kArchiveId, wxEmptyString, wxDefaultPosition,
                                            wxSize(360, -1));
  archive_->SetHistoryName("ZIPInPlaceFolders");
  auto* pick = new wxBoxSizer(wxHORIZONTAL);
  pick->Add(archive_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  pick->Add(MakeBrowseButton(box, kBrowseId, ToWx(LoadString(IDS_OPEN_ZIP_TO_UPDATE))), 0,
            wxALIGN_CENTER_VERTICAL);
  deleteBox_ = new wxCheckBox(box, kDeleteId, "Delete original file(s) after ZIPPING");
  relativeBox_ = new wxCheckBox(box, kRelativeId, "&Use relative paths when ZIPPING");
  recurseBox_ = new wxCheckBox(box, kRecurseId, "&Apply to sub-folders (recursive)");
  group->Add(pick, 0, wxEXPAND | wxALL, 6);
  for (wxCheckBox* check : {deleteBox_, relativeBox_, recurseBox_})
    group->Add(check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(group, 1, wxEXPAND | wxALL, 10);
  sizer->Add(MakeRunButtons(this, kZipId, "&ZIP", kHelpId), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(sizer);
  // The fitted size becomes the minimum, so resizing can only grow the dialog.
  SetMinSize(GetSize());
  // Laid out at its size: shown at once, not when the window manager has told
  // its borders, which would let the manager place it anew at every start.
  ShowWithoutWaitingForBorders(this);

  deleteBox_->SetValue(options_.deleteOriginals);
  relativeBox_->SetValue(options_.relativePaths);
  recurseBox_->SetValue(options_.recurse);
  // The stored values and the placement are applied only after the window is shown at its fitted
  // size.
  RestoreDialogPlacement(this, kPlacementSection);
  archive_->SetValue(ToWx(job_.archive));

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseId);
}

void CSmallZipInPlaceDlg::OnBrowse() {
  CXTendedFileDlg dialog(true, "zip", {},
                         CXTendedFileDlg::kExplorer | CXTendedFileDlg::kFileMustExist |
                             CXTendedFileDlg::kHideReadOnly,
                         "ZIP Files (*.zip)|*.zip|All Files (*.*)|*.*||", this);
  dialog.SetApplication(this, nullptr);
  dialog.SetFilterIndex(1);
  dialog.SetStartFolder(shell::HomeFolder());
  std::string chosen;
  if (!dialog.PromptFileName(this, chosen, "ZIP Files (*.zip)|*.zip|All Files (*.*)|*.*||", 0,
                             IDS_OPEN_ZIP_TO_UPDATE, false) ||
      chosen.empty())
    return;
  // The chosen file joins the history and is selected, and the box's text is then set to it.
  archive_->AddToHistory(chosen, false);
  archive_->SetSelection(0);
  archive_->SetValue(ToWx(chosen));
}

void CSmallZipInPlaceDlg::SaveState() {
  options_.deleteOriginals = deleteBox_->GetValue();
  options_.relativePaths = relativeBox_->GetValue();
  options_.recurse = recurseBox_->GetValue();
  SaveDialogPlacement(this, kPlacementSection);
  const CProgramProfile& profile = ProgramProfile();
  profile.WriteInt(kOptionsSection, "DeleteOriginalFiles", options_.deleteOriginals ? 1 : 0);
  profile.WriteInt(kOptionsSection, "RecursiveThruFolders", options_.recurse ? 1 : 0);
  profile.WriteInt(kOptionsSection, "UseRelativePaths", options_.relativePaths ? 1 : 0);
}

int CSmallZipInPlaceDlg::RunZip(const std::string& archiveName, bool deleteOriginals,
                                bool recurse, bool relativePaths) {
  // Works on a copy, so each run can vary the archive and options without touching job_.
  ZipJob job = job_;
  job.archive = archiveName;
  job.recurse = recurse;
  job.relativePaths = relativePaths;
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), &InPlaceHostCallback, nullptr);
  // Captured before the add, so FailedChangeText can later say what became of the archive.
  const ArchiveBefore before = ArchiveBeforeChange(archiveName);
  CInPlaceApp::ShowProgress();
  const int rc = dispatcher.AddFiles(MakeZipArgs(job));
  // Hidden before any message box; the failure records read below stay valid until the next
  // ShowProgress.
  CInPlaceApp::HideProgress();
  if (rc != 0) {
    // A cancel shows nothing and returns its code, which OutcomeOf turns into kCancelled.
    if (!IsCancelResult(rc)) {
      const std::string fate = FailedChangeText(archiveName, before);
      std::string message;
      if (!CInPlaceApp::OnlyItemsFailed(rc)) {
        // The archive itself failed: it is named first, with its reason.
        message = CInPlaceApp::WithFailedItems(archiveName + ": " + ExtractionErrorText(rc));
      } else if (fate.empty()) {
        // A file left out is named first: the archive itself was written.
        message = CInPlaceApp::WithFailedItems("Zipped into '" + archiveName + "', leaving out:");
      } else {
        // Nothing could be zipped: the files are named with their reasons, and
        // the archive only as what became of it.
        message = CInPlaceApp::FailedSources() + "\n" + fate;
      }
      ShowMessageBox(nullptr, message, LoadString(IDS_INPLACE_APP), MB_OK | MB_ICONERROR);
    }
    return rc;
  }
  // Originals are considered only after a fully successful add.
  if (deleteOriginals) DeleteOriginals(job);
  return 0;
}

void CSmallZipInPlaceDlg::DeleteOriginals(const ZipJob& job) {
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), &InPlaceHostCallback, nullptr);
  std::vector<ArchiveItem> entries;
  const int type = ARCHIVE_ZIP;
  // The archive is listed afresh so the comparison uses what was actually written.
  if (const int rc = dispatcher.ListEntries(job.archive, &entries, nullptr, &type, nullptr); rc != 0) {
    ShowMessageBox(nullptr,
                   "The original file(s) were not deleted: the ZIP file could not be read again to "
                   "compare them with it.\n" + job.archive + ": " + ExtractionErrorText(rc),
                   LoadString(IDS_INPLACE_APP), MB_OK | MB_ICONWARNING);
    return;
  }
  OriginalsPlan plan = PlanOriginalsDeletion(job, entries);
  if (!plan.deletable.empty()) {
    CWarnMessageBoxOnOff question(LoadString(IDS_INPLACE_APP),
                                  FormatString(IDS_DELETE_ORIGINALS, plan.deletable.size(), job.archive),
                                  "SessionDeleteOriginals", nullptr, true);
    // Any answer but OK keeps every file and shows no list of kept ones.
    if (question.DoModal() != IDOK) return;
    DeleteUnchangedOriginals(plan.deletable, &plan.kept);
  }
  // Shown whenever a file stayed, whether the plan or the deletion kept it.
  if (!plan.kept.empty())
    ShowMessageBox(nullptr, KeptOriginalsText(plan.kept), LoadString(IDS_INPLACE_APP),
                   MB_OK | MB_ICONWARNING);
}
