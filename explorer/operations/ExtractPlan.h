// Extracting, testing and fast extraction without a display: the extract-to
// dialog's state, the checks on its choices, the extract call they make, and
// the flows that run it and report the result.
#pragma once

#include <string>
#include <string_view>

#include "ArchiveOperationDispatcher.h"
#include "EntrySpecification.h"
#include "OperationOutcome.h"

// The remembered extraction options (Settings\ExtractionOptions).
struct ExtractSettings {
  int overwriteMode = 0;
  int filesMode = 768;
  int recurse = 1;
  int recreateFolders = 1;
  int openFolder = 1;
  std::string filter;
};

// The extract-to dialog's state: initialised from the settings and the number
// of selected rows, changed by its controls, read through the accessors.
class ExtractToModel {
 public:
  ExtractToModel(const ExtractSettings& settings, int selectedCount, std::string destination);

  void SetExtractMode(int mode);
  void SetOverwriteMode(int mode) { overwriteMode_ = mode; }
  void SetRecurse(bool on) { settings_.recurse = on; }
  void SetRecreateFolders(bool on) { settings_.recreateFolders = on; }
  void SetOpenFolderAfter(bool on) { settings_.openFolder = on; }
  void SetFilterText(std::string filter) { settings_.filter = std::move(filter); }
  // The path shown in the destination box is the one used, typed or picked.
  void SetDestination(std::string path) { destination_ = std::move(path); }

  bool SelectedAllowed() const { return selectedCount_ > 0; }
  int GetExtractMode() const { return extractMode_; }
  // Out-of-range stored modes are shown with no radio checked and used as "ask".
  int GetOverwriteMode() const;
  int GetRawOverwriteMode() const { return overwriteMode_; }
  // "*.*" for every entry, the typed filter for the filtered mode, empty for the
  // selected entries.
  std::string GetFileFilter() const;
  bool GetRecurse() const { return settings_.recurse != 0; }
  bool GetRecreateFolders() const { return settings_.recreateFolders != 0; }
  bool GetOpenFolderAfter() const { return settings_.openFolder != 0; }
  const std::string& GetDestinationFolder() const { return destination_; }
  const std::string& GetFilterText() const { return settings_.filter; }
  // What OK and Cancel both store in the settings record.
  ExtractSettings StoredSettings() const;
  // 0 when OK may close the dialog, else the number of the text that says why not.
  unsigned Validate() const;

 private:
  ExtractSettings settings_;
  int selectedCount_;
  int extractMode_;
  int overwriteMode_;
  std::string destination_;
};

// The choices one extraction runs with.
struct ExtractChoices {
  std::string destination;
  bool recurse = true;
  bool recreateFolders = true;
  bool openFolder = true;
  int overwriteMode = 0;
  std::string filter;
};
ExtractChoices ChoicesFromDialog(const ExtractToModel& model);
// Without the dialog: the default folder and the remembered flags ("Open UnZIP Folder" too).
ExtractChoices ChoicesFromSettings(const ExtractSettings& settings, std::string defaultFolder);

// The extract call: a non-empty filter takes the place of the selection.
ExtractRequest BuildExtractArgs(int type, const std::string& archivePath,
                             const EntrySpecification& spec, const ExtractChoices& choices,
                             const std::string& password);

// Fast extraction: a folder named after the archive (without extension) inside
// `parent`, with a trailing "/".
std::string FastExtractFolder(std::string_view parent, std::string_view archivePath);

// Runs one extraction when there is something to extract (a selection or a
// filter). Its outcome reports it: a failure in the "ExtractionError" box, the
// destination opened on success when asked. A failure clears `sessionPassword`.
OperationOutcome RunExtraction(OperationProgress& progress, ArchiveOperationDispatcher& dispatcher,
                               const ExtractRequest& args,
                               const std::vector<ArchiveSelectionItem>& selection,
                               bool openFolderAfter, std::string& sessionPassword);

// Tests the whole archive; the outcome's status says which way it went, a
// failure shows "UnZipTestError" and clears the password.
OperationOutcome RunTest(OperationProgress& progress, ArchiveOperationDispatcher* dispatcher, int type,
                         const std::string& archivePath, std::string& sessionPassword);
