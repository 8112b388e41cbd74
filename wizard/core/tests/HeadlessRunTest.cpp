// The program itself on a scheduled task without a display: helper-made task
// files, the archive and the log page it leaves, and the runs it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "ArchiveWriteLock.h"
#include "FileFacts.h"
#include "FirstFileMatching.h"
#include "TemporaryFolders.h"
#include "NonFileArchivePaths.h"
#include "ProgramProfile.h"
#include "ResultCodes.h"
#include "TaskFile.h"
#include "WholeFile.h"
#include "WizardStrings.h"
#include "ZipAdapter.h"
#include "TestPaths.h"

extern char** environ;

namespace {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string stderrText;
};

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramProfile(kWizardTitle);
    ProgramProfile().WriteInt("Settings", "Morvik_AllowLog", 1);
    work_ = folder_tree::CreateTempFolder(temps_);
    docs_ = work_ + "docs/";
    folder_tree::CreateFolderTree(docs_ + "sub");
    folder_tree::CreateFolderTree(work_ + "logs");
    std::ofstream(docs_ + "a.txt") << "alpha";
    std::ofstream(docs_ + "sub/b.txt") << "beta";
  }

  TaskInfoRecord Task(const std::string& name) {
    TaskInfoRecord r;
    r.Reset();
    r.taskFilePath = work_ + name + kTaskFileSuffix;
    r.taskName = name;
    r.zipOperation = 0;
    r.createNew = 1;
    r.archivePath = work_ + "out.zip";
    r.originatingFolder = docs_;
    r.items = {docs_};
    r.logFileName = work_ + "logs/MorvikInfo.log";
    return r;
  }

  // Starts the program without a display; `stderr` goes to a file.
  pid_t Start(const std::vector<std::string>& args, const std::string& display = {}) {
    const std::string program = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerWizard";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
        env.push_back(entry);
    }
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (work_ + "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  RunResult Wait(pid_t pid) {
    RunResult result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.stderrText = WholeFile(work_ + "stderr.txt");
    return result;
  }

  RunResult Run(const std::vector<std::string>& args, const std::string& display = {}) {
    return Wait(Start(args, display));
  }

  std::vector<std::string> LogPages() { return FilesMatching("MorvikInfo [*].log.html", work_ + "logs/"); }

  std::vector<std::string> EntryNames(const std::string& archive) {
    std::vector<ArchiveItem> items;
    unsigned count = 0;
    std::vector<std::string> names;
    if (ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr) != 0) return names;
    for (const auto& item : items)
      if (!item.isFolder) names.push_back(item.name.substr(item.name.rfind("docs/")));
    std::sort(names.begin(), names.end());
    return names;
  }

  CTempFileList temps_;
  std::string work_;
  std::string docs_;
  std::vector<std::string> extraEnv_;  // for the program under test
};

// A small disk at `folder`: a 256 KiB tmpfs where this user may mount one (root),
// else the folder with every write below it failing with ENOSPC in the programs
// `env` starts (a preloaded stand-in), as the kernel fails them on a full disk.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, std::vector<std::string>* env) : folder_(folder), env_(env) {
    folder_tree::CreateFolderTree(folder);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  // From now on the disk is full for the programs started.
  void Fill() {
    if (mounted_) return;  // the real disk fills as it is written
    env_->push_back("LD_PRELOAD=" BRONTAL_FULL_DISK_SHIM);
    env_->push_back("BRONTAL_TEST_FULL_DISK=" + folder_);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  std::vector<std::string>* env_;
  bool mounted_ = false;
};

// A folder nothing can be written in, for root too: a read-only tmpfs where this
// user may mount one, else the folder made read-only (which root would ignore).
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    folder_tree::CreateFolderTree(folder);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                                           "size=64k") == 0;
    if (!mounted_) ::chmod(folder.c_str(), 0555);
    const std::string probe = folder + "/probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    readOnly_ = fd < 0;
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    ::chmod(folder_.c_str(), 0755);
  }
  bool readOnly() const { return readOnly_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  bool readOnly_ = false;
};

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    c = static_cast<char>(seed);
  }
  return bytes;
}

}  // namespace

