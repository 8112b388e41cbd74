/*
 * Starts programs and helper tools through posix_spawnp with argument vectors, so no text is ever
 * read by a shell. StartProgram spawns and returns at once while a detached thread reaps the
 * child, RunHelper polls for an exit status up to a deadline, and RunHelperWithPipes also feeds
 * standard input and collects both outputs. OpenDocument and SendMailWithAttachment drive xdg-open
 * and xdg-email through RunHelper and turn their statuses and spawn errno values into start codes.
 */
#include "ProgramLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace shell {

namespace {

constexpr std::chrono::milliseconds kHelperWait{3000};

// A relative name that begins with "-" would be read as an option.
std::string ProtectLeadingDash(std::string_view name) {
  if (!name.empty() && name.front() == '-') return "./" + std::string(name);
  return std::string(name);
}

std::string Unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return std::string(text);
}

void ReapInBackground(pid_t pid) {
  // Without a thread to spare (short of memory) the child is left to the
  // process's end: a launch never ends the program.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

// 0 and the child's pid, or an errno value.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // posix_spawnp searches PATH when the name has no slash, and a nonzero return is itself the
  // errno value rather than -1 with errno set.
  return ::posix_spawnp(pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
}

}  // namespace

bool IsAddress(std::string_view text) {
  return text.find("://") != std::string_view::npos || text.rfind("mailto:", 0) == 0;
}

int StartCodeFromErrno(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ELOOP: case ENAMETOOLONG: return kPathNotFound;
    case EACCES: case EPERM: return kAccessDenied;
    case ENOMEM: case E2BIG: return kOutOfMemory;
    case ENOEXEC: case ELIBBAD: return kBadExecutable;
    case ETXTBSY: return kSharingViolation;
    case EAGAIN: case EMFILE: case ENFILE: return kOutOfResources;
    // Unlisted values above 32 are returned as they are; those of 32 or less become
    // kOutOfResources (0), so EINVAL (22) gives 0.
    default: return error > 32 ? error : kOutOfResources;
  }
}

std::vector<std::string> SplitCommandLine(std::string_view parameters) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char c : parameters) {
    // A quote toggles grouping and marks a word as begun, which is how a bare "" yields one empty
    // word and a"b c"d yields the single word ab cd.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::vector<std::string> BuildProgramArguments(std::string_view parameters,
                                               std::string_view extraArgument) {
  std::vector<std::string> arguments = SplitCommandLine(parameters);
  // The extra argument is never split: blanks and shell characters in it stay within one vector
  // entry.
  if (!extraArgument.empty()) arguments.push_back(ProtectLeadingDash(Unquote(extraArgument)));
  return arguments;
}

std::string FindProgramInPath(std::string_view program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string_view::npos) return std::string(program);
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + std::string(program);
    struct stat st {};
    // A candidate must be a regular file the real user may execute; a folder of that name or a
    // file without execute permission is passed over and the search goes on.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return kFileNotFound;
  pid_t pid = 0;
  const int error = Spawn(program, arguments, &pid);
  // ENOENT from a PATH search or a missing path becomes kFileNotFound (2); a file without execute
  // permission gives EACCES and so kAccessDenied (5).
  if (error != 0) return StartCodeFromErrno(error);
  ReapInBackground(pid);
  return kStarted;
}

int RunHelper(const std::string& tool, const std::vector<std::string>& arguments,
              std::chrono::milliseconds wait) {
  pid_t pid = 0;
  const int error = Spawn(tool, arguments, &pid);
  // -2 - errno keeps start failures below -1, apart from the -1 of a helper still running: ENOENT
  // (2) gives -4.
  if (error != 0) return -2 - error;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Some openers stay until the document is closed: let them run.
  ReapInBackground(pid);
  return -1;
}

