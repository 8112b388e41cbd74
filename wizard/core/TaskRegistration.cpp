/*
 * Registers a scheduled task without a display. It checks the name and, for a one-time job, the
 * start, makes the private task folder and fills the record. Then for each candidate name it
 * writes the task file and creates the scheduler job. An existing task file or an existing job
 * sends the loop on to the next "<name> ClonedTASK <n>" name, and a failed job removes the file
 * just written.
 */
#include "TaskRegistration.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "PathTexts.h"
#include "ScheduledTask.h"
#include "StringTable.h"
#include "TaskCalendar.h"
#include "WizardCommandLine.h"
#include "TaskFile.h"
#include "TaskScheduler.h"
#include "WizardStrings.h"
#include "XdgFolders.h"

namespace {

// Clone numbers 0 to 19; with the original name the loop makes at most 21 tries.
constexpr int kCloneAttempts = 20;

// A folder of ours that nobody else can enter; made so when it is ours.
bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat, so a symbolic link at the path is refused rather than followed; the folder must also
  // belong to the effective user.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  // Any group or other permission bits are removed, so an existing folder with mode 0755 becomes
  // 0700.
  return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

std::string AppParams(const std::string& taskFile) {
  return "/scheduled " + path_text::QuoteText(taskFile) + " ";
}

TaskRegistration RegistrationFailed(std::string why) { return {false, std::move(why)}; }

}  // namespace

std::string TaskFileFolder() {
  const std::string brontal = shell::ConfigHome() + "/brontal";
  // Missing parents are made 0700; existing ones are accepted as they are, and only the tasks
  // folder itself is checked.
  for (const std::string& parent : {shell::ConfigHome(), brontal})
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return {};
  const std::string tasks = brontal + "/tasks";
  return MakePrivateFolder(tasks) ? tasks : std::string();
}

std::string TaskFilePathFor(const std::string& folder, const std::string& taskName) {
  return folder + "/" + taskName + kTaskFileSuffix;
}

std::string CurrentUserName() {
  std::string buffer(16384, '\0');
  passwd entry {};
  passwd* found = nullptr;
  // The fixed buffer holds the passwd strings; when the lookup fails or finds no entry, the USER
  // variable is used, else an empty name.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : std::string();
}

std::string DefaultTaskName(int mode, const std::string& archivePath) {
  static constexpr unsigned kOperationWords[] = {133, 135, 139};
  // Modes 0 to 2 pick their word; any other mode, such as NONE or SCHEDULED, falls back to the
  // first.
  const unsigned word = mode >= 0 && mode <= 2 ? kOperationWords[mode] : 133;
  return FormatString(136, LoadString(word), path_text::GetFileNamePart(archivePath));
}

std::string DefaultTaskComment(const std::tm& now) {
  char day[128] = "";
  std::strftime(day, sizeof day, "%A", &now);
  return FormatString(131, kWizardTitle, day, now.tm_hour, now.tm_min, now.tm_sec);
}

std::string PassedStartProblem(const TaskScheduleChoice& choice, std::time_t now) {
  if (choice.frequency != scheduler::kOnce) return {};
  std::tm local{};
  ::localtime_r(&now, &local);
  const scheduler::TaskStart current{{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                                     local.tm_hour, local.tm_min};
  // A start equal to the current minute also counts as passed: at 10:30 a start of 10:30 fails and
  // 10:31 passes.
  if (current < choice.start) return {};
  scheduler::ScheduledTaskParams params;
  params.start = choice.start;
  return "The starting time " + scheduler::TaskStartRecord(params) +
         " has passed, so a task that runs once would never run. Choose a later time.";
}

TaskRegistration RegisterScheduledTask(TaskInfoRecord* record, const TaskScheduleChoice& choice,
                                       const std::string& programPath, std::time_t now) {
  if (const std::string problem = scheduler::TaskNameProblem(choice.name); !problem.empty())
    return RegistrationFailed(problem);
  if (const std::string problem = PassedStartProblem(choice, now); !problem.empty())
    return RegistrationFailed(problem);
  const std::string folder = TaskFileFolder();
  if (folder.empty())
    return RegistrationFailed(shell::ConfigHome() + "/brontal/tasks cannot be made a private folder");

  scheduler::ScheduledTaskParams params;
  params.start = choice.start;
  params.end = choice.end;
  params.frequency = choice.frequency;
  params.comment = choice.comment;
  record->appName = programPath;
  record->taskComment = choice.comment;
  record->accountUserName = CurrentUserName();
  // The wizard's current mode becomes the operation the task file carries.
  record->zipOperation = record->mode;
  record->taskStart = scheduler::TaskStartRecord(params);
  record->taskEnd = scheduler::TaskEndRecord(params);
  const TaskFileWrite how = choice.replace ? TaskFileWrite::Replace : TaskFileWrite::Exclusive;

  for (int clone = -1; clone < kCloneAttempts; ++clone) {
    const std::string name =
        clone < 0 ? choice.name : FormatTextOf("%s ClonedTASK %d", choice.name, clone);
    // Each clone name is checked with the same rules, since the suffix lengthens the name.
    if (const std::string problem = scheduler::TaskNameProblem(name); !problem.empty())
      return RegistrationFailed(problem);
    record->taskName = name;
    record->taskFilePath = TaskFilePathFor(folder, name);
    record->appParams = AppParams(record->taskFilePath);
    params.arguments = {programPath, "/scheduled", record->taskFilePath};
    params.catchUpArgument = kCatchUpSwitch + scheduler::FrequencyWord(params.frequency);

    const int written = record->preventTampering
                            ? WriteEncryptedTaskFile(record, MakeRandomTaskFileGuid, how)
                            : WriteTaskFile(record, how);
    // A task file already at this path sends the loop to the next clone name.
    if (written == kTaskFileExists) continue;
    if (written != 1) return RegistrationFailed(record->taskFilePath + " cannot be written");
    ::unlink(LastRunStamp(record->taskFilePath).c_str());

    const scheduler::ScheduleResult job = scheduler::CreateScheduledTask(params, name, !choice.replace);
    // Success also reports whether the job became a crontab line.
    if (job.ok()) return {true, {}, job.backEnd == scheduler::SchedulerBackEnd::kCrontab};
    ::unlink(record->taskFilePath.c_str());
    if (job.outcome == scheduler::ScheduleOutcome::kExists) continue;
    if (choice.replace) scheduler::DeleteScheduledTask(name);  // what the old job left
    return RegistrationFailed(job.why);
  }
  return RegistrationFailed("every clone name of \"" + choice.name + "\" is taken");
}
