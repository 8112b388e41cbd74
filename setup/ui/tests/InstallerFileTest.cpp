// The built BrontalInstaller as outside tools see it: a program with a ZIP
// archive behind it that unzip lists, its programs marked executable; and as a
// user meets a damaged copy of it: told which part is damaged, by the
// installer's own path, and an exit status of 1, also where no page could show.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramLauncher.h"

namespace {

namespace fs = std::filesystem;

std::string RunOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// In one read: the sanitizer build's installer is over 100 MB, which a byte
// iterator took half a minute to copy.
std::vector<char> ReadBytes(const std::string& path) {
  std::vector<char> bytes(fs::file_size(path));
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path, fs::perms(0755));
}

struct ProgramRun {
  int status = -1;
  std::string error;
};

// Runs the program without a display, as from a terminal over ssh, and
// collects its error output; one still running after 60 s is killed.
ProgramRun RunWithoutDisplay(const std::string& program) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool open = true; open && std::chrono::steady_clock::now() < deadline;) {
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) open = false;
    else run.error.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  pid_t ended = 0;
  while ((ended = waitpid(pid, &run.status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    usleep(20000);
  if (ended != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    run.status = -1;
  }
  return run;
}

}  // namespace

TEST(InstallerFile, ADamagedInstallerSaysWhichPartAndExitsWithOne) {
  const std::vector<char> installer = ReadBytes(SETUP_INSTALLER);
  const size_t payloadSize = fs::file_size(SETUP_PAYLOAD);
  ASSERT_GT(installer.size(), payloadSize);
  // The first entry's name and where its data lies, from its local header.
  const size_t start = installer.size() - payloadSize;
  const auto le16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(installer[at]) |
                               static_cast<unsigned char>(installer[at + 1]) << 8);
  };
  const std::string firstEntry(&installer[start + 30], le16(start + 26));
  const size_t firstData = start + 30 + le16(start + 26) + le16(start + 28);

  const std::string folder = fs::temp_directory_path() / ("brontal-damaged-" + std::to_string(getpid()));
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::vector<char> bytes;
    std::string part;  // what the message names besides the installer
  };
  std::vector<char> flipped = installer;
  flipped[firstData + 16] = static_cast<char>(flipped[firstData + 16] ^ 0x5A);
  const Case cases[] = {
      {"BrontalInstaller-truncated", {installer.begin(), installer.end() - 4096}, "damaged"},
      {"BrontalInstaller-flipped", flipped, firstEntry + ":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    WriteBytes(path, c.bytes);
    const ProgramRun run = RunWithoutDisplay(path);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << "status " << run.status;
    EXPECT_NE(run.error.find("The installer " + path + " is damaged"), std::string::npos) << run.error;
    EXPECT_NE(run.error.find(c.part), std::string::npos) << run.error;
    EXPECT_EQ(run.error.find("/proc/self/exe"), std::string::npos) << run.error;
  }
  fs::remove_all(folder);
}

TEST(InstallerFile, IsTheSetupProgramWithThePayloadBehindIt) {
  std::ifstream installer(SETUP_INSTALLER, std::ios::binary);
  char magic[4] = {};
  installer.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "\x7f" "ELF");

  if (shell::FindProgramInPath("unzip").empty() || shell::FindProgramInPath("zipinfo").empty())
    GTEST_SKIP() << "unzip or zipinfo missing (unzip)";
  const std::string listing = RunOutput("unzip -l '" SETUP_INSTALLER "' 2>/dev/null");
  for (const char* name : {"BrontalExplorer", "BrontalExplorerWizard", "BrontalSearchZips",
                           "BrontalInPlace", "libBrontalExplorerEngine.so", "BrontalInPlaceCntxMenu",
                           "libUnLha32Dll.so", "libUnRar32Dll.so", "BrontalExplorerLicense.txt",
                           "BrontalExplorerTipsAndHintsFile.txt", "BrontalInPlaceCntxMenu.txt",
                           "brontal-explorer.svg"})
    EXPECT_NE(listing.find(" " + std::string(name) + "\n"), std::string::npos) << name << "\n" << listing;
  const std::string details = RunOutput("zipinfo '" SETUP_INSTALLER "' 2>/dev/null");
  for (const char* program : {"BrontalExplorer", "BrontalExplorerWizard", "BrontalSearchZips",
                              "BrontalInPlace", "BrontalInPlaceCntxMenu"}) {
    const size_t line = details.find(" " + std::string(program) + "\n");
    ASSERT_NE(line, std::string::npos) << program;
    const size_t start = details.rfind('\n', line) + 1;
    EXPECT_EQ(details.substr(start, 10), "-rwxr-xr-x") << details.substr(start, line - start);
  }
  const size_t marker = details.find(" BrontalInPlaceCntxMenu.txt\n");
  ASSERT_NE(marker, std::string::npos);
  const size_t start = details.rfind('\n', marker) + 1;
  EXPECT_NE(details.substr(start, marker - start).find(" stor "), std::string::npos) << "stored, not deflated";
}
