// The wizard's one run record: what the pages choose, what a task file carries
// and what the progress page and the task log read. One per process.
#pragma once

#include <string>
#include <vector>

// The wizard's operation modes.
enum WizardMode : int {
  WIZARD_MODE_NONE = -1,
  WIZARD_MODE_CREATE = 0,
  WIZARD_MODE_ADD = 1,
  WIZARD_MODE_EXTRACT = 2,
  WIZARD_MODE_SCHEDULED = 3,
};

// One item picked in the file-selection dialog: its row in the dialog's list and its path.
struct ChosenItem {
  int index = 0;
  std::string path;
};

struct TaskInfoRecord {
  std::string taskFilePath;
  std::string appName;
  std::string appParams;
  std::string accountUserName;
  std::string taskName;
  std::string commandLineTaskFile;
  std::string taskComment;
  std::string archivePath;
  std::string unzipFolder;
  std::string originatingFolder;
  // The files and folders to zip, as paths; a folder stands for everything below it.
  std::vector<std::string> items;
  std::string commandLineArchive;
  std::string password;  // this run only, never stored
  int mode = WIZARD_MODE_NONE;
  int zipOperation = WIZARD_MODE_NONE;
  int monitoring = 0;
  int createNew = 0;
  int fasterCompression = 0;
  int deleteAfterZip = 0;
  int preventTampering = 0;
  int allowLog = 0;
  std::string logFileName;
  std::vector<ChosenItem> chosenItems;
  std::vector<std::string> processedFiles;
  // When a scheduled run may go ahead: "YYYY-MM-DD HH:MM" and "YYYY-MM-DD" (empty: no limit).
  std::string taskStart;
  std::string taskEnd;
  // A run that only makes up for a missed start (scheduler::TaskFrequency of
  // the job; 0: an ordinary run), named on the command line.
  int catchUpFrequency = 0;

  // Start-up state: texts empty but the command-line archive and the log name,
  // no mode, every flag off.
  void Reset();
};

// The process-wide record.
TaskInfoRecord& TaskInfo();

// The items in the zip kit's list form: each path in double quotes and a blank,
// a folder as "path/*.*". False when a path cannot be written so (it holds a
// double quote).
bool MakeFilesListText(const std::vector<std::string>& items, std::string* text);
// The items of a list text; "path/*.*" gives the folder. False when the text is
// not a list of quoted paths.
bool ParseFilesListText(const std::string& text, std::vector<std::string>* items);
