/*
 * Runs the explorer's archive commands, each driven by an OperationContext: extract (three ways),
 * test, view, add, putting back an edited viewed copy, delete, information and listing export.
 * Progress and results go through host_, and most commands return the outcome's result code. Every
 * command that reads encrypted entries first checks PasswordReady, passes the session password
 * along, and clears it after any nonzero result so the next run asks again. Three function-local
 * statics give the program one shared temp-file list, viewed-copy list and report log.
 */
#include "ArchiveOperations.h"

#include <algorithm>
#include <optional>

#include "AddFilesSimpleDlg.h"
#include "ArchiveCapabilities.h"
#include "ArchiveInformationSheet.h"
#include "ArchiveComment.h"
#include "ArchiveOperationDispatcher.h"
#include "DeletePlan.h"
#include "DesktopActions.h"
#include "ExtractPlan.h"
#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "ListColumns.h"
#include "MessageBox.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "PathTexts.h"
#include "ProgramSettings.h"
#include "PromptForViewFileDlg.h"
#include "QuillonMultiFilesCreationDlg.h"
#include "ReportLog.h"
#include "SettingsBridge.h"
#include "StringTable.h"
#include "TempFileList.h"
#include "UnZipToPropertyPg.h"
#include "ViewPlan.h"
#include "ZipEntryTexts.h"
#include "WarnMessageBoxOnOff.h"
#include "XTAddFilesDialog.h"
#include "ZIPandAESForAddEncryptionDlg.h"

namespace {

std::string SessionPassword(const OperationContext& context) {
  // With no settings there is no session password, and setting one is ignored.
  return context.settings ? context.settings->GetSessionPassword() : std::string();
}

void SetSessionPassword(const OperationContext& context, const std::string& password) {
  if (context.settings) context.settings->SetSessionPassword(password);
}

// A cancelled password question asks whether to try again: Yes asks once more,
// No ends the operation. A box the user silenced never loops: with no way left
// to say No, the question could never be left.
bool PasswordReady(const OperationContext& context) {
  // A context without a password callback counts as ready.
  if (!context.ensurePassword) return true;
  while (!context.ensurePassword()) {
    CWarnMessageBoxOnOff retry(6012, 670, "AreYouSureToCancelPasswrd", context.window, {}, true);
    if (retry.IsSilenced() || retry.DoModal() != IDOK) return false;
  }
  return true;
}

// An entry the lister marks as stored in the clear needs no password.
bool KnownPlain(const ArchiveItem& item) { return !item.isFolder && item.encryption == ZipEncryptionText(0, 0, 0); }

// Whether viewing `rows` may need the session password: only when an entry to
// view (a folder's included) is not known to be in the clear.
bool MayNeedPassword(const OperationContext& context, const std::vector<const ArchiveItem*>& rows) {
  for (const ArchiveItem* row : rows) {
    // An entry decides by its own encryption text; a folder decides by every file beneath it.
    if (!row->isFolder) {
      if (!KnownPlain(*row)) return true;
      continue;
    }
    // Without the entry table a folder's contents cannot be checked, so a password is assumed.
    if (context.entries == nullptr) return true;
    std::string prefix = row->name;
    // The slash stops a folder "docs" from matching "docs2/x", while "docs/a.txt" and deeper
    // entries still match.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (size_t i = 0; i < context.entries->size(); ++i) {
      const ArchiveItem item = context.entries->Item(i);
      if (!item.isFolder && item.name.rfind(prefix, 0) == 0 && !KnownPlain(item)) return true;
    }
  }
  // No rows, or only entries known to be plain, need no password.
  return false;
}

// What the encryption dialog chose becomes the stored choice: a password sets
// the kind and the session password. An empty one means no encryption for this
// add only: the kind chosen in the settings stays, and the next add asks again.
void StoreEncryptionChoice(const OperationContext& context, const CZIPandAESForAddEncryptionDlg& dialog) {
  if (context.settings == nullptr || dialog.GetPassword().empty()) return;
  context.settings->SetEncryptionUsed(dialog.GetEncryptionKind());
  context.settings->SetSessionPassword(dialog.GetPassword());
}

