/*
 * Prepares and runs extractions and archive tests. ExtractToModel holds the extract-to dialog's
 * state. ChoicesFromDialog or ChoicesFromSettings turns that state, or the remembered settings,
 * into ExtractChoices. BuildExtractArgs joins those choices with the entry specification to make
 * an ExtractRequest. RunExtraction and RunTest call the dispatcher between BeginOperation and
 * EndOperation, then fill an OperationOutcome for ShowOutcome to display. A failure that is not
 * the user's Stop clears the session password.
 */
#include "ExtractPlan.h"

#include "ArchiveCapabilities.h"
#include "ArchiveKinds.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "PathTexts.h"

ExtractToModel::ExtractToModel(const ExtractSettings& settings, int selectedCount,
                               std::string destination)
    : settings_(settings),
      selectedCount_(selectedCount),
      extractMode_(SanitizeExtractMode(settings.filesMode)),
      overwriteMode_(settings.overwriteMode),
      destination_(std::move(destination)) {
  // A stored "selected" mode with no selected rows falls back to every entry. For example,
  // filesMode 769 with selectedCount 0 becomes 768.
  if (extractMode_ == EXTRACT_SELECTED && selectedCount_ <= 0) extractMode_ = EXTRACT_ALL;
}

void ExtractToModel::SetExtractMode(int mode) {
  // Any value outside the three modes becomes EXTRACT_ALL. A request for "selected" while nothing
  // is selected leaves the current mode unchanged.
  mode = SanitizeExtractMode(mode);
  if (mode == EXTRACT_SELECTED && selectedCount_ <= 0) return;
  extractMode_ = mode;
}

// The raw value is kept so that StoredSettings writes back exactly what was stored; only readers
// get the sanitized mode.
int ExtractToModel::GetOverwriteMode() const { return SanitizeOverwriteMode(overwriteMode_); }

std::string ExtractToModel::GetFileFilter() const {
  // EXTRACT_SELECTED yields an empty filter. Downstream, an empty filter means the selection
  // decides what is extracted.
  if (extractMode_ == EXTRACT_ALL) return "*.*";
  if (extractMode_ == EXTRACT_FILTERED) return settings_.filter;
  return {};
}

ExtractSettings ExtractToModel::StoredSettings() const {
  // Copies the whole record so the checkboxes and the filter text are stored too. The mode stored
  // is the one in force, which may be the fallback chosen by the constructor.
  ExtractSettings stored = settings_;
  stored.filesMode = extractMode_;
  stored.overwriteMode = overwriteMode_;
  return stored;
}

unsigned ExtractToModel::Validate() const {
  // A destination made only of blanks and tabs counts as empty. It is checked before the filter,
  // so when both are blank the result is TXT_NO_DESTINATION.
  if (destination_.find_first_not_of(" \t") == std::string::npos) return TXT_NO_DESTINATION;
  if (extractMode_ == EXTRACT_FILTERED &&
      settings_.filter.find_first_not_of(" \t") == std::string::npos)
    return TXT_EMPTY_FILTER;
  return 0;
}

ExtractChoices ChoicesFromDialog(const ExtractToModel& model) {
  ExtractChoices choices;
  choices.destination = model.GetDestinationFolder();
  choices.recurse = model.GetRecurse();
  choices.recreateFolders = model.GetRecreateFolders();
  choices.openFolder = model.GetOpenFolderAfter();
  choices.overwriteMode = model.GetOverwriteMode();
  choices.filter = model.GetFileFilter();
  return choices;
}

// The filter stays empty and the overwrite mode stays 0 (ask), so a run built from these choices
// uses the selection.
ExtractChoices ChoicesFromSettings(const ExtractSettings& settings, std::string defaultFolder) {
  ExtractChoices choices;
  choices.destination = std::move(defaultFolder);
  choices.recurse = settings.recurse != 0;
  choices.recreateFolders = settings.recreateFolders != 0;
  choices.openFolder = settings.openFolder != 0;
  return choices;
}

