/*
 * Registers, replaces and removes a user's scheduled jobs with whichever back end DetectBackEnd
 * finds on each call: systemd user units or a tagged crontab line. CreateScheduledTask checks the
 * name, program path and dates before any tool runs, then hands off to SystemdJob or the crontab
 * helpers. SystemdJob writes a service and a timer file into the user unit folder, then reloads
 * the manager and enables the timer; if any step fails, Remove takes the files and links back out.
 * The crontab path reads the whole crontab, edits one tagged line and writes it all back. The
 * sweep deletes units by name prefix and crontab lines by tag.
 */
#include "TaskScheduler.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "CrontabLines.h"
#include "ProgramLauncher.h"
#include "SystemdUnits.h"
#include "TaskCalendar.h"
#include "WholeBytes.h"
#include "XdgFolders.h"

namespace scheduler {

namespace {

// The time limit passed to every systemctl and crontab run.
constexpr auto kToolWait = std::chrono::seconds(30);
// TaskNameProblem checks the base name plus ".service" against this limit; ".service" is longer
// than ".timer", so the timer name then fits too.
constexpr size_t kUnitNameMax = 255;

// These results leave backEnd at kNone; CreateScheduledTask fills it in afterwards.
ScheduleResult Done() { return {ScheduleOutcome::kDone, {}}; }
ScheduleResult Failed(std::string why) { return {ScheduleOutcome::kFailed, std::move(why)}; }

// "<command> <how it ended>: <first line of its error output>".
std::string ToolFailure(const std::string& command, const shell::HelperOutput& out) {
  std::string text = command;
  // A status below -1 carries an errno as -2 - status: status -4 gives errno 2. -1 has no exit
  // status to show, and zero or above is the tool's exit status.
  if (out.status < -1) text += ": " + std::string(std::strerror(-2 - out.status));
  else if (out.status == -1) text += ": no answer";
  else text += " exited with status " + std::to_string(out.status);
  // When there is no newline, find returns npos and substr keeps the whole error text; an empty
  // error text adds nothing.
  const std::string detail = out.err.substr(0, out.err.find('\n'));
  if (!detail.empty()) text += ": " + detail;
  return text;
}

// Every call gets --user, so it reaches the user's manager and never the system one.
shell::HelperOutput Systemctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"--user"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return shell::RunHelperWithPipes("systemctl", all, {}, kToolWait);
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat, so a dangling symbolic link still counts as present.
  return ::lstat(path.c_str(), &st) == 0;
}

// Creates the missing folders of `path` (mode 0700).
bool MakeFolders(const std::string& path) {
  // The search starts at index 1 so the leading "/" of an absolute path gives no empty prefix. For
  // "/a/b" it makes "/a" and then, when find returns npos, "/a/b".
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // EEXIST is accepted even when the existing entry is not a folder, which is why the stat below
    // checks the result.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Written under a private name beside `path` and renamed over it when whole.
bool WriteWhole(const std::string& path, const std::string& text) {
  // mkstemp fills in the X's. The temporary file sits in the same folder, so the rename replaces
  // the target in one step and readers never see half a file.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates the file with mode 0600; unit files are made readable as 0644.
  bool ok = ::fchmod(fd, 0644) == 0 && whole_bytes::Write(fd, text.data(), text.size());
  // fsync comes before rename, so the name never points at contents that are not yet on disk.
  ok = ok && ::fsync(fd) == 0;
  // close always runs, even after an earlier failure, so the descriptor is never leaked.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // The failing call's errno is saved because unlink can overwrite it, and callers build their
    // message from strerror(errno).
    const int error = errno;  // the caller reports it
    ::unlink(temp.c_str());
    errno = error;
  }
  return ok;
}

// Where the user's own units live.
std::string UserUnitFolder() { return shell::ConfigHome() + "/systemd/user"; }

// One task's service and timer files, named from UnitBaseName(name) in the user unit folder. The
// folder is read once, when the object is built.
class SystemdJob {
 public:
  explicit SystemdJob(const std::string& name)
      : folder_(UserUnitFolder()), base_(UnitBaseName(name)) {}

