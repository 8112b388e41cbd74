// The archive operations of the entry list: each command gathers the state of
// the open archive and runs through CArchiveOperations, between the list's
// progress bracket, reporting in the main frame's status bar.
#include "ArchiveFacts.h"
#include "ArchiveListModel.h"
#include "ArchiveOperations.h"
#include "ChangedViewCopyDlg.h"
#include "KeptCopies.h"
#include "TempFileList.h"
#include "CompressionOptionsPage.h"
#include "DesktopActions.h"
#include "DragAndDropPropertyPage.h"
#include "FileFacts.h"
#include "GtkGlue.h"
#include "MessageBox.h"
#include "MyResizePropSheet.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "PathTexts.h"
#include "SettingsBridge.h"
#include "SettingsSheet.h"
#include "StringTable.h"
#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "CommandLineNames.h"
#include "ExplorerSettings.h"
#include "ExtractPlan.h"
#include "ListViewHost.h"
#include "ProgramSettings.h"
#include "ReportLog.h"
#include "ZipAdapter.h"

namespace {

// Runs one command with a host that reports through the main frame and the list.
template <typename Command>
auto WithOperations(CBrontalExplorerListView* list, const ListViewHost& owner, Command command) {
  CExplorerOperationHost host(
      owner.window, [&owner](const std::string& text) { owner.showStatus(text); },
      [list] { list->BeginOperationProgress(); }, [list] { list->EndOperationProgress(); },
      [list] { return list->WasStopRequested(); },
      [](int archiveType) { return CBrontalExplorerListView::FailedItems().Describe(archiveType); },
      [] { return CBrontalExplorerListView::FailedItems().DescribeWarnings(); });
  CArchiveOperations operations(host);
  return command(operations);
}

}  // namespace

// The selected rows are pointers to listing_'s own rows rather than copies, and the ensurePassword
// and reopen callbacks capture this, so a context only works while this list and its listing are
// alive.
OperationContext CBrontalExplorerListView::MakeOperationContext() {
  OperationContext context;
  context.window = host_.window;
  context.settings = &explorer_settings::Record();
  context.dispatcher = dispatcher_.get();
  context.archivePath = listing_.archivePath();
  context.archiveType = listing_.archiveType();
  // In the flat view the context carries an empty current folder, even though listing_ still has
  // one; reopen below uses the listing's folder either way.
  context.currentFolder = listing_.folderView() ? listing_.currentFolder() : std::string();
  // Rows past the end and the up row are left out: a selection of rows {0, 3}, where row 0 is the
  // up row, gives one entry in selectedRows.
  for (const size_t row : SelectedRows())
    if (row < listing_.RowCount() && !listing_.Row(row).isUpItem) context.selectedRows.push_back(&listing_.Row(row));
  context.entries = &listing_.entries();
  context.tempFiles = &ProgramTempFiles();
  context.ensurePassword = [this] { return EnsureSessionPassword(); };
  // The folder is copied when the context is made. An operation that reopens the archive returns
  // to that folder, whatever the listing shows by then.
  const std::string folder = listing_.currentFolder();
  context.reopen = [this, folder](const std::string& path) {
    // The tree follows only when the open returned 0 and a tree view has been set. It selects the
    // folder the listing ended on.
    if (host_.openArchive(path, folder, nullptr) == 0 && treeView_ != nullptr)
      treeView_->SelectFolderPath(listing_.currentFolder());
  };
  return context;
}

// Returns true without asking when a session password is already stored, or when the archive shows
// no encrypted entries. An archive that cannot be queried counts as having none, because
// SilentTotals gives empty totals. Otherwise it asks until it gets an answer that is not empty, or
// the user cancels.
bool CBrontalExplorerListView::EnsureSessionPassword() {
  CProgramSettings& settings = explorer_settings::Record();
  if (!settings.GetSessionPassword().empty() || !ArchiveHasEncryptedFiles()) return true;
  for (;;) {
    // The question runs through the same progress callback as an operation's prompts, so it is
    // wrapped in the list's progress bracket like one.
    BeginOperationProgress();
    std::string password, shown;
    int reply = 0;
    const int stop = ExplorerHostCallback(EHC_QUERY_PASSWORD, nullptr, 0, nullptr, nullptr, 0, 0,
                                          &password, &shown, &reply);
    EndOperationProgress();
    // A nonzero result or reply means the user cancelled. Status 139 is shown and nothing is
    // stored, so the next command asks again.
    if (stop != 0 || reply != 0) {
      host_.sayStatus(139, nullptr, -1);
      return false;
    }
    if (!password.empty()) {
      settings.SetSessionPassword(password);
      return true;
    }
  }
}