namespace {

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the
// program: it is held back on this thread while the helper is fed, and any
// pending one is taken before the mask is restored.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlock() {
    const timespec none{};
    while (sigtimedwait(&pipe_, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_{};
  sigset_t old_{};
};

}  // namespace

HelperOutput RunHelperWithPipes(const std::string& tool, const std::vector<std::string>& arguments,
                                std::string_view input, std::chrono::milliseconds wait) {
  HelperOutput result;
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps these pipe ends out of any exec'd child; the dup2 actions below give the
  // helper its own copies on 0, 1 and 2, which do not carry that flag.
  if (::pipe2(in, O_CLOEXEC) != 0) return {-2 - errno, {}, {}};
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(in[0]), ::close(in[1]);
    return {-2 - error, {}, {}};
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return {-2 - error, {}, {}};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]), ::close(out[1]), ::close(err[1]);
  if (error != 0) {
    ::close(in[1]), ::close(out[0]), ::close(err[0]);
    return {-2 - error, {}, {}};
  }

  SigpipeBlock guard;
  int feed = in[1];
  ::fcntl(feed, F_SETFL, O_NONBLOCK);
  if (input.empty()) {
    ::close(feed);
    feed = -1;
  }
  int readers[2] = {out[0], err[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool late = false;
  while (feed >= 0 || readers[0] >= 0 || readers[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd fds[3] = {{feed, POLLOUT, 0}, {readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}};
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (feed >= 0 && fds[0].revents != 0) {
      const ssize_t n = ::write(feed, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<size_t>(n));
      // A write error other than EAGAIN or EINTR, such as EPIPE from a helper that exited unread,
      // stops feeding; with SIGPIPE blocked it arrives as that error instead of ending the
      // program.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
        ::close(feed);
        feed = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (readers[i] < 0 || fds[i + 1].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(readers[i], buffer, sizeof buffer);
      if (n > 0) sinks[i]->append(buffer, static_cast<size_t>(n));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(readers[i]);
        readers[i] = -1;
      }
    }
  }
  for (int fd : {feed, readers[0], readers[1]})
    if (fd >= 0) ::close(fd);
  // Only a late helper is killed; in every case the wait below reaps it, so no zombie is left
  // behind.
  if (late) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = late ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

int OpenDocument(std::string_view pathOrAddress) {
  if (pathOrAddress.empty()) return kFileNotFound;
  std::string target(pathOrAddress);
  // Addresses go to xdg-open as they are; a path must exist first, so a missing file is reported
  // here without starting the opener.
  if (!IsAddress(target)) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
      return errno == ENOENT ? kFileNotFound : StartCodeFromErrno(errno);
    }
    target = ProtectLeadingDash(target);
  }
  const int status = RunHelper("xdg-open", {target}, kHelperWait);
  switch (status) {
    case -1: case 0: return kStarted;
    case 2: return kFileNotFound;
    case 3: case 4: return kNoAssociation;  // no opener, or none for this type
    case 5: return kAccessDenied;
    default:
      // An opener that cannot be found (spawn ENOENT, -4) means no association rather than a
      // missing document.
      if (status == -2 - ENOENT) return kNoAssociation;
      if (status < -1) return StartCodeFromErrno(-2 - status);
      // Other positive statuses up to 32 stay as they are and larger ones become 1: exit 1 stays
      // 1, while 137 from a killed opener becomes 1.
      return status <= 32 ? status : 1;  // shown as an unknown error with its number
  }
}

int SendMailWithAttachment(std::string_view file, std::string_view subject) {
  if (FindProgramInPath("xdg-email").empty()) return -1;
  std::string attachment(file);
  // A relative attachment is made absolute from the current folder; if getcwd fails the name is
  // passed on as given.
  if (!attachment.empty() && attachment.front() != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) attachment = std::string(cwd) + "/" + attachment;
  }
  std::vector<std::string> arguments;
  if (!subject.empty()) arguments.insert(arguments.end(), {"--subject", std::string(subject)});
  arguments.insert(arguments.end(), {"--attach", attachment});
  const int status = RunHelper("xdg-email", arguments, kHelperWait);
  if (status == -1 || status == 0) return 0;
  // Exit 3 from xdg-email and a spawn ENOENT both mean no mail program; every other status counts
  // as a failure (2).
  if (status == 3 || status == -2 - ENOENT) return -1;  // no mail program
  return 2;
}

}  // namespace shell
