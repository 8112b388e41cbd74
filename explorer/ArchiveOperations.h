// The explorer's archive operations with their dialogs: what the list view's
// commands run. Each takes the state of the open archive and reports through
// one host (status texts, warning boxes, the progress bracket).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "AddPlan.h"
#include "ArchiveRecords.h"
#include "EntryTable.h"
#include "ExplorerOperationHost.h"
#include "OperationHost.h"
#include "ViewedCopies.h"

class ArchiveOperationDispatcher;
class CProgramSettings;
class CReportLog;
class CTempFileList;
class wxWindow;

// The open archive as the list view sees it when a command starts.
struct OperationContext {
  wxWindow* window = nullptr;
  CProgramSettings* settings = nullptr;
  ArchiveOperationDispatcher* dispatcher = nullptr;
  std::string archivePath;
  int archiveType = 0;
  std::string currentFolder;  // the folder view's folder, empty in the flat view
  std::vector<const ArchiveItem*> selectedRows;
  const EntryTable* entries = nullptr;  // the whole listing
  CTempFileList* tempFiles = nullptr;  // the program's list: view folders go at exit
  // Asks for the session password of an archive with encrypted entries; false
  // when the user gave up.
  std::function<bool()> ensurePassword;
  // Shows the archive again after a change (at the current folder).
  std::function<void(const std::string& archivePath)> reopen;
};

// The program's list of temporary files and folders (view folders), emptied at exit.
CTempFileList& ProgramTempFiles();
// The copies View opened into the program's list, with where each came from.
ViewedCopies& ProgramViewedCopies();
// The program's report log (the HTML listing).
CReportLog& ProgramReportLog();

class CArchiveOperations {
 public:
  explicit CArchiveOperations(OperationHost& host) : host_(host) {}

  // Extract the selection (the extract-to dialog when the options ask for it).
  int ExtractSelected(const OperationContext& context);
  // Everything (or the selection) into `parent`/<archive name>/, no questions.
  int FastExtract(const OperationContext& context, const std::string& parent);
  // The selection into `folder` as it stands: no dialog, no questions, the
  // folder not opened (a drag out of the list).
  int ExtractInto(const OperationContext& context, const std::string& folder);
  int Test(const OperationContext& context);
  // One entry (`row`) or the selection, into a private folder, then opened.
  int View(const OperationContext& context, const ArchiveItem* row);
  // The basic or the extended add dialog, then the add. `target` and `type`
  // name a new archive; empty means the open one. `replace`: the new archive
  // takes the place of an existing file of that name once complete.
  // 1 added, 2 cancelled, 0 nothing to do.
  int AddFiles(const OperationContext& context, bool simpleDialog, const std::string& target,
               int type, const std::vector<std::string>& preselected, const std::string& startFolder,
               bool replace = false);
  // Adds what a dialog chose, with these options (the stored ones for the
  // dialogs). Without `encryption` the stored choice holds: the kind from the
  // settings with the session password, asked for when there is none (2 when
  // the user cancels there: nothing is added).
  int AddChosenFiles(const OperationContext& context, const std::string& target, int type,
                     AddSelection selection, const AddOptions& options,
                     const AddEncryption* encryption);
  // The changed copy `copy` added back into its archive as its entry, through
  // the add with the stored options (replacing the entry); 0 when it is there.
  int PutBackViewedCopy(const OperationContext& context, const ViewedCopy& copy);
  int DeleteSelected(const OperationContext& context);
  // The information sheet; a changed comment is written through `writeComment`.
  void ShowInformation(const OperationContext& context, int startPage, const ArchiveTotals& totals,
                       const std::string& helpFile,
                       const std::function<int(const std::string&)>& writeComment);
  // "<archive>_list.html" of the whole archive, opened in the browser; 0 when written.
  int ExportListing(const OperationContext& context, CReportLog& log);

 private:
  OperationHost& host_;
};