namespace {

// The bytes an extraction or test works through: the selected entries', or all.
uint64_t BytesOf(const OperationContext& context) {
  // A result of 0 tells the progress window the amount is not known. For example, selected files
  // of 10 and 20 bytes give 30, but adding one selected folder to them gives 0.
  uint64_t bytes = 0;
  if (!context.selectedRows.empty()) {
    for (const ArchiveItem* row : context.selectedRows)
      if (!row->isFolder) bytes += row->originalSize;
    // A selected folder stands for everything below it: its size is not at hand.
    for (const ArchiveItem* row : context.selectedRows)
      if (row->isFolder) return 0;
    return bytes;
  }
  // With nothing selected, every entry of the listing is summed. Without entries the result stays
  // 0.
  if (context.entries != nullptr)
    for (size_t i = 0; i < context.entries->size(); ++i) bytes += context.entries->View(i).originalSize;
  return bytes;
}

}  // namespace

void CBrontalExplorerListView::ExtractSelected() {
  const OperationContext context = MakeOperationContext();
  // progressTitle_ and progressBytes_ are read by the progress window this command opens. They are
  // cleared afterwards so a later window does not inherit them.
  progressTitle_ = "Extracting from " + path_text::GetFileNamePart(listing_.archivePath(), true);
  progressBytes_ = BytesOf(context);
  WithOperations(this, host_, [&](CArchiveOperations& ops) { return ops.ExtractSelected(context); });
  progressTitle_.clear();
  progressBytes_ = 0;
}

// Works out the parent folder the same way FastExtract does; the two must stay in step for the
// reported folder to be the one written to.
std::string CBrontalExplorerListView::FastExtractFolderOf(bool toDesktop) const {
  // The current folder is the open archive's (a program started from a desktop
  // menu has the home folder or "/" as its working directory).
  std::string parent = path_text::GetFolderPart(listing_.archivePath());
  // With toDesktop the archive's folder is replaced by the desktop folder that GetDesktopFile
  // writes into parent.
  if (toDesktop) desktop_actions::GetDesktopFile("", &parent);
  return ::FastExtractFolder(parent, listing_.archivePath());
}

void CBrontalExplorerListView::FastExtract(bool toDesktop) {
  const OperationContext context = MakeOperationContext();
  std::string parent = path_text::GetFolderPart(listing_.archivePath());
  if (toDesktop) desktop_actions::GetDesktopFile("", &parent);
  // Only the parent folder is handed over; the operation derives the archive-named folder below it
  // itself.
  WithOperations(this, host_, [&](CArchiveOperations& ops) { return ops.FastExtract(context, parent); });
}

// Returns the operation's own result, which the drag-out list takes as the extraction's outcome.
// No progress title or byte count is set here.
int CBrontalExplorerListView::ExtractForDragSource(const std::string& folder) {
  const OperationContext context = MakeOperationContext();
  return WithOperations(this, host_, [&](CArchiveOperations& ops) { return ops.ExtractInto(context, folder); });
}

void CBrontalExplorerListView::TestArchive() {
  OperationContext context = MakeOperationContext();
  progressTitle_ = "Testing " + path_text::GetFileNamePart(listing_.archivePath(), true);
  // Clearing the selection makes BytesOf sum every entry, and makes the test cover the whole
  // archive rather than the selected rows.
  context.selectedRows.clear();  // a test reads the whole archive
  progressBytes_ = BytesOf(context);
  WithOperations(this, host_, [&](CArchiveOperations& ops) { return ops.Test(context); });
  progressTitle_.clear();
  progressBytes_ = 0;
}