// The encryption the stored options ask for: the chosen kind with the session
// password, asked for in the encryption dialog when there is none. False when
// the user cancelled there.
bool StoredEncryption(const OperationContext& context, int type, AddEncryption* encryption) {
  *encryption = {};
  // Without settings no encryption is applied and nothing is asked.
  if (context.settings == nullptr) return true;
  encryption->kind = context.settings->GetEncryptionUsed();
  if (encryption->kind == ENC_NONE) return true;
  encryption->password = context.settings->GetSessionPassword();
  // A kind the archive cannot hold is refused by the plan; asking first would be in vain.
  if (!encryption->password.empty() || !ArchiveCapabilitiesOf(type).CanEncryptWith(encryption->kind))
    return true;
  CZIPandAESForAddEncryptionDlg ask(context.window, context.settings);
  ask.OfferKindsOf(type);
  if (ask.ShowModal() != wxID_OK) return false;
  StoreEncryptionChoice(context, ask);
  *encryption = {ask.GetEncryptionKind(), ask.GetPassword(), ask.GetEncryptionKind() == ENC_NONE};
  return true;
}

}  // namespace

// Each of these three objects is created on first call and shared by every caller until exit.
CTempFileList& ProgramTempFiles() {
  static CTempFileList list;
  return list;
}

ViewedCopies& ProgramViewedCopies() {
  static ViewedCopies copies;
  return copies;
}

CReportLog& ProgramReportLog() {
  static CReportLog log;
  return log;
}

// Returns -1 when there is no archive or dispatcher, when the password is refused, or when the
// dialog is cancelled; otherwise the extraction's result.
int CArchiveOperations::ExtractSelected(const OperationContext& context) {
  if (context.archivePath.empty()) {
    host_.ShowStatus(TXT_NO_ARCHIVE);
    return -1;
  }
  if (context.dispatcher == nullptr || !PasswordReady(context)) return -1;
  host_.ShowStatus(TXT_EXTRACT_SETTINGS);
  int useLast = 0;
  std::string folder;
  // Slot 1 holds the extract folder; AddFiles uses slot 2.
  if (context.settings) context.settings->GetDefaultFolder(1, &useLast, &folder);
  if (!folder.empty()) {
    host_.ShowStatus(useLast ? TXT_EXTRACT_LAST_FOLDER : TXT_EXTRACT_FOLDER, folder);
  } else {
    // Nothing extracted yet: the archive's own folder, never an empty box.
    folder = path_text::GetFolderPart(context.archivePath);
    host_.ShowStatus(TXT_EXTRACT_FOLDER, folder);
  }
  ExtractChoices choices;
  // The UnZIP To dialog appears when there are no settings or they ask for a prompt; otherwise the
  // stored choices apply without asking.
  if (context.settings == nullptr || context.settings->GetPromptOnZipCommand()) {
    CUnZipToPropertyPg dialog(context.window, context.settings, folder,
                              static_cast<int>(context.selectedRows.size()));
    if (dialog.ShowModal() != wxID_OK) {
      // The "Opening '<folder>'" of the dialog's preparation is over.
      host_.ShowStatus(TXT_USER_CANCELED);
      return -1;
    }
    choices = ChoicesFromDialog(dialog.model());
    // The destination chosen in the dialog becomes the next default, with the last-used flag
    // unchanged.
    if (context.settings) context.settings->SetDefaultFolder(1, useLast, &choices.destination);
  } else {
    // `settings` is non-null here because of the condition above.
    choices = ChoicesFromSettings(ReadExtractSettings(*context.settings), folder);
  }
  const EntrySpecification spec = CollectSelection(context.selectedRows, context.currentFolder);
  std::string password = SessionPassword(context);
  const ExtractRequest args =
      BuildExtractArgs(context.archiveType, context.archivePath, spec, choices, password);
  const OperationOutcome outcome = RunExtraction(host_, *context.dispatcher, args, spec.selection,
                                                 choices.openFolder, password);
  ShowOutcome(host_, outcome);
  if (outcome.result != 0) SetSessionPassword(context, {});
  return outcome.result;
}

int CArchiveOperations::FastExtract(const OperationContext& context, const std::string& parent) {
  if (context.archivePath.empty()) {
    host_.ShowStatus(TXT_NO_ARCHIVE);
    return -1;
  }
  if (context.dispatcher == nullptr || !PasswordReady(context)) return -1;
  EntrySpecification spec = CollectSelection(context.selectedRows, context.currentFolder);
  // An empty selection extracts every entry through the quoted "*.*" pattern.
  if (spec.empty()) spec.fileSpec = "\"*.*\"";
  ExtractChoices choices;
  choices.destination = FastExtractFolder(parent, context.archivePath);
  // The folder is shown as the UnZIP To dialog's "Open UnZIP Folder" was left.
  if (context.settings) choices.openFolder = ReadExtractSettings(*context.settings).openFolder != 0;
  std::string password = SessionPassword(context);
  const ExtractRequest args =
      BuildExtractArgs(context.archiveType, context.archivePath, spec, choices, password);
  const OperationOutcome outcome =
      RunExtraction(host_, *context.dispatcher, args, spec.selection, choices.openFolder, password);
  ShowOutcome(host_, outcome);
  if (outcome.result != 0) SetSessionPassword(context, {});
  return outcome.result;
}