// A nightly backup whose disk is full: the run names the system's reason, the
// log lists none of the files read as processed (they are in no archive), and
// the page, stderr and the log close with what became of the archive, which
// stays byte for byte. A Create run writes a new archive beside the old one; an
// Add run appends in place, where the disk fills while the new entries go in
// (on the 256 KiB disk: the new entries fit beside the archive, not twice) and
// the archive is put back as it was but for its time: "not changed" all the same.
TEST_F(HeadlessRunTest, AFullDiskIsNamedAndTheOldArchiveIsKept) {
  for (const int createNew : {1, 0}) {
    SCOPED_TRACE(createNew ? "create" : "add");
    SmallDisk disk(work_ + "disk/", &extraEnv_);
    TaskInfoRecord task = Task(createNew ? "Full" : "FullAdd");
    task.archivePath = work_ + "disk/out.zip";
    task.createNew = createNew;
    task.zipOperation = createNew ? WIZARD_MODE_CREATE : WIZARD_MODE_ADD;
    task.fasterCompression = 1;
    ::unlink(task.archivePath.c_str());
    task.items = {docs_ + "a.txt"};
    ASSERT_EQ(WriteTaskFile(&task), 1);
    ASSERT_EQ(Run({"/scheduled", task.taskFilePath}).status, 0);
    const std::string before = WholeFile(task.archivePath);
    ASSERT_FALSE(before.empty());
    const std::vector<const char*> names =
        createNew ? std::vector<const char*>{"big1.bin", "big2.bin", "big3.bin"} : std::vector<const char*>{"big4.bin"};
    task.items.clear();
    for (const char* name : names) {
      std::ofstream(docs_ + name, std::ios::binary)
          << Noise(createNew ? 200 << 10 : 150 << 10, static_cast<uint32_t>(name[3]) * 2654435761u);
      task.items.push_back(docs_ + name);
    }
    ASSERT_EQ(WriteTaskFile(&task), 1);
    for (const auto& page : LogPages()) ::unlink(page.c_str());

    disk.Fill();
    const RunResult run = Run({"/scheduled", task.taskFilePath});
    extraEnv_.clear();
    EXPECT_EQ(run.status, 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("118: "), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find(task.archivePath + ": No space left on device"), std::string::npos)
        << (disk.mounted() ? "tmpfs: " : "injected: ") << run.stderrText;
    const std::string kept = "The archive '" + task.archivePath + "' was not changed: it keeps its previous contents.";
    EXPECT_NE(run.stderrText.find(kept), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stderrText.find("The archive '" + task.archivePath + "' was written"), std::string::npos)
        << run.stderrText;
    EXPECT_EQ(WholeFile(task.archivePath), before);
    const std::vector<std::string> pages = LogPages();
    ASSERT_EQ(pages.size(), 1u);
    const std::string html = WholeFile(pages[0]);
    EXPECT_EQ(html.find("File Processed"), std::string::npos) << "no file went into an archive";
    EXPECT_NE(html.find("No space left on device"), std::string::npos);
    EXPECT_NE(html.find("was not changed: it keeps its previous contents."), std::string::npos);
    for (const char* name : names) ::unlink((docs_ + name).c_str());
  }
}

TEST_F(HeadlessRunTest, PlainAndEncryptedTasksZipTheFolderAndLogSuccess) {
  for (const bool encrypted : {false, true}) {
    const TaskInfoRecord task = Task(encrypted ? "Encrypted" : "Plain");
    ASSERT_EQ(encrypted ? WriteEncryptedTaskFile(&task) : WriteTaskFile(&task), 1);
    const RunResult run = Run({"/scheduled", task.taskFilePath});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(EntryNames(task.archivePath),
              (std::vector<std::string>{"docs/a.txt", "docs/sub/b.txt"}));
    const std::vector<std::string> pages = LogPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(run.stderrText.find("672: The log page was written to '" + pages[0] + "'.\n"), std::string::npos)
        << run.stderrText;
    const std::string html = WholeFile(pages[0]);
    EXPECT_NE(html.find(">Successful<"), std::string::npos);
    EXPECT_NE(html.find("Processing Morvik - " + task.taskName), std::string::npos);
    EXPECT_NE(html.find("Command line file verification OK! "), std::string::npos);
    // Each file once, however often the kit told its progress.
    size_t processed = 0;
    for (size_t at = html.find("File Processed"); at != std::string::npos; at = html.find("File Processed", at + 1))
      ++processed;
    EXPECT_EQ(processed, 2u) << html;
    ::unlink(pages[0].c_str());
    ::unlink(task.archivePath.c_str());
  }
}