void CBrontalExplorerListView::OnItemActivated(wxDataViewEvent& event) {
  // The frame can refuse the command, for example while another one runs; the double click is then
  // ignored.
  if (!host_.admitCommand()) return;
  const wxDataViewItem item = event.GetItem();
  if (item.IsOk()) OpenRow(model_->GetRow(item));
}

void CBrontalExplorerListView::OpenRow(size_t row) {
  // Rows the listing maps to a folder, such as folder rows and the up row, open that folder and
  // move the tree selection with it.
  if (const auto folder = listing_.FolderOfRow(row)) {
    ShowFolderAndSyncTree(*folder, true);
    return;
  }
  // Rows out of range and the up row are ignored; any other row is viewed as a file.
  if (row < listing_.RowCount() && !listing_.Row(row).isUpItem) ViewFile(row);
}

void CBrontalExplorerListView::ViewFile(std::optional<size_t> row) {
  const OperationContext context = MakeOperationContext();
  const ArchiveItem* item = row && *row < listing_.RowCount() ? &listing_.Row(*row) : nullptr;
  // A given row that is out of range or is a folder does nothing. With no row, a null item is
  // handed on and the operation views the selection instead.
  if (row && (item == nullptr || item->isFolder)) return;
  WithOperations(this, host_, [&](CArchiveOperations& ops) { return ops.View(context, item); });
}

// Answers each changed copy in turn, one dialog per file. A copy is either unwatched (discarded or
// put back) or moved to the kept copies' folder.
void CBrontalExplorerListView::SettleChangedViews() {
  CTempFileList& temps = ProgramTempFiles();
  for (const std::string& file : temps.ChangedFiles()) {
    const ViewedCopy* copy = ProgramViewedCopies().Find(file);
    // Not asked about: the list keeps it at its end, in the kept copies' folder.
    if (copy == nullptr) continue;
    CChangedViewCopyDlg ask(host_.window, *copy, KeptCopiesFolder());
    const int answer = ask.ShowModal();
    if (answer == CChangedViewCopyDlg::kDiscardId) {
      temps.Unwatch(file);
    } else if (answer == CChangedViewCopyDlg::kPutBackId) {
      const OperationContext context = MakeOperationContext();
      // The put-back runs as a full operation with its own context, so it uses the archive and
      // folder open at exit.
      const int rc = WithOperations(this, host_, [&](CArchiveOperations& ops) {
        return ops.PutBackViewedCopy(context, *copy);
      });
      // Not put back: the copy is kept, as if the user had chosen so.
      if (rc == 0) temps.Unwatch(file);
      else KeepChangedView(file);
    } else {
      KeepChangedView(file);
    }
  }
}

// An empty result from MoveToKeptCopies means the move failed. The file then stays where it is and
// stays watched.
void CBrontalExplorerListView::KeepChangedView(const std::string& file) {
  const std::string kept = MoveToKeptCopies(file);
  if (kept.empty()) {
    ShowMessageBox(host_.window,
                   "The changed file could not be moved to '" + KeptCopiesFolder() + "'; it stays at '" +
                       file + "'.",
                   "Brontal Explorer 2.5", MB_OK | MB_ICONWARNING);
    return;
  }
  ProgramTempFiles().Unwatch(file);
  ShowMessageBox(host_.window, "The changed file is kept as '" + kept + "'.", "Brontal Explorer 2.5",
                 MB_OK | MB_ICONINFORMATION);
}

void CBrontalExplorerListView::AddFiles(const std::string& target, int type, bool replace) {
  const OperationContext context = MakeOperationContext();
  // The frame's choice of add dialog: the basic one (the default) or the extended one.
  const bool simple = host_.usesSimpleAdd();
  // The add dialogs run over the open archive's context even when target names a new archive.
  WithOperations(this, host_, [&](CArchiveOperations& ops) {
    return ops.AddFiles(context, simple, target, type, {}, {}, replace);
  });
  host_.chooseSimpleAdd(simple);
}

void CBrontalExplorerListView::AddFilesWithPaths(const std::string& startFolder,
                                                 const std::vector<std::string>& preselected,
                                                 const std::string& archivePath) {
  const OperationContext context = MakeOperationContext();
  const bool simple = host_.usesSimpleAdd();
  // A proposed archive is always a new zip, whatever kind is open.
  const int type = archivePath.empty() ? 0 : ARCHIVE_ZIP;
  WithOperations(this, host_, [&](CArchiveOperations& ops) {
    return ops.AddFiles(context, simple, archivePath, type, preselected, startFolder);
  });
  host_.chooseSimpleAdd(simple);
}