int CArchiveOperations::ExtractInto(const OperationContext& context, const std::string& folder) {
  if (context.archivePath.empty() || context.dispatcher == nullptr || !PasswordReady(context)) return -1;
  const EntrySpecification spec = CollectSelection(context.selectedRows, context.currentFolder);
  // Unlike FastExtract, an empty selection extracts nothing here.
  if (spec.empty()) return -1;
  ExtractChoices choices;
  choices.destination = folder;
  choices.openFolder = false;
  std::string password = SessionPassword(context);
  const ExtractRequest args =
      BuildExtractArgs(context.archiveType, context.archivePath, spec, choices, password);
  const OperationOutcome outcome =
      RunExtraction(host_, *context.dispatcher, args, spec.selection, false, password);
  ShowOutcome(host_, outcome);
  if (outcome.result != 0) SetSessionPassword(context, {});
  return outcome.result;
}

int CArchiveOperations::Test(const OperationContext& context) {
  // The dispatcher is passed on unchecked, so RunTest deals with a null one.
  if (!PasswordReady(context)) return -1;
  std::string password = SessionPassword(context);
  const OperationOutcome outcome =
      RunTest(host_, context.dispatcher, context.archiveType, context.archivePath, password);
  ShowOutcome(host_, outcome);
  const int result = outcome.result;
  if (result != 0) SetSessionPassword(context, {});
  // A good result is told where the user looks, in the status bar's words
  // (a type that keeps no CRC has none reported OK).
  if (result == 0)
    ShowMessageBox(context.window, FormatString(outcome.status, outcome.statusArgument), "Brontal Explorer 2.5",
                   MB_OK | MB_ICONINFORMATION);
  return result;
}

int CArchiveOperations::View(const OperationContext& context, const ArchiveItem* row) {
  // A given row replaces the selection.
  const std::vector<const ArchiveItem*> rows = row != nullptr ? std::vector<const ArchiveItem*>{row} : context.selectedRows;
  // The password is asked for only when an entry to view may be encrypted.
  if (MayNeedPassword(context, rows) && !PasswordReady(context)) return -1;
  const EntrySpecification spec = row != nullptr
                                      ? CollectSingleEntry(row, {}, context.currentFolder)
                                      : CollectSelection(context.selectedRows, context.currentFolder);
  if (spec.empty()) return -1;
  // Without the program's list the folder goes when this command ends.
  CTempFileList ownTemps;
  const std::string folder =
      folder_tree::CreateTempFolder(context.tempFiles ? *context.tempFiles : ownTemps);
  ViewSettings view = context.settings ? ReadViewSettings(*context.settings) : ViewSettings{};
  // Without settings the per-file prompt is off.
  const bool prompt = context.settings ? context.settings->GetPromptOnViewCommand() != 0 : false;
  std::string opened;
  const int result = RunView(host_, context.dispatcher, context.archiveType, context.archivePath, spec,
                             folder, SessionPassword(context), view,
                             [&](const std::string& file, ViewSettings& chosen) {
                               if (!prompt) return true;
                               CPromptForViewFileDlg dialog(file, context.window, context.settings);
                               // Cancelling the prompt answers false; after OK the view settings
                               // are read again so the dialog's choices apply.
                               if (dialog.ShowModal() != wxID_OK) return false;
                               if (context.settings) chosen = ReadViewSettings(*context.settings);
                               return true;
                             },
                             &opened);
  // A copy the program keeps until exit may be edited in the viewer: what it
  // holds now is what the exit compares with.
  if (!opened.empty() && context.tempFiles != nullptr) {
    context.tempFiles->Watch(opened);
    ProgramViewedCopies().Add({opened, context.archivePath, context.archiveType, ViewedEntryName(spec)});
  }
  return result;
}