  // Either file alone counts, so a half-made pair is still seen and replaced or deleted.
  bool Exists() const { return scheduler::Exists(Service()) || scheduler::Exists(Timer()); }

  ScheduleResult Create(const ScheduledTaskParams& params, bool failIfExists) {
    if (Exists()) {
      if (failIfExists) return {ScheduleOutcome::kExists, {}};
      // The old timer is stopped before its files are overwritten; the result of that call is
      // ignored.
      Systemctl({"disable", "--now", TimerName()});
    }
    // At this point nothing has been written yet, so there is nothing to remove.
    if (!MakeFolders(folder_)) return Failed(folder_ + ": " + std::strerror(errno));
    if (!WriteWhole(Service(), ServiceUnitText(params)) ||
        !WriteWhole(Timer(), TimerUnitText(params))) {
      // The message is built before Remove, whose unlinks and tool runs can change errno.
      const std::string why = folder_ + ": " + std::strerror(errno);
      Remove();
      return Failed(why);
    }
    // The reload makes the manager read the new files; without it, enable would act on the old
    // definitions or fail to find the unit.
    const shell::HelperOutput reload = Systemctl({"daemon-reload"});
    if (reload.status != 0) {
      Remove();
      return Failed(ToolFailure("systemctl --user daemon-reload", reload));
    }
    // "enable --now" links the timer under timers.target.wants and starts it in one call.
    const shell::HelperOutput enable = Systemctl({"enable", "--now", TimerName()});
    if (enable.status != 0) {
      Remove();
      return Failed(ToolFailure("systemctl --user enable --now " + TimerName(), enable));
    }
    return Done();
  }

  ScheduleResult Delete() {
    // Fails when neither unit file exists.
    if (!Exists()) return Failed("no scheduled task " + base_);
    Remove();
    return Done();
  }

 private:
  std::string TimerName() const { return base_ + ".timer"; }
  std::string Service() const { return folder_ + "/" + base_ + ".service"; }
  std::string Timer() const { return folder_ + "/" + TimerName(); }

  // Stops and forgets the units; the links `enable` made go too, should the
  // manager not answer.
  void Remove() {
    // The timer is disabled while its files still exist. The unlink results are ignored so that a
    // partial pair is cleared too. The wants link is deleted by hand for when the manager did not
    // answer, and the last reload makes the manager forget the units.
    Systemctl({"disable", "--now", TimerName()});
    ::unlink(Service().c_str());
    ::unlink(Timer().c_str());
    ::unlink((folder_ + "/timers.target.wants/" + TimerName()).c_str());
    Systemctl({"daemon-reload"});
  }

