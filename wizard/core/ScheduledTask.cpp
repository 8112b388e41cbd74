#include "ScheduledTask.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "FileFacts.h"
#include "PathTexts.h"
#include "StringTable.h"
#include "TaskCalendar.h"
#include "TaskFile.h"
#include "TaskLog.h"

TaskFileLock::~TaskFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool TaskFileLock::Acquire(const std::string& path) {
  busy_ = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    busy_ = errno == EWOULDBLOCK;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::string LastRunStamp(const std::string& taskFile) { return taskFile + ".last-run"; }

namespace {

void NoteRun(const std::string& taskFile, std::time_t now) {
  const int fd = ::open(LastRunStamp(taskFile).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const timespec times[2] = {{now, 0}, {now, 0}};
  ::futimens(fd, times);
  ::close(fd);
}

// Whether the job's last due start came after its last run (or, never run,
// after it was registered, when its task file was written).
bool MissedAStart(const TaskInfoRecord& record, const std::string& taskFile, std::time_t now) {
  scheduler::TaskStart start;
  if (!scheduler::ParseTaskStartRecord(record.taskStart, &start)) return false;
  const std::time_t due = scheduler::LastDueTime(start, record.catchUpFrequency, now);
  struct stat st {};
  if (due == -1 || (::stat(LastRunStamp(taskFile).c_str(), &st) != 0 && ::stat(taskFile.c_str(), &st) != 0))
    return false;
  return st.st_mtime < due;
}

// A refused task also leaves a log page when logging is on, where a log name
// without a folder goes beside the task file: a nightly run's failure is read
// there later. Without a task file named there is no such place.
void LogRefusal(const TaskInfoRecord& record, CReportLog* log, const std::string& text) {
  const std::string folder = path_text::GetFolderPart(record.commandLineTaskFile);
  if (folder.empty()) return;
  log->AddTimedEvent(text.c_str(), record.commandLineTaskFile.c_str());
  const ReportTaskInfo info = TaskInfoForLog(record);
  log->SetTaskInfo(&info);
  TaskLogOptions options;
  options.folderForBareName = folder;
  options.fallbackFolder = folder;
  WriteTaskLog(*log, 1, options);
}

}  // namespace

std::string TaskFileFolder(const TaskInfoRecord& record) {
  return path_text::GetFolderPart(record.commandLineTaskFile);
}

ReportTaskInfo TaskInfoForLog(const TaskInfoRecord& record) {
  ReportTaskInfo info;
  info.accountUserName = record.accountUserName;
  info.taskName = record.taskName;
  info.logAllowed = record.allowLog;
  info.logFileName = record.logFileName;
  return info;
}

std::string ScheduledTaskRefusalText(int check, const std::string& why) {
  return why.empty() ? LoadString(static_cast<unsigned>(check)) : why;
}

int PrepareScheduledTask(TaskInfoRecord* record, CReportLog* log, TaskFileLock* lock,
                         std::time_t now, std::string* why) {
  const std::string path = record->commandLineTaskFile;
  if (path.empty()) return TASK_NO_FILE_NAMED;
  if (!file_facts::FileExists(path)) {
    if (why != nullptr) *why = "The task file " + path + " was not found: it may have been deleted or moved.";
    return TASK_FILE_MISSING;
  }
  // A file that others could have changed is refused for that, not as damaged.
  if (std::string problem = TaskFileTrustProblem(path); !problem.empty()) {
    if (why != nullptr) *why = problem + "; a scheduled run takes only a task file that only you can change.";
    return TASK_FILE_REFUSED;
  }
  if (!lock->Acquire(path)) {
    if (why != nullptr && !lock->busy())
      *why = "The task file " + path + " cannot be opened: " + std::strerror(errno);
    return lock->busy() ? TASK_RUNNING_ELSEWHERE : TASK_FILE_REFUSED;
  }
  try {
    if (!ReadEncryptedTaskFile(path, record) && !ReadTaskFile(path, record)) {
      // Only a file that begins as a task file and fails further on was changed.
      if (why != nullptr && !BeginsAsTaskFile(path))
        *why = "The file " + path + " is not a task file: nothing was run.";
      return TASK_FILE_REFUSED;
    }
  } catch (const std::bad_alloc&) {
    return TASK_FILE_READ_FAILED;
  }
  std::tm local {};
  ::localtime_r(&now, &local);
  if (!scheduler::IsTaskRunDue(record->taskStart, record->taskEnd, local)) return TASK_NOT_DUE;
  if (record->catchUpFrequency != 0 && !MissedAStart(*record, path, now)) return TASK_NOT_DUE;
  NoteRun(path, now);
  // The task's working folder: the scheduler's units and lines name none.
  if (!record->originatingFolder.empty() && ::chdir(record->originatingFolder.c_str()) != 0) {
    // A folder that has gone makes the operation fail with its own message.
  }
  log->AddEventFromString(179, path.c_str());
  const ReportTaskInfo info = TaskInfoForLog(*record);
  log->SetTaskInfo(&info);
  return TASK_READY;
}

int OpenScheduledRun(TaskInfoRecord* record, CReportLog* log, TaskFileLock* lock,
                     const std::function<void(int id, const std::string& text)>& refuse) {
  std::string why;
  const int check = PrepareScheduledTask(record, log, lock, std::time(nullptr), &why);
  if (check == TASK_READY) return -1;
  if (check == TASK_NOT_DUE) return 0;
  if (check == TASK_RUNNING_ELSEWHERE) {
    std::fprintf(stderr, "%s: this task is already running\n", record->commandLineTaskFile.c_str());
    return 1;
  }
  const std::string text = ScheduledTaskRefusalText(check, why);
  refuse(check, text);
  LogRefusal(*record, log, text);
  return 1;
}