int CArchiveOperations::AddFiles(const OperationContext& context, bool simpleDialog,
                                 const std::string& target, int type,
                                 const std::vector<std::string>& preselected,
                                 const std::string& startFolder, bool replace) {
  const std::string archive = target.empty() ? context.archivePath : target;
  if (archive.empty()) {
    host_.ShowStatus(TXT_NO_ARCHIVE);
    // Returns 0 when there is no archive, 2 when a dialog is cancelled and 1 once the files have
    // been handed on; AddChosenFiles' own result is not passed back.
    return 0;
  }
  const std::string title = FormatString(TXT_ADD_TITLE, path_text::GetFileNamePart(archive, true));
  int useLast = 0;
  std::string folder;
  if (context.settings) context.settings->GetDefaultFolder(2, &useLast, &folder);
  // A start folder overrides the stored one and counts as last used.
  if (!startFolder.empty()) {
    folder = startFolder;
    useLast = 1;
  }
  host_.ShowStatus(TXT_ADD_SETTINGS);
  if (!folder.empty()) host_.ShowStatus(useLast ? TXT_ADD_LAST_FOLDER : TXT_ADD_FOLDER, folder);
  const int addType = NormalizeAddType(context.archiveType, type);
  AddSelection selection;
  std::optional<AddEncryption> declined;  // encryption ticked, then no password given
  if (simpleDialog) {
    CAddFilesSimpleDlg dialog(context.window, title, preselected, startFolder);
    if (dialog.ShowModal() != wxID_OK) {
      host_.ShowStatus(TXT_USER_CANCELED);
      return 2;
    }
    selection = dialog.GetSelection();
  } else {
    CXTAddFilesDialog dialog(context.window, title, context.settings, preselected, !folder.empty(), folder);
    dialog.OfferChoicesFor(addType);
    if (dialog.ShowModal() != wxID_OK) {
      host_.ShowStatus(TXT_USER_CANCELED);
      return 2;
    }
    selection = dialog.GetSelection();
    // Options are stored before the encryption question, so cancelling it still keeps them.
    if (context.settings) StoreAddDialogOptions(*context.settings, dialog.GetOptions());
    if (dialog.GetOptions().useEncryption) {
      CZIPandAESForAddEncryptionDlg ask(context.window, context.settings);
      ask.OfferKindsOf(addType);
      if (ask.ShowModal() != wxID_OK) {
        host_.ShowStatus(TXT_USER_CANCELED);
        return 2;
      }
      StoreEncryptionChoice(context, ask);
      // Choosing no encryption is passed on, so AddChosenFiles does not ask again from the stored
      // settings.
      if (ask.GetEncryptionKind() == ENC_NONE) declined = AddEncryption{ENC_NONE, {}, true};
    }
  }
  if (context.settings) context.settings->SetDefaultFolder(2, useLast, &selection.folder);
  AddOptions options = context.settings ? ReadAddOptions(*context.settings) : AddOptions{};
  // The caller's replace flag overrides the stored option.
  options.replaceArchive = replace;
  AddChosenFiles(context, archive, addType, std::move(selection), options, declined ? &*declined : nullptr);
  return 1;
}

int CArchiveOperations::AddChosenFiles(const OperationContext& context, const std::string& target,
                                       int type, AddSelection selection, const AddOptions& options,
                                       const AddEncryption* encryption) {
  // An empty selection returns 0 before any question.
  if (selection.empty()) return 0;
  // The multi-volume and 8.3-name warnings each abort with 0 on any answer other than OK.
  if (options.multiVolume &&
      CWarnMessageBoxOnOff(177, 308, "SessionMultiVolumes", context.window, {}, true).DoModal() != IDOK)
    return 0;
  if (options.dosNames &&
      CWarnMessageBoxOnOff(687, 686, "Session_8_3_file_names", context.window, {}, false).DoModal() != IDOK)
    return 0;
  AddEncryption stored;
  // With no encryption given, the stored choice is used, which may ask for a password; cancelling
  // there returns 2.
  if (encryption == nullptr) {
    if (!StoredEncryption(context, type, &stored)) {
      host_.ShowStatus(TXT_ENCRYPTION_CANCELED);
      return 2;
    }
    encryption = &stored;
  }
  AddPlan plan = BuildAddPlan(type, target, selection, options, encryption);
  // A type that holds one file, given several, lets the user keep some files and name the archive;
  // the plan's file lists are then rebuilt.
  if (ArchiveCapabilitiesOf(type).holdsOneFile && selection.files.size() > 1) {
    CQuillonMultiFilesCreationDlg dialog(nullptr, selection.files, target);
    if (dialog.ShowModal() != wxID_OK) {
      host_.ShowStatus(TXT_ADD_FAILED);
      return -1;
    }
    // The files the user kept, each with its own relative name.
    const std::vector<std::string> kept = dialog.GetFileList();
    plan.args.files.clear();
    plan.args.relativeFiles.clear();
    // Kept files stay in selection order, each paired with its relative name by index, so
    // `relativeFiles` runs parallel to `files`.
    for (size_t i = 0; i < selection.files.size(); ++i) {
      if (std::find(kept.begin(), kept.end(), selection.files[i]) == kept.end()) continue;
      plan.args.files.push_back(selection.files[i]);
      plan.args.relativeFiles.push_back(selection.relativeFiles[i]);
    }
    // The archive path may change here, which is why the reopen below uses the plan's path.
    plan.args.archivePath = dialog.GetArchivePath();
  }
  const OperationOutcome outcome = RunAdd(host_, context.dispatcher, plan);
  ShowOutcome(host_, outcome, [&] {
    // Shown again when it is there (a failed first add leaves no archive to show).
    if (context.reopen && file_facts::FileExists(plan.args.archivePath)) context.reopen(plan.args.archivePath);
  });
  return outcome.result;
}

