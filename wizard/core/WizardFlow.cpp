/*
 * Decides page transitions and button sets from the run record, asking the WizardQuestions
 * callbacks only where the user or a control must answer; a callback left empty reads as a refusal
 * or an empty text. Next may fill the record (chosen items, archive path, unzip folder), while
 * Back only reads the page.
 */
#include "WizardFlow.h"

#include <sys/stat.h>

#include "StringTable.h"
#include "TextFormat.h"
#include "WizardPageChecks.h"

namespace {

bool Ask(const std::function<bool()>& question) { return question && question(); }

std::string Text(const std::function<std::string()>& source) {
  return source ? source() : std::string();
}

// The question `textId` for what a run of the record would delete now.
std::string DeleteQuestion(unsigned textId, const TaskInfoRecord& record, const WizardQuestions& ask) {
  // An archive among the chosen files is not zipped into itself, so not deleted either.
  struct stat archive {};
  const bool archiveThere = ::stat(record.archivePath.c_str(), &archive) == 0 && S_ISREG(archive.st_mode);
  // The archive is passed to the count only when it is an existing regular file.
  return DeleteAfterZipQuestion(textId,
                                CountFilesToDelete(record.items, archiveThere ? &archive : nullptr, ask.keepPainting));
}

}  // namespace

std::string DeleteAfterZipQuestion(unsigned textId, const DeletionCount& count) {
  // One file reads "1 item"; 0 or more than one use the number, as in "3 items".
  const std::string files =
      count.files == 1 ? std::string("1 item") : FormatTextOf("%d items", static_cast<int>(count.files));
  std::string text = FormatString(textId, files);
  if (count.folders > 0) text += "\n" + LoadString(647);
  // Text 648 is added only to the Next warning (364), after 647.
  if (count.folders > 0 && textId == 364) text += "\n" + LoadString(648);
  return text;
}

int WizardFlow::ButtonsOnActivation(int page, const TaskInfoRecord& record, bool valid) {
  switch (page) {
    case PAGE_OPERATION: return WIZB_NEXT;
    case PAGE_ARCHIVE_NAME:
    case PAGE_UNZIP_FOLDER: return valid ? WIZB_BACK | WIZB_NEXT : WIZB_BACK;
    case PAGE_EXTRA_PARAMETERS:
      // With monitoring on, Next leads to the schedule page; without it the run can finish here.
      return record.monitoring ? WIZB_BACK | WIZB_NEXT : WIZB_BACK | WIZB_FINISH;
    // Finish registers the task; it stays off until the task name can be used.
    case PAGE_SCHEDULE: return valid ? WIZB_BACK | WIZB_FINISH : WIZB_BACK | WIZB_DISABLEDFINISH;
    default: return 0;
  }
}

int WizardFlow::Next(int page, TaskInfoRecord* record, const WizardQuestions& ask) {
  switch (page) {
    case PAGE_OPERATION: {
      if (record->mode == WIZARD_MODE_EXTRACT) {
        // Extracting needs no chosen files, so the file dialog is skipped.
        record->createNew = 0;
        return PAGE_ARCHIVE_NAME;
      }
      record->createNew = record->mode == WIZARD_MODE_CREATE ? 1 : 0;
      record->originatingFolder.clear();
      std::string folder;
      std::vector<std::string> items;
      // A cancelled dialog keeps the page, with originatingFolder already cleared while the
      // previous items stay.
      if (!ask.chooseFiles || !ask.chooseFiles(&folder, &items)) return PAGE_STAY;
      record->originatingFolder = folder;
      record->items = std::move(items);
      return PAGE_ARCHIVE_NAME;
    }
    case PAGE_ARCHIVE_NAME: {
      if (!Ask(ask.archiveNameValid)) return PAGE_STAY;
      if (record->mode == WIZARD_MODE_EXTRACT) {
        if (Ask(ask.pickUnzipFolder)) return PAGE_UNZIP_FOLDER;
        // Without a picked folder the archive is unzipped to a folder named after it in the
        // desktop folder, and the run starts.
        record->unzipFolder = DefaultUnzipFolder(Text(ask.desktopFolder), record->archivePath);
        return PAGE_PROGRESS;
      }
      // Only create and add copy the typed name here; extract leaves archivePath as it is.
      record->archivePath = Text(ask.archiveNameText);
      return PAGE_EXTRA_PARAMETERS;
    }
    case PAGE_UNZIP_FOLDER:
      record->unzipFolder = Text(ask.unzipFolderShown);
      return PAGE_PROGRESS;
    case PAGE_EXTRA_PARAMETERS:
      if (!record->monitoring) return PAGE_PROGRESS;
      if (!record->deleteAfterZip) return PAGE_SCHEDULE;
      // A missing confirm callback counts as no, keeping the page.
      return ask.confirmDeleteOnNext && ask.confirmDeleteOnNext(DeleteQuestion(364, *record, ask))
                 ? PAGE_SCHEDULE
                 : PAGE_STAY;
    case PAGE_SCHEDULE: return PAGE_STAY;  // only Finish leaves it: it writes the task file
    default: return PAGE_STAY;
  }
}

int WizardFlow::Back(int page, const TaskInfoRecord&) {
  switch (page) {
    case PAGE_ARCHIVE_NAME: return PAGE_OPERATION;
    case PAGE_UNZIP_FOLDER: return PAGE_ARCHIVE_NAME;
    case PAGE_EXTRA_PARAMETERS: return PAGE_ARCHIVE_NAME;
    case PAGE_SCHEDULE: return PAGE_EXTRA_PARAMETERS;
    default: return PAGE_STAY;
  }
}

int WizardFlow::Finish(int page, TaskInfoRecord* record, const WizardQuestions& ask) {
  // Finish runs the operation only from the extra-parameters page without monitoring; any other
  // page, or a monitored run, stays.
  if (page != PAGE_EXTRA_PARAMETERS || record->monitoring) return PAGE_STAY;
  if (record->deleteAfterZip &&
      !(ask.confirmDeleteOnFinish && ask.confirmDeleteOnFinish(DeleteQuestion(123, *record, ask))))
    return PAGE_STAY;
  return PAGE_PROGRESS;
}
