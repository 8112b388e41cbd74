/*
 * Runs the unzip-in-place job for one archive. With a number of 1 or more, Run unzips at once with
 * fixed options. Otherwise it builds and shows the dialog and, on OK, unzips with the folder and
 * check boxes chosen. The constructor loads the three options from the program profile; SaveState
 * writes them back, with the window placement, after every showing, OK or cancel. RunUnzip serves
 * both paths: it extracts through the dispatcher, reports failures and warnings, may delete the
 * archive, and opens the destination.
 */
#include "UnzipInPlaceDialog.h"

#include "ResultCodes.h"

#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "DesktopActions.h"
#include "DialogPlacement.h"
#include "InPlaceDialogParts.h"
#include "InPlaceJobs.h"
#include "InPlaceStrings.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "PathTexts.h"
#include "ResultCodes.h"
#include "ProgramProfile.h"
#include "WarnMessageBoxOnOff.h"
#include "WindowOperations.h"
#include "WxText.h"
#include "ZipFormatHandler.h"

namespace {

// Profile section for the three check boxes; the constructor reads and SaveState writes the same
// three keys here, 1 for checked and 0 for not.
constexpr char kUnzipOptionsSection[] = "Settings\\TesselSmallUnZipMfcDlg";
constexpr char kUnzipPlacementSection[] = "SmallUnZIPInPlaceDlg";

}  // namespace

CTesselSmallUnZipMfcDlg::CTesselSmallUnZipMfcDlg(std::string archivePath, int number)
    : archivePath_(std::move(archivePath)), number_(number) {
  const CProgramProfile& profile = ProgramProfile();
  // A stored value counts as on when nonzero; missing keys give off, off and on, the same as the
  // Options defaults.
  options_.deleteArchive = profile.GetInt(kUnzipOptionsSection, "DeleteOriginalZIP", 0) != 0;
  options_.overwrite = profile.GetInt(kUnzipOptionsSection, "OverwriteExistingFiles", 0) != 0;
  options_.recreateFolders = profile.GetInt(kUnzipOptionsSection, "RecreateOriginalFolders", 1) != 0;
}

InPlaceOutcome CTesselSmallUnZipMfcDlg::Run() {
  // This path never calls Build or SaveState, so the check box pointers stay null and the profile
  // is not written.
  if (number_ >= 1) {
    // One click: the stored options stay as they are and are not used.
    return OutcomeOf(RunUnzip(UnzipDestination(archivePath_, number_), false, true, false));
  }
  Build();
  const int answer = ShowModal();
  // Saved before the answer is checked, so a cancelled dialog still keeps its check boxes and
  // placement; it reads the boxes, so it must come after Build.
  SaveState();
  if (answer != wxID_OK) return InPlaceOutcome::kCancelled;
  // Arguments follow RunUnzip's order (delete, recreate, overwrite), not the order of the Options
  // fields.
  return OutcomeOf(RunUnzip(FromWx(destination_->GetValue()), options_.deleteArchive,
                            options_.recreateFolders, options_.overwrite));
}