// The log folder is read-only: the page goes beside the task file, and the run
// says so on stderr, as the page itself does, after what became of the archive.
TEST_F(HeadlessRunTest, ARunWhoseLogFolderIsReadOnlySaysWhereItsLogWent) {
  ReadOnlyFolder logs(work_ + "logs");
  if (!logs.readOnly()) GTEST_SKIP() << "no folder here can be made read-only";
  const TaskInfoRecord task = Task("ReadOnlyLog");
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const std::string archiveLine = "117: The archive '" + task.archivePath + "' was written.\n";
  const size_t archiveAt = run.stderrText.find(archiveLine);
  EXPECT_NE(archiveAt, std::string::npos) << run.stderrText;
  const std::string told = "673: The log page could not be written in '" + work_ + "logs' (";
  const size_t at = run.stderrText.find(told);
  ASSERT_NE(at, std::string::npos) << run.stderrText;
  EXPECT_GT(at, archiveAt) << "where the log went comes last";
  const std::string rest = run.stderrText.substr(at);
  const std::string to = "): it was written to '";
  const size_t from = rest.find(to), end = rest.find("' instead.\n");
  ASSERT_TRUE(from != std::string::npos && end != std::string::npos) << rest;
  const std::string page = rest.substr(from + to.size(), end - from - to.size());
  EXPECT_EQ(page.rfind(work_ + "MorvikInfo [", 0), 0u) << page;
  const std::string html = WholeFile(page);
  EXPECT_NE(html.find(">Successful<"), std::string::npos) << page;
  EXPECT_NE(html.find("The log page could not be written in "), std::string::npos) << html;
  EXPECT_TRUE(LogPages().empty());
  ::unlink(page.c_str());
}

TEST_F(HeadlessRunTest, ADisplayThatCannotBeOpenedRunsTheTaskWithoutWindows) {
  const TaskInfoRecord task = Task("NoScreen");
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const RunResult run = Run({"/scheduled", task.taskFilePath}, ":4711");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(EntryNames(task.archivePath), (std::vector<std::string>{"docs/a.txt", "docs/sub/b.txt"}));
}

// A refused task runs nothing; its one line goes to stderr and, logging being
// on, to a log page beside the task file (its own log is not known).
TEST_F(HeadlessRunTest, RefusedTasksPrintTheirMessageLogItAndRunNothing) {
  TaskInfoRecord task = Task("Tampered");
  ASSERT_EQ(WriteEncryptedTaskFile(&task), 1);
  std::string bytes = WholeFile(task.taskFilePath);
  bytes[20] ^= 0x10;
  std::ofstream(task.taskFilePath, std::ios::binary | std::ios::trunc) << bytes;
  // A file others may change is refused for that reason, not called tampered.
  const TaskInfoRecord shared = Task("Shared");
  ASSERT_EQ(WriteTaskFile(&shared), 1);
  ASSERT_EQ(::chmod(shared.taskFilePath.c_str(), 0666), 0);
  const std::string sharedLine = "102: The task file " + shared.taskFilePath +
                                 " is not private: other users can read and change it (mode 0666)";
  // A file named by mistake is told as no task file, not as one changed since.
  const std::string notTask = work_ + "notes.txt";
  std::ofstream(notTask) << "shopping list\n";
  ASSERT_EQ(::chmod(notTask.c_str(), 0600), 0);
  const std::string missing = work_ + "missing.task_info.txt";
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"/scheduled", task.taskFilePath}, "102: Morvik File Verification Failed!"},
      {{"/scheduled", shared.taskFilePath}, sharedLine},
      {{"/scheduled", notTask}, "102: The file " + notTask + " is not a task file: nothing was run."},
      {{"-scheduled", missing}, "630: The task file " + missing + " was not found: it may have been deleted or moved."},
      {{"scheduled"}, "103: Morvik Parameters File not found."},
  };
  for (const auto& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.stderrText.rfind(c.line, 0), 0u) << run.stderrText;
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1);
    EXPECT_FALSE(file_facts::FileExists(task.archivePath));
    EXPECT_TRUE(LogPages().empty());
    const std::string page = FirstFileMatching("MorvikInfo [*].log.html", work_);
    if (c.args.size() < 2) {
      EXPECT_TRUE(page.empty()) << "no task file named: no place for a page";
      continue;
    }
    ASSERT_FALSE(page.empty()) << c.line;
    const std::string html = WholeFile(page);
    EXPECT_NE(html.find("Not Totally Successful."), std::string::npos);
    const std::string reason = c.line.substr(c.line.find(": ") + 2);
    EXPECT_NE(html.find(reason.substr(0, reason.find(' ', 20))), std::string::npos) << html;
    ::unlink(page.c_str());
  }
}

