// The order of the wizard's pages: which page each page's Next, Back and Finish
// lead to, and which buttons a page shows when it becomes active. No display:
// what only the user can say arrives through the questions below.
#pragma once

#include <functional>
#include <string>

#include "TaskInfoRecord.h"
#include "ZipItemWalk.h"

enum WizardPageId : int {
  PAGE_STAY = -1,
  PAGE_OPERATION = 134,
  PAGE_ARCHIVE_NAME = 150,
  PAGE_UNZIP_FOLDER = 140,
  PAGE_EXTRA_PARAMETERS = 147,
  PAGE_SCHEDULE = 363,
  PAGE_PROGRESS = 301,
};

// The wizard-button flags.
enum WizardButtonFlags : int {
  WIZB_BACK = 1,
  WIZB_NEXT = 2,
  WIZB_FINISH = 4,
  WIZB_DISABLEDFINISH = 8,
};

// What the pages ask the user or their controls while the flow decides.
struct WizardQuestions {
  // The file-selection dialog on the record's chosen items; true for OK, with the
  // dialog's folder and items.
  std::function<bool(std::string* folder, std::vector<std::string>* items)> chooseFiles;
  // The archive-name page's name, checked again; and its box "Continue with Picking an UnZip Folder".
  std::function<bool()> archiveNameValid;
  std::function<std::string()> archiveNameText;
  std::function<bool()> pickUnzipFolder;
  std::function<std::string()> desktopFolder;
  // The unzip-folder page's folder.
  std::function<std::string()> unzipFolderShown;
  // The delete-after-zip warnings, with what a run would delete: the Next one
  // (text 364, silenceable) and the Finish one (123).
  std::function<bool(const std::string& question)> confirmDeleteOnNext;
  std::function<bool(const std::string& question)> confirmDeleteOnFinish;
  // Called now and then while the files to delete are counted.
  std::function<void()> keepPainting;
};

// The delete-after-zip question `textId` (123 or 364) for what deleting takes
// of the chosen items: the files, and for folders the files in them.
std::string DeleteAfterZipQuestion(unsigned textId, const DeletionCount& count);

class WizardFlow {
 public:
  // The wizard buttons of a page as it becomes active; `valid` is the archive
  // name's, unzip folder's or task name's state on those pages.
  static int ButtonsOnActivation(int page, const TaskInfoRecord& record, bool valid);
  static int Next(int page, TaskInfoRecord* record, const WizardQuestions& ask);
  static int Back(int page, const TaskInfoRecord& record);
  // PAGE_PROGRESS when Finish runs the operation, PAGE_STAY otherwise.
  static int Finish(int page, TaskInfoRecord* record, const WizardQuestions& ask);
};