  std::string folder_;
  std::string base_;
};

// A nonzero exit whose error text contains "no crontab" counts as an empty crontab, so the user's
// first task can still be added. Any other failure sets `why`.
bool ReadCrontab(std::string* text, std::string* why) {
  const shell::HelperOutput out = shell::RunHelperWithPipes("crontab", {"-l"}, {}, kToolWait);
  if (out.status == 0) {
    *text = out.out;
    return true;
  }
  if (out.status > 0 && out.err.find("no crontab") != std::string::npos) {
    text->clear();
    return true;
  }
  *why = ToolFailure("crontab -l", out);
  return false;
}

bool WriteCrontab(const std::string& text, std::string* why) {
  // "crontab -" replaces the user's whole crontab with the text given on standard input.
  const shell::HelperOutput out = shell::RunHelperWithPipes("crontab", {"-"}, text, kToolWait);
  if (out.status == 0) return true;
  *why = ToolFailure("crontab -", out);
  return false;
}

// Read, edit, write back: EditTaskLine replaces the line tagged with this name or appends it, and
// leaves every other line as it was.
ScheduleResult CreateCrontabJob(const ScheduledTaskParams& params, const std::string& name,
                                bool failIfExists) {
  std::string line, crontab, why;
  if (!CrontabLines(params, name, &line))
    return Failed("a crontab line cannot hold an argument with a line break");
  if (!ReadCrontab(&crontab, &why)) return Failed(why);
  // The existing-line check runs only when asked to; otherwise a line that is there is simply
  // replaced.
  if (failIfExists && HasTaskLine(crontab, name)) return {ScheduleOutcome::kExists, {}};
  if (!WriteCrontab(EditTaskLine(crontab, name, line), &why)) return Failed(why);
  return Done();
}

ScheduleResult DeleteCrontabJob(const std::string& name) {
  std::string crontab, why;
  if (!ReadCrontab(&crontab, &why)) return Failed(why);
  if (!HasTaskLine(crontab, name)) return Failed("no scheduled task " + name);
  // An empty replacement line drops the task's line.
  if (!WriteCrontab(EditTaskLine(crontab, name, {}), &why)) return Failed(why);
  return Done();
}

constexpr char kNoScheduler[] =
    "neither a systemd user manager (systemctl --user) nor crontab is available";

// Units and crontab lines of ours whose task names are no longer known: the
// prefix and the tag find them.
std::vector<std::string> DeleteEveryUnit() {
  std::vector<std::string> left;
  const std::string folder = UserUnitFolder();
  DIR* dir = ::opendir(folder.c_str());
  // With no unit folder there are no units and nothing to report.
  if (dir == nullptr) return left;
  std::vector<std::string> units;
  // UnitBaseName("") is the prefix that every task's unit name starts with.
  const std::string prefix = UnitBaseName("");
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // rfind(prefix, 0) == 0 tests whether the name starts with the prefix.
    if (name.rfind(prefix, 0) == 0 &&
        (name.ends_with(".timer") || name.ends_with(".service")))
      units.push_back(name);
  }
  ::closedir(dir);
  if (units.empty()) return left;
  // The manager is asked once. When it does not answer, timers are not disabled, but their links
  // and files are still deleted.
  const bool managerAnswers = Systemctl({"show-environment"}).status == 0;
  for (const std::string& unit : units) {
    if (unit.ends_with(".timer")) {
      if (managerAnswers) Systemctl({"disable", "--now", unit});
      ::unlink((folder + "/timers.target.wants/" + unit).c_str());
    }
    // ENOENT is ignored, so a file that is already gone is not reported.
    if (::unlink((folder + "/" + unit).c_str()) != 0 && errno != ENOENT)
      left.push_back(folder + "/" + unit + ": " + std::strerror(errno));
  }
  ::rmdir((folder + "/timers.target.wants").c_str());  // only when empty
  // The reload lets the manager drop the deleted units.
  if (managerAnswers) Systemctl({"daemon-reload"});
  return left;
}

std::vector<std::string> DeleteEveryCrontabLine(const std::string& taskFolder) {
  std::vector<std::string> left;
  // With no crontab program there is nothing to sweep and nothing to report.
  if (shell::FindProgramInPath("crontab").empty()) return left;
  std::string crontab, why;
  // If reading fails, its reason is the only line returned.
  if (!ReadCrontab(&crontab, &why)) return {why};
  // CrontabTag("") is the tag text that each task line carries, whatever the task name.
  const std::string tag = CrontabTag("");
  // A task file's argument in that folder, as the line quotes it: one crontab
  // serves every configuration folder of the user.
  std::string inFolder;
  if (!taskFolder.empty()) {
    // A slash is added when missing so the folder ends at a name boundary. The quoted word loses
    // its last character, and the remaining text is looked for anywhere in each tagged line.
    inFolder = " " + CronShellWord(taskFolder.ends_with('/') ? taskFolder : taskFolder + "/");
    inFolder.pop_back();
  }
  std::string kept;
  bool dropped = false;
  // Lines are split on "\n". A last line without a newline is still read, and each kept line is
  // written back with one.
  for (size_t start = 0; start < crontab.size();) {
    // min turns find's npos into the text's end for the last line.
    const size_t end = std::min(crontab.find('\n', start), crontab.size());
    const std::string line = crontab.substr(start, end - start);
    if (line.find(tag) != std::string::npos && (inFolder.empty() || line.find(inFolder) != std::string::npos))
      dropped = true;
    else kept += line + "\n";
    start = end + 1;
  }
  // The crontab is only written again when a line was actually dropped.
  if (!dropped) return left;
  if (!WriteCrontab(kept, &why)) left.push_back(why);
  return left;
}

}  // namespace