void CBrontalExplorerListView::AddFileToNewZip(const std::string& file) {
  // The dialogs start in the file's own folder with that file already chosen.
  AddFilesWithPaths(path_text::GetFolderPart(file), {file}, NewZipNameFor(file));
}

// Returns 1 when the sheet is cancelled or its target is unusable, 0 or the add's code otherwise.
// The options page edits a copy of the settings, so cancelling leaves the stored ones untouched.
int CBrontalExplorerListView::ShowDragDropAddSheet(const std::string& archivePath) {
  CMyResizePropSheet sheet("DragAndDrop - Add Files To ZIP", "DialogSheets\\DragAndDropDlg", -1,
                           CMyResizePropSheet::kNoApplyNow, host_.window);
  sheet.SetSheetFlags(CMyResizePropSheet::kNoApplyNow | CMyResizePropSheet::kHasHelp);
  auto* page = new CDragAndDropPropertyPage(archivePath, &host_);
  sheet.AddPage(page, "Adding Dropped Files");
  CProgramSettings& settings = explorer_settings::Record();
  CProgramSettings working = settings;
  auto* options = new CCompressionOptionsPage(working, CCompressionOptionsPage::Purpose::kOneAdd);
  options->SetHelpTopic("explorer sett_compressionpage.html");
  sheet.AddPage(options, "Compression && Encryption");
  TrackSettingsPages(sheet);
  // The drag came from another program, which still has the focus: the keys
  // (Return, Escape) are the sheet's.
  sheet.Bind(wxEVT_SHOW, [&sheet](wxShowEvent& event) {
    event.Skip();
    // Activation is deferred with CallAfter so it happens once the shown sheet has been realised.
    if (event.IsShown()) sheet.CallAfter([&sheet] { gtk_glue::ActivateNow(&sheet); });
  });
  if (sheet.DoModal() != wxID_OK) {
    // The status of an earlier operation would otherwise seem to speak of this drop.
    host_.sayStatus(TXT_USER_CANCELED, nullptr, -1);
    return 1;
  }
  // What the page showed becomes the add options; a password typed there serves
  // this add only. An unseen page leaves the stored choice, session password included.
  if (options->visited()) options->OnOK(settings);
  AddEncryption encryption;
  const bool typedHere = options->visited() && options->model().PasswordEnabled();
  if (typedHere) {
    encryption.kind = ChoiceValueOfRow(kEncryptionChoices, options->model().encryption);
    encryption.password = options->model().password;
  }
  // The archive the page shows now, whatever was open when the sheet came up.
  const std::string target = page->GetTargetPath();
  int type = 0;
  unsigned count = 0;
  // A target that does not exist yet is accepted, with type left at 0. An existing file must
  // identify as an archive, or the error box is shown and nothing is added.
  if (target.empty() || dispatcher_ == nullptr ||
      (file_facts::FileExists(target) &&
       dispatcher_->IdentifyArchive(target, &count, &type, &ExplorerHostCallback) != 0)) {
    ShowMessageBox(host_.window, FormatString(183, target), LoadString(219), MB_OK | MB_ICONERROR);
    return 1;
  }
  // An unidentified type comes from the lowercased extension: "Backup.TAR" looks up "tar", and an
  // extension with no matching row falls back to ZIP.
  if (type == 0) {
    std::string extension = path_text::GetFileExtension(target);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const ArchiveTypeRow* row = FindArchiveTypeByExtension(extension);
    type = row != nullptr ? row->code : ARCHIVE_ZIP;
  }
  const OperationContext context = MakeOperationContext();
  return WithOperations(this, host_, [&](CArchiveOperations& ops) {
    // The encryption is passed only when a password was typed on the page. Otherwise null leaves
    // the stored settings to decide.
    return ops.AddChosenFiles(context, target, NormalizeAddType(type, 0),
                              SelectionOfDroppedPaths(droppedPaths_, dropBaseFolder_),
                              ReadAddOptions(settings), typedHere ? &encryption : nullptr);
  });
}