int CArchiveOperations::PutBackViewedCopy(const OperationContext& context, const ViewedCopy& copy) {
  // The staging list is local, so the staged folder goes when this returns.
  CTempFileList staging;
  const std::string folder = folder_tree::CreateTempFolder(staging);
  // Without a temp folder the selection stays empty and the put-back fails.
  const AddSelection selection = folder.empty() ? AddSelection{} : PutBackSelection(copy, folder);
  if (selection.empty()) {
    host_.ShowStatus(TXT_ADD_FAILED);
    return -1;
  }
  OperationContext target = context;
  target.archivePath = copy.archivePath;
  target.archiveType = copy.archiveType;
  target.reopen = nullptr;  // the window is closing
  AddOptions options = context.settings ? ReadAddOptions(*context.settings) : AddOptions{};
  // The entry keeps its own name and is replaced whatever the times say.
  options.pathMode = ARCHIVE_PATHS_RELATIVE;
  options.addAction = ARCHIVE_ADD_ALL;
  options.recurse = false;
  options.multiVolume = false;
  options.dosNames = false;
  options.replaceArchive = false;
  // No encryption is given, so the stored choice and session password apply and may be asked for.
  return AddChosenFiles(target, copy.archivePath, copy.archiveType, selection, options, nullptr);
}

int CArchiveOperations::DeleteSelected(const OperationContext& context) {
  // An empty table stands in when the context has no entries.
  static const EntryTable none;
  const EntrySpecification spec = CollectSelection(context.selectedRows, context.currentFolder);
  const DeletePlan plan = BuildDeletePlan(context.archiveType, spec,
                                          static_cast<int>(context.selectedRows.size()),
                                          context.entries ? *context.entries : none);
  const OperationOutcome outcome =
      RunDelete(host_, context.dispatcher, context.archiveType, context.archivePath, plan);
  ShowOutcome(host_, outcome, [&] {
    // ShowOutcome is handed a reopen step for the same archive.
    if (context.reopen) context.reopen(context.archivePath);
  });
  return outcome.result;
}

void CArchiveOperations::ShowInformation(const OperationContext& context, int startPage,
                                         const ArchiveTotals& totals, const std::string& helpFile,
                                         const std::function<int(const std::string&)>& writeComment) {
  const ArchiveInformationResult result = ShowArchiveInformation(context.window, totals, startPage, helpFile);
  // The comment is written only when the sheet was confirmed and the comment edited.
  if (result.commentChanged) RunCommentUpdate(host_, context.archiveType, result.comment, writeComment);
}

int CArchiveOperations::ExportListing(const OperationContext& context, CReportLog& log) {
  log.ClearItems();
  if (context.entries) {
    // Every entry in the archive goes into the log, not only the selection.
    for (size_t i = 0; i < context.entries->size(); ++i) log.AddItem(context.entries->Item(i));
  }
  log.ClearColumns();
  for (const ListColumn& column : ListViewColumnTable()) log.AddColumn(column.titleId);
  const int result = log.ExportHtmlListing(context.archivePath);
  // Both messages name the listing path given by ListingPathFor.
  host_.ShowStatus(result == 0 ? TXT_LISTING_WRITTEN : TXT_LISTING_NOT_WRITTEN,
                   CReportLog::ListingPathFor(context.archivePath));
  return result;
}