void CTesselSmallUnZipMfcDlg::Build() {
  Create(nullptr, wxID_ANY, "Brontal Explorer v2.5 - UnZIP In-Place Module", wxDefaultPosition,
         wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  SetProgramIcon(this);
  // The group's label names the archive's file when a path is given, and falls back to a fixed
  // label for an empty path.
  auto* group = new wxStaticBoxSizer(
      new wxStaticBox(this, kGroupId,
                      archivePath_.empty()
                          ? wxString("UnZIP To")
                          : ToWx(FormatString(IDS_UNZIP_TO, path_text::GetFileNamePart(archivePath_)))),
      wxVERTICAL);
  wxStaticBox* box = group->GetStaticBox();
  destination_ = new CMyHistoryComboBoxExtended(box, kDestinationId, wxEmptyString,
                                                wxDefaultPosition, wxSize(360, -1));
  destination_->SetHistoryName("UnZIPInPlaceFolders");
  auto* pick = new wxBoxSizer(wxHORIZONTAL);
  pick->Add(destination_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  pick->Add(MakeBrowseButton(box, kBrowseId, ToWx(LoadString(IDS_PICK_UNZIP_FOLDER))), 0,
            wxALIGN_CENTER_VERTICAL);
  deleteBox_ = new wxCheckBox(box, kDeleteId, "Delete original ZIP after UnZIPPING");
  recreateBox_ = new wxCheckBox(box, kRecreateId, "&Recreate original folders when UnZIPPING");
  overwriteBox_ = new wxCheckBox(box, kOverwriteId, "&Overwrite existing files");
  group->Add(pick, 0, wxEXPAND | wxALL, 6);
  for (wxCheckBox* check : {deleteBox_, recreateBox_, overwriteBox_})
    group->Add(check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(group, 1, wxEXPAND | wxALL, 10);
  sizer->Add(MakeRunButtons(this, kUnzipId, "&UnZIP", kHelpId), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(sizer);
  SetMinSize(GetSize());
  // Laid out at its size: shown at once, not when the window manager has told
  // its borders, which would let the manager place it anew at every start.
  ShowWithoutWaitingForBorders(this);

  // The archive's own folder, as the help says: the program's working folder
  // is wherever the file manager happened to start it.
  std::string current;
  if (!archivePath_.empty()) {
    current = FolderOf(archivePath_);
  } else {
    // getcwd with a null buffer and size 0 allocates the buffer that free releases below; on
    // failure it returns null and the proposed folder starts empty.
    char* cwd = getcwd(nullptr, 0);
    current = cwd != nullptr ? cwd : "";
    free(cwd);
  }
  path_text::EnsureTrailingBackslash(current);
  destination_->SetValue(ToWx(current));
  deleteBox_->SetValue(options_.deleteArchive);
  recreateBox_->SetValue(options_.recreateFolders);
  overwriteBox_->SetValue(options_.overwrite);
  RestoreDialogPlacement(this, kUnzipPlacementSection);
  // The proposed folder stays in the box; the history is the list below it.
  destination_->LoadHistory();
  destination_->SetValue(ToWx(current));

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseId);
}

void CTesselSmallUnZipMfcDlg::OnBrowse() {
  // Starts from the text in the box; only an existing folder can be picked, and cancel leaves the
  // box as it was.
  wxDirDialog picker(this, ToWx(LoadString(IDS_PICK_UNZIP_FOLDER)), destination_->GetValue(),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (picker.ShowModal() != wxID_OK) return;
  std::string folder = FromWx(picker.GetPath());
  path_text::EnsureTrailingBackslash(folder);
  // The picked folder goes into the history and the first entry is selected; the text is then set
  // explicitly so the box shows the picked folder whatever the selection put there.
  destination_->AddToHistory(folder, false);
  destination_->SetSelection(0);
  destination_->SetValue(ToWx(folder));
}

void CTesselSmallUnZipMfcDlg::SaveState() {
  options_.deleteArchive = deleteBox_->GetValue();
  options_.overwrite = overwriteBox_->GetValue();
  options_.recreateFolders = recreateBox_->GetValue();
  SaveDialogPlacement(this, kUnzipPlacementSection);
  const CProgramProfile& profile = ProgramProfile();
  profile.WriteInt(kUnzipOptionsSection, "DeleteOriginalZIP", options_.deleteArchive ? 1 : 0);
  profile.WriteInt(kUnzipOptionsSection, "OverwriteExistingFiles", options_.overwrite ? 1 : 0);
  profile.WriteInt(kUnzipOptionsSection, "RecreateOriginalFolders", options_.recreateFolders ? 1 : 0);
}

int CTesselSmallUnZipMfcDlg::RunUnzip(const std::string& destination, bool deleteArchive,
                                      bool recreateFolders, bool overwrite) {
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), &InPlaceHostCallback, nullptr);
  // Taken before extracting: the folders of the destination path that do not yet exist, so a
  // failed run can remove the ones it created and left empty.
  const std::vector<std::string> made = MissingFolders(destination);
  CInPlaceApp::ShowProgress();
  const int rc = dispatcher.Extract(
      MakeUnzipArgs(archivePath_, destination, recreateFolders, overwrite));
  CInPlaceApp::HideProgress();
  if (rc != 0) {
    // A folder the run made and left empty goes again.
    RemoveEmptyFolders(made);
    // Cancelled by the user: that is an answer, not an error.
    if (IsCancelResult(rc)) return rc;
    // WithFailedItems adds the failed items to the text. If the text comes back unchanged, no item
    // was named, so the archive path and the cause for rc are added. A cut archive thus shows the
    // failure line, then '<archive>: <cause>'.
    std::string message = CInPlaceApp::WithFailedItems(LoadString(IDS_UNZIP_FAILED));
    if (message == LoadString(IDS_UNZIP_FAILED))
      message += "\n" + archivePath_ + ": " + ExtractionErrorText(rc);
    ShowMessageBox(nullptr, message, LoadString(IDS_INPLACE_APP), MB_OK | MB_ICONERROR);
    return rc;
  }
  // Shown once and only after a success, for entries that were changed on the way, for instance
  // written under a shortened name to stay inside the folder.
  if (const std::string warnings = CInPlaceApp::ItemWarnings(); !warnings.empty())
    ShowMessageBox(nullptr, "Unzipped, with these changes:\n" + warnings, LoadString(IDS_INPLACE_APP),
                   MB_OK | MB_ICONWARNING);
  if (deleteArchive && CInPlaceApp::SkippedItems() > 0) {
    // A skipped entry is held only in the archive: deleting it would lose that entry.
    ShowMessageBox(nullptr, KeptArchiveText(archivePath_, CInPlaceApp::SkippedItems(),
                                            CInPlaceApp::FirstSkippedItem()),
                   LoadString(IDS_INPLACE_APP), MB_OK | MB_ICONWARNING);
  } else if (deleteArchive) {
    // Asked only when nothing was skipped; only IDOK deletes, and any other answer keeps the
    // archive.
    CWarnMessageBoxOnOff question(IDS_INPLACE_APP, IDS_DELETE_ZIP, "SessionDeleteZIP", nullptr,
                                  archivePath_, true);
    if (question.DoModal() == IDOK) unlink(archivePath_.c_str());
  }
  // The files are where the user asked; showing them is a courtesy that never waits on the user.
  desktop_actions::ShowFinishedFolder(destination);
  // Zero after every successful run, whether or not the archive was deleted.
  return 0;
}