void CBrontalExplorerListView::DeleteSelected() {
  const OperationContext context = MakeOperationContext();
  WithOperations(this, host_, [&](CArchiveOperations& ops) { return ops.DeleteSelected(context); });
}

int CBrontalExplorerListView::QueryArchiveInfo(ArchiveTotals* totals) {
  // Returns -1 without touching the status bar when there is nothing to query. Otherwise status
  // 295 is shown before the query and 594 or 595 after it, depending on its result.
  if (totals == nullptr || dispatcher_ == nullptr || !listing_.HasArchive()) return -1;
  totals->type = listing_.archiveType();
  totals->path = listing_.archivePath();
  totals->encrypted = 0;
  host_.sayStatus(295, nullptr, -1);
  const int rc = dispatcher_->QueryInfo(listing_.archiveType(), listing_.archivePath(), totals);
  host_.sayStatus(rc == 0 ? 594 : 595, nullptr, -1);
  return rc;
}

namespace {

// Unlike QueryArchiveInfo, this shows no status. A failed query gives default totals, so callers
// see an archive with neither a comment nor encrypted entries.
ArchiveTotals SilentTotals(ArchiveOperationDispatcher* dispatcher, const ArchiveListing& listing) {
  ArchiveTotals totals;
  if (dispatcher == nullptr || !listing.HasArchive()) return totals;
  totals.type = listing.archiveType();
  totals.path = listing.archivePath();
  // An archive that cannot be queried counts as having neither.
  if (dispatcher->QueryInfo(listing.archiveType(), listing.archivePath(), &totals) != 0) return {};
  return totals;
}

}  // namespace

bool CBrontalExplorerListView::ArchiveHasComment() {
  if (dispatcher_ == nullptr || !listing_.HasArchive()) return false;
  // An archive that cannot be read counts as having none.
  std::string comment;
  return dispatcher_->ReadComment(listing_.archiveType(), listing_.archivePath(), &comment) == 0 &&
         !comment.empty();
}

void CBrontalExplorerListView::GetArchiveSummary(std::string* title, std::string* text) {
  if (!listing_.HasArchive()) {
    *title = NoArchiveSummaryTitle();
    return;
  }
  ArchiveTotals totals;
  // The query shows its statuses in the status bar, and its result code is not checked before the
  // totals are summarized.
  QueryArchiveInfo(&totals);
  const ArchiveSummary summary = SummarizeArchive(totals, listing_.archivePath());
  *title = summary.title;
  *text += summary.body;
}

bool CBrontalExplorerListView::ArchiveHasEncryptedFiles() {
  return HasEncryptedEntries(SilentTotals(dispatcher_.get(), listing_));
}

void CBrontalExplorerListView::ShowArchiveInformation(int startPage) {
  ArchiveTotals totals;
  // A failed query leaves no dialog, only the failure status the query set.
  if (QueryArchiveInfo(&totals) != 0) return;
  const OperationContext context = MakeOperationContext();
  const std::string path = listing_.archivePath();
  bool written = false;
  WithOperations(this, host_, [&](CArchiveOperations& ops) {
    ops.ShowInformation(context, startPage, totals, path_text::GetFileBesideModule("BrontalExplorerHlp.CHM"),
                        [&](const std::string& comment) {
                          // The comment is written straight to the archive's file at the path
                          // taken when the dialog opened. The indicator changes only after a
                          // successful write, showing whether the new comment is empty.
                          const int rc = ZipSetComment(nullptr, nullptr, path.c_str(), comment.c_str());
                          written = rc == 0;
                          if (written) host_.showCommentIndicator(!comment.empty());
                          return rc;
                        });
    // The command's result is always 0, whatever the dialog or a comment write returned.
    return 0;
  });
}

int CBrontalExplorerListView::ExportListingToHtml() {
  const OperationContext context = MakeOperationContext();
  return WithOperations(this, host_, [&](CArchiveOperations& ops) {
    // The listing is exported through the program's report log, and the operation's code is
    // returned to the caller.
    return ops.ExportListing(context, ProgramReportLog());
  });
}