std::vector<std::string> DeleteEveryScheduledTask(const std::string& taskFolder) {
  // Units are swept first and then crontab lines. Both always run, and their unremoved items are
  // listed together.
  std::vector<std::string> left = DeleteEveryUnit();
  for (std::string& line : DeleteEveryCrontabLine(taskFolder)) left.push_back(std::move(line));
  return left;
}

SchedulerBackEnd DetectBackEnd() {
  // systemd wins whenever the user manager answers, even if crontab is installed too.
  if (Systemctl({"show-environment"}).status == 0) return SchedulerBackEnd::kSystemd;
  if (!shell::FindProgramInPath("crontab").empty()) return SchedulerBackEnd::kCrontab;
  return SchedulerBackEnd::kNone;
}

std::string TaskNameProblem(const std::string& name) {
  if (name.empty()) return "The task name is empty.";
  if (name == "." || name == "..") return "The task name cannot be \".\" or \"..\".";
  if (name.find('/') != std::string::npos) return "The task name cannot hold \"/\".";
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return "The task name cannot hold line breaks, tabs or other control characters.";
  // sizeof counts the closing NUL, so this adds 8. Escaping can make a name longer: 80 "%"
  // characters become 80 four-byte "\x25" codes, 320 bytes, and are refused.
  if (UnitBaseName(name).size() + sizeof ".service" - 1 > kUnitNameMax)
    return "The task name is too long.";
  return {};
}

ScheduleResult CreateScheduledTask(const ScheduledTaskParams& params, const std::string& name,
                                   bool failIfExists) {
  if (const std::string problem = TaskNameProblem(name); !problem.empty()) return Failed(problem);
  // The empty-string check comes before front(), so an empty first argument is refused, not read
  // out of range.
  if (params.arguments.empty() || params.arguments.front().empty() ||
      params.arguments.front().front() != '/')
    return Failed("the program to run is not an absolute path");
  if (!IsValidDate(params.start.date) || params.start.hour < 0 || params.start.hour > 23 ||
      params.start.minute < 0 || params.start.minute > 59)
    return Failed("the start is not a valid date and time");
  // A year of 0 means no end, and such an end date is not checked.
  if (params.end.year != 0 && !IsValidDate(params.end)) return Failed("the end is not a valid date");
  const SchedulerBackEnd backEnd = DetectBackEnd();
  ScheduleResult result = backEnd == SchedulerBackEnd::kSystemd ? SystemdJob(name).Create(params, failIfExists)
                          : backEnd == SchedulerBackEnd::kCrontab
                              ? CreateCrontabJob(params, name, failIfExists)
                              : Failed(kNoScheduler);
  // The back end is recorded even when none was found, so a caller can tell why it failed.
  result.backEnd = backEnd;
  return result;
}

ScheduleResult DeleteScheduledTask(const std::string& name) {
  // Only emptiness is checked here, not the full TaskNameProblem rules.
  if (name.empty()) return Failed("The task name is empty.");
  // Only the back end detected now is searched, so a job registered under the other one is
  // reported as missing.
  switch (DetectBackEnd()) {
    case SchedulerBackEnd::kSystemd: return SystemdJob(name).Delete();
    case SchedulerBackEnd::kCrontab: return DeleteCrontabJob(name);
    default: return Failed(kNoScheduler);
  }
}

}  // namespace scheduler