TEST_F(HeadlessRunTest, ASecondRunOfTheSameTaskEndsAtOnce) {
  const TaskInfoRecord task = Task("Locked");
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const int fd = ::open(task.taskFilePath.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  ::close(fd);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.stderrText.find("already running"), std::string::npos) << run.stderrText;
  EXPECT_FALSE(file_facts::FileExists(task.archivePath));
}

TEST_F(HeadlessRunTest, TerminationStopsTheRunAndKeepsTheOldArchive) {
  std::string noise(24 << 20, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(docs_ + "noise.bin", std::ios::binary) << noise;
  const TaskInfoRecord task = Task("Stopped");
  std::ofstream(task.archivePath, std::ios::binary) << "the old archive";
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const pid_t pid = Start({"/scheduled", task.taskFilePath});
  // The run has begun once the new archive is being written beside the old one.
  const auto started = [&] {
    bool found = false;
    if (DIR* dir = ::opendir(work_.c_str())) {
      while (const dirent* e = ::readdir(dir))
        found |= std::string(e->d_name).rfind(".out.zip.", 0) == 0;
      ::closedir(dir);
    }
    return found;
  };
  for (int i = 0; i < 2000 && !started(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(started());
  ::kill(pid, SIGTERM);
  const RunResult run = Wait(pid);
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_EQ(WholeFile(task.archivePath), "the old archive");
  const std::vector<std::string> pages = LogPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(WholeFile(pages[0]).find("Not Totally Successful."), std::string::npos);
}

TEST_F(HeadlessRunTest, ARunOutsideTheTasksDaysEndsQuietlyWithSuccess) {
  const std::time_t now = std::time(nullptr);
  auto day = [](std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
  };
  const std::string yesterday = day(now - 86400);
  const struct {
    const char* name;
    std::string start, end;
  } cases[] = {
      {"NotYet", "2999-01-01 00:00", ""},
      {"Ended", "2000-01-01 00:00", "2000-12-31"},
      {"OnceYesterday", yesterday + " 00:00", yesterday},
  };
  for (const auto& c : cases) {
    TaskInfoRecord task = Task(c.name);
    task.taskStart = c.start;
    task.taskEnd = c.end;
    ASSERT_EQ(WriteTaskFile(&task), 1);
    const RunResult run = Run({"/scheduled", task.taskFilePath});
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.stderrText, "") << c.name;
    EXPECT_FALSE(file_facts::FileExists(task.archivePath)) << c.name;
    EXPECT_TRUE(LogPages().empty()) << c.name;
  }
  // Within its days the same task runs.
  TaskInfoRecord task = Task("Today");
  task.taskStart = day(now) + " 00:00";
  task.taskEnd = day(now);
  ASSERT_EQ(WriteTaskFile(&task), 1);
  EXPECT_EQ(Run({"/scheduled", task.taskFilePath}).status, 0);
  EXPECT_TRUE(file_facts::FileExists(task.archivePath));
}

TEST_F(HeadlessRunTest, AnotherWriterOfTheArchiveIsWaitedForUpToALimit) {
  const TaskInfoRecord task = Task("Waits");
  ASSERT_EQ(WriteTaskFile(&task), 1);
  auto other = std::make_unique<ArchiveWriteLock>();
  ASSERT_EQ(other->Acquire(task.archivePath, nullptr), AR_OK);
  const pid_t pid = Start({"/scheduled", task.taskFilePath});
  // The run has come to the lock once it holds the archive's folder open (the
  // lock of an archive not made yet); it must not go past it.
  namespace fs = std::filesystem;
  const fs::path folder = fs::canonical(fs::path(task.archivePath).parent_path());
  const auto atTheLock = [&] {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
      if (fs::read_symlink(fd.path(), error) == folder) return true;
    return false;
  };
  for (int i = 0; i < 2000 && !atTheLock(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(atTheLock()) << "the run did not come to the lock";
  EXPECT_FALSE(file_facts::FileExists(task.archivePath));
  other.reset();
  RunResult run = Wait(pid);
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(EntryNames(task.archivePath), (std::vector<std::string>{"docs/a.txt", "docs/sub/b.txt"}));
  for (const std::string& page : LogPages()) ::unlink(page.c_str());

  // Held past the limit: the run gives up, says why and writes nothing.
  TaskInfoRecord kept = Task("GivesUp");
  kept.archivePath = work_ + "kept.zip";
  ASSERT_EQ(WriteTaskFile(&kept), 1);
  ArchiveWriteLock holder;
  ASSERT_EQ(holder.Acquire(kept.archivePath, nullptr), AR_OK);
  ::setenv(kArchiveLockWaitVariable, "1", 1);
  run = Run({"/scheduled", kept.taskFilePath});
  ::unsetenv(kArchiveLockWaitVariable);
  const std::string reason = ExtractionErrorText(AR_ARCHIVE_BUSY);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderrText.find(reason), std::string::npos) << run.stderrText;
  EXPECT_FALSE(file_facts::FileExists(kept.archivePath));
  const std::vector<std::string> pages = LogPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(WholeFile(pages[0]).find(reason), std::string::npos);
}

// A folder or a named pipe where the task's archive goes: the run ends at once
// with status 1 and the reason, and is never left spinning or waiting on the pipe.
TEST_F(HeadlessRunTest, AnArchivePathThatIsNoFileFailsAtOnceWithItsReason) {
  for (const NonFileArchivePath& kind : kNonFileArchivePaths) {
    SCOPED_TRACE(kind.kind);
    for (const int createNew : {1, 0}) {
      TaskInfoRecord task = Task(kind.kind);
      task.createNew = createNew;
      ASSERT_TRUE(MakeNonFileAt(task.archivePath, kind));
      ASSERT_EQ(WriteTaskFile(&task), 1);
      const pid_t pid = Start({"/scheduled", task.taskFilePath});
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          FAIL() << "still running";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      const std::string errors = WholeFile(work_ + "stderr.txt");
      EXPECT_NE(errors.find(kind.reason), std::string::npos) << errors;
      for (const std::string& page : LogPages()) ::unlink(page.c_str());
    }
  }
}

TEST_F(HeadlessRunTest, AFailedRunSaysWhyOnStderrAndStillLeavesItsLog) {
  // The folder to zip has gone, and with it the folder a bare log name goes to:
  // the page goes beside the task file instead.
  TaskInfoRecord task = Task("Gone");
  task.originatingFolder = work_ + "gone/";
  task.items = {work_ + "gone/"};
  task.logFileName = "MorvikInfo.log";
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderrText.find("118: Operation Has Completed, but with Errors!\n"), std::string::npos)
      << run.stderrText;
  EXPECT_NE(run.stderrText.find("671: The Following Error has been reported: "), std::string::npos)
      << run.stderrText;
  for (size_t start = 0, end; (end = run.stderrText.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(run.stderrText[start])))
        << "each message is one numbered line: " << run.stderrText;
  const std::string page = FirstFileMatching("MorvikInfo [*].log.html", work_);
  ASSERT_FALSE(page.empty()) << "no log page beside the task file";
  const std::string html = WholeFile(page);
  EXPECT_NE(html.find("Not Totally Successful."), std::string::npos);
  EXPECT_NE(html.find("The Following Error has been reported: "), std::string::npos);
}

// Source files that are gone or cannot be read are each named with the
// system's reason, on stderr and in the log, and the other files are zipped.
TEST_F(HeadlessRunTest, AnUnreadableOrMissingSourceFileIsNamedAndTheOthersAreZipped) {
  std::ofstream(docs_ + "secret.txt") << "private";
  ASSERT_EQ(::chmod((docs_ + "secret.txt").c_str(), 0), 0);
  const bool unreadable = ::access((docs_ + "secret.txt").c_str(), R_OK) != 0;  // root reads anything
  TaskInfoRecord task = Task("Partly");
  task.items = {docs_ + "a.txt", docs_ + "secret.txt", docs_ + "missing.txt", docs_ + "sub/b.txt"};
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  ::chmod((docs_ + "secret.txt").c_str(), 0600);
  EXPECT_EQ(run.status, 1) << run.stderrText;
  const std::string missing = docs_ + "missing.txt: No such file or directory)";
  const std::string denied = docs_ + "secret.txt: Permission denied)";
  EXPECT_NE(run.stderrText.find(missing), std::string::npos) << run.stderrText;
  if (unreadable) {
    EXPECT_NE(run.stderrText.find(denied), std::string::npos) << run.stderrText;
  }
  if (unreadable) {
    EXPECT_EQ(run.stderrText.find("administratorial"), std::string::npos) << run.stderrText;
  }
  std::vector<std::string> expected = {"docs/a.txt", "docs/sub/b.txt"};
  if (!unreadable) expected.insert(expected.begin() + 1, "docs/secret.txt");
  EXPECT_EQ(EntryNames(task.archivePath), expected);
  const std::vector<std::string> pages = LogPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(WholeFile(pages[0]).find("missing.txt: No such file or directory"), std::string::npos);
}

// A source file that changes while it is read (the kernel's /proc file, listed
// as empty, holds more) goes in as read and is named with how it changed.
TEST_F(HeadlessRunTest, AFileThatChangedWhileItWasReadIsNamedAndGoesInAsRead) {
  TaskInfoRecord task = Task("Changing");
  // A /sys file lists as 4096 bytes and holds a few.
  const std::string shrinks = "/sys/devices/system/cpu/online";
  struct stat st {};
  if (::stat(shrinks.c_str(), &st) != 0 || st.st_size != 4096) GTEST_SKIP() << "no /sys mounted";
  task.items = {docs_ + "a.txt", shrinks};
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_NE(run.stderrText.find("File changed while it was read"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find(shrinks + ": shrank while it was read"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find("was written with the files named above as they were read"), std::string::npos)
      << run.stderrText;
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  ASSERT_EQ(ZipListEntries(nullptr, nullptr, task.archivePath.c_str(), &items, &count, nullptr), 0);
  EXPECT_EQ(items.size(), 2u) << "both went in";
}

// Every scheduled run after the first replaces an archive: a file that has gone
// since must not stop the others' changes from going in, and the run says the
// archive was written without it. Only when nothing can be read is the old
// archive kept, and the run says that.
TEST_F(HeadlessRunTest, AReplacingRunWritesWhatItCanReadAndSaysWhatBecameOfTheArchive) {
  TaskInfoRecord task = Task("Nightly");
  task.items = {docs_ + "a.txt", docs_ + "sub/b.txt"};
  ASSERT_EQ(WriteTaskFile(&task), 1);
  ASSERT_EQ(Run({"/scheduled", task.taskFilePath}).status, 0);

  std::ofstream(docs_ + "a.txt") << "alpha, changed";
  ASSERT_EQ(::unlink((docs_ + "sub/b.txt").c_str()), 0);
  RunResult run = Run({"/scheduled", task.taskFilePath});
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_NE(run.stderrText.find("118: "), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find(docs_ + "sub/b.txt: No such file or directory"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find("was written without the files named above"), std::string::npos) << run.stderrText;
  EXPECT_EQ(EntryNames(task.archivePath), std::vector<std::string>{"docs/a.txt"});
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  ASSERT_EQ(ZipListEntries(nullptr, nullptr, task.archivePath.c_str(), &items, &count, nullptr), 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].originalSize, std::string("alpha, changed").size()) << "the changed file went in";
  std::string logs;
  for (const auto& page : std::filesystem::directory_iterator(work_ + "logs"))
    logs += WholeFile(page.path().string());
  EXPECT_NE(logs.find("was written without the files named above"), std::string::npos);

  // Nothing left to read: the archive stays byte for byte, and the run says so.
  const std::string before = WholeFile(task.archivePath);
  ASSERT_EQ(::unlink((docs_ + "a.txt").c_str()), 0);
  run = Run({"/scheduled", task.taskFilePath});
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_NE(run.stderrText.find("was not changed: it keeps its previous contents"), std::string::npos)
      << run.stderrText;
  EXPECT_EQ(WholeFile(task.archivePath), before);
}

// A destination the run may not write: the system's reason ("Read-only file
// system" on a disk mounted read-only, "Permission denied" in a folder this
// user may not write), not only the table's text.
TEST_F(HeadlessRunTest, AnUnwritableDestinationIsNamedWithTheSystemsReason) {
  SmallDisk disk(work_ + "disk/", &extraEnv_);
  TaskInfoRecord task = Task("ReadOnly");
  task.archivePath = work_ + "disk/out.zip";
  task.items = {docs_ + "a.txt"};
  ASSERT_EQ(WriteTaskFile(&task), 1);
  ASSERT_EQ(Run({"/scheduled", task.taskFilePath}).status, 0);
  const std::string before = WholeFile(task.archivePath);
  std::string reason;
  if (disk.mounted()) {
    ASSERT_EQ(::mount(nullptr, (work_ + "disk").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    reason = "Read-only file system";
  } else {
    ASSERT_EQ(::chmod((work_ + "disk").c_str(), 0555), 0);
    if (::access((work_ + "disk").c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes any folder";
    reason = "Permission denied";
  }
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  ::chmod((work_ + "disk").c_str(), 0755);
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_NE(run.stderrText.find(task.archivePath + ": " + reason), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find("was not changed: it keeps its previous contents."), std::string::npos)
      << run.stderrText;
  EXPECT_EQ(WholeFile(task.archivePath), before);
}

namespace {

// Each file entry of the archives matching `pattern` in `folder`, as its name
// from "docs/" on and its size.
std::set<std::pair<std::string, uint64_t>> HeldFiles(const std::string& pattern, const std::string& folder) {
  std::set<std::pair<std::string, uint64_t>> held;
  for (const std::string& archive : FilesMatching(pattern, folder)) {
    std::vector<ArchiveItem> items;
    unsigned count = 0;
    if (ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr) != 0) continue;
    for (const auto& item : items)
      if (!item.isFolder) held.emplace(item.name.substr(item.name.rfind("docs/")), item.originalSize);
  }
  return held;
}

}  // namespace

// A nightly task that moves the folder's files into its archive: the second
// night must not replace the archive that holds the only copy of the first
// night's files (nor the first version of a file of the same name); it writes
// an archive of its own beside it and says so.
TEST_F(HeadlessRunTest, ARepeatingTaskThatDeletesWhatItZippedKeepsEveryZippedFileInSomeArchive) {
  TaskInfoRecord task = Task("Moves");
  task.deleteAfterZip = 1;
  ASSERT_EQ(WriteTaskFile(&task), 1);
  RunResult run = Run({"/scheduled", task.taskFilePath});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_FALSE(file_facts::FileExists(docs_ + "a.txt"));
  EXPECT_FALSE(file_facts::FileExists(docs_ + "sub/b.txt"));
  const std::string first = WholeFile(task.archivePath);

  std::ofstream(docs_ + "a.txt") << "alpha, the second";
  std::ofstream(docs_ + "c.txt") << "gamma";
  run = Run({"/scheduled", task.taskFilePath});
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(WholeFile(task.archivePath), first) << "the first night's archive is kept as it was";
  EXPECT_NE(run.stderrText.find("The archive '" + task.archivePath +
                                "' was kept, as it may hold the only copy of files an earlier run deleted"),
            std::string::npos)
      << run.stderrText;
  const std::set<std::pair<std::string, uint64_t>> zipped = {
      {"docs/a.txt", 5}, {"docs/sub/b.txt", 4}, {"docs/a.txt", 17}, {"docs/c.txt", 5}};
  const auto held = HeldFiles("out*.zip", work_);
  for (const auto& file : zipped)
    EXPECT_EQ(held.count(file), 1u) << file.first << " of " << file.second << " bytes is in no archive";
  EXPECT_FALSE(file_facts::FileExists(docs_ + "c.txt")) << "the second night's files are deleted too";
  std::string logs;
  for (const std::string& page : LogPages()) logs += WholeFile(page);
  EXPECT_NE(logs.find("may hold the only copy of files an earlier run deleted"), std::string::npos);
}

// A backup disk that is not mounted: the run says so and makes no folder in
// its place.
TEST_F(HeadlessRunTest, AScheduledRunDoesNotMakeAMissingDestinationFolder) {
  TaskInfoRecord task = Task("Unmounted");
  task.archivePath = work_ + "backup-disk/out.zip";
  task.deleteAfterZip = 1;
  ASSERT_EQ(WriteTaskFile(&task), 1);
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_NE(run.stderrText.find("The folder '" + work_ + "backup-disk' does not exist: a scheduled run does not make it"),
            std::string::npos)
      << run.stderrText;
  EXPECT_FALSE(file_facts::FileExists(work_ + "backup-disk"));
  EXPECT_TRUE(file_facts::FileExists(docs_ + "a.txt"));
  EXPECT_TRUE(file_facts::FileExists(docs_ + "sub/b.txt"));
}

// A file saved again between zipping and deleting, keeping its size and time
// (touch -r): it is kept, with the reason, and so is a file whose name is no
// UTF-8 when the archive holds it under another name; the rest is deleted.
TEST_F(HeadlessRunTest, DeletingAfterZippingKeepsAFileRewrittenWithItsSizeAndTime) {
  const std::string latin = docs_ + "caf\xE9.txt";
  std::ofstream(latin) << "latin";
  TaskInfoRecord task = Task("Rewritten");
  task.deleteAfterZip = 1;
  ASSERT_EQ(WriteTaskFile(&task), 1);
  struct stat before {};
  ASSERT_EQ(::stat((docs_ + "a.txt").c_str(), &before), 0);
  extraEnv_ = {"LD_PRELOAD=" BRONTAL_REWRITE_AFTER_ZIP_SHIM, "BRONTAL_TEST_REWRITE_AFTER=" + task.archivePath,
               "BRONTAL_TEST_REWRITE_FILE=" + docs_ + "a.txt"};
  const RunResult run = Run({"/scheduled", task.taskFilePath});
  extraEnv_.clear();
  EXPECT_EQ(run.status, 0) << run.stderrText;
  ASSERT_EQ(WholeFile(docs_ + "a.txt"), "ALPHA") << "the second version is kept";
  struct stat after {};
  ASSERT_EQ(::stat((docs_ + "a.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_FALSE(file_facts::FileExists(docs_ + "sub/b.txt")) << "a file as zipped is deleted";
  const std::string kept = "'" + docs_ + "a.txt' was not deleted: it changed after it was zipped";
  EXPECT_NE(run.stderrText.find(kept), std::string::npos) << run.stderrText;
  if (file_facts::FileExists(latin))
    EXPECT_NE(run.stderrText.find("'" + docs_ + "caf?.txt' was not deleted: its name is not valid UTF-8"),
              std::string::npos)
        << run.stderrText;
  const std::vector<std::string> pages = LogPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(WholeFile(pages[0]).find("was not deleted: it changed after it was zipped"), std::string::npos);
}

// A run with nothing to zip: a folder an earlier run emptied is zipped as it
// is and the run is a success; a task whose list names no files fails and says so.
TEST_F(HeadlessRunTest, ARunWithNothingToZipSucceedsAndAnEmptyListFailsWithItsReason) {
  std::filesystem::remove(docs_ + "a.txt");
  std::filesystem::remove(docs_ + "sub/b.txt");
  struct Case {
    const char* name;
    std::vector<std::string> items;
    int status;
    const char* said;
    const char* result;
  };
  const Case cases[] = {
      {"Emptied", {docs_}, 0, "' was written.", ">Successful<"},
      {"Unnamed", {}, 1, "out.zip: no files to zip are named)", "Not Totally Successful."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskInfoRecord task = Task(c.name);
    task.items = c.items;
    ASSERT_EQ(WriteTaskFile(&task), 1);
    const RunResult run = Run({"/scheduled", task.taskFilePath});
    EXPECT_EQ(run.status, c.status) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.said), std::string::npos) << run.stderrText;
    std::string logs;
    for (const std::string& page : LogPages()) logs += WholeFile(page);
    EXPECT_NE(logs.find(c.result), std::string::npos);
    for (const std::string& page : LogPages()) std::filesystem::remove(page);
  }
}