ExtractRequest BuildExtractArgs(int type, const std::string& archivePath,
                             const EntrySpecification& spec, const ExtractChoices& choices,
                             const std::string& password) {
  ExtractRequest args;
  args.type = type;
  args.archivePath = archivePath;
  // The quoted specification, with each path in double quotes and written with "\".
  args.itemList = spec.fileSpec;
  args.destination = choices.destination;
  args.filterList = choices.filter;
  args.password = password;
  args.recurse = choices.recurse;
  args.useFolderNames = choices.recreateFolders;
  // Sanitized again because ExtractChoices can carry any int, not only the dialog's modes.
  args.overwriteMode = SanitizeOverwriteMode(choices.overwriteMode);
  return args;
}

std::string FastExtractFolder(std::string_view parent, std::string_view archivePath) {
  // The archive's name without its extension, inside `parent`. For example, parent "/home/u" and
  // archive "/tmp/data.zip" give a folder named "data" under "/home/u".
  std::string folder = path_text::CombinePath(parent, path_text::GetFileNamePart(archivePath, false));
  path_text::EnsureTrailingBackslash(folder);
  return folder;
}

OperationOutcome RunExtraction(OperationProgress& progress, ArchiveOperationDispatcher& dispatcher,
                               const ExtractRequest& args,
                               const std::vector<ArchiveSelectionItem>& selection,
                               bool openFolderAfter, std::string& sessionPassword) {
  OperationOutcome outcome;
  outcome.archiveType = args.type;
  // Nothing selected and no filter: nothing to extract, and nothing to say.
  if (selection.empty() && args.filterList.empty() && args.itemList.empty()) return outcome;
  if (args.destination.empty()) {
    outcome.status = TXT_NO_DESTINATION;
    return outcome;
  }
  // A filter takes the place of the selection.
  const std::vector<ArchiveSelectionItem> none;
  // With a filter, the dispatcher gets an empty selection so the filter alone decides. `none`
  // lives only until this function returns.
  dispatcher.SetSelection(args.filterList.empty() ? &selection : &none);
  // What runs now, in place of the texts of the dialog's preparation.
  progress.ShowStatus(TXT_EXTRACTING, args.destination);
  progress.BeginOperation();
  outcome.result = dispatcher.Extract(args);
  progress.EndOperation();
  outcome.ran = true;
  // A nonzero result after Stop counts as a cancel: no error box, and the password is kept.
  if (outcome.result != 0 && progress.StopRequested()) {
    // The user's Stop is no failure and says nothing about the password.
    outcome.status = TXT_OPERATION_CANCELED;
  } else if (outcome.result != 0) {
    outcome.errorBox = "ExtractionError";
    outcome.status = TXT_EXTRACT_FAILED;
    outcome.statusArgument = args.destination;
    // The password is dropped only on a real failure, not on a cancel.
    sessionPassword.clear();
  } else {
    // The status line tells the outcome, not the dialog's "Opening '<folder>'".
    outcome.status = TXT_EXTRACT_DONE;
    outcome.statusArgument = args.destination;
    outcome.itemWarnings = true;
    // Passed to ShowFinishedFolder by ShowOutcome.
    if (openFolderAfter) outcome.openInShell = args.destination;
  }
  return outcome;
}

OperationOutcome RunTest(OperationProgress& progress, ArchiveOperationDispatcher* dispatcher, int type,
                         const std::string& archivePath, std::string& sessionPassword) {
  OperationOutcome outcome;
  outcome.archiveType = type;
  // With no dispatcher nothing runs; result stays -1, so the outcome reports a failure, or a
  // cancel if StopRequested is true.
  if (dispatcher != nullptr) {
    progress.BeginOperation();
    outcome.result = dispatcher->TestArchive(type, archivePath, sessionPassword);
    progress.EndOperation();
    outcome.ran = true;
    if (outcome.result != 0 && !progress.StopRequested()) {
      outcome.errorBox = "UnZipTestError";
      sessionPassword.clear();
    }
  }
  if (outcome.result == 0) {
    // "CRC OK" only where the test checked each entry's data (an LHA entry's
    // CRC-16 is checked as a ZIP entry's CRC-32 is).
    outcome.status = ArchiveCapabilitiesOf(type).checksEntryData ? TXT_TEST_OK : TXT_TEST_OK_NO_CRC;
    outcome.statusArgument = path_text::GetFileNamePart(archivePath, true);
  } else {
    outcome.status = progress.StopRequested() ? TXT_OPERATION_CANCELED : TXT_TEST_FAILED;
  }
  return outcome;
}
