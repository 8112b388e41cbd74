// Starting programs, documents and the mail program without a shell: every
// start is posix_spawn with an argument vector, and every child is reaped.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Results numbered like the classic start results the programs' error texts are
// keyed by: 32 and below is a failure, kStarted success.
enum StartCode : int {
  kOutOfResources = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kOutOfMemory = 8,
  kBadExecutable = 11,
  kSharingViolation = 26,
  kNoAssociation = 31,
  kStarted = 42,
};

int StartCodeFromErrno(int error);

// True for a web or other address ("scheme://...", "mailto:...") rather than a path.
bool IsAddress(std::string_view text);

// Splits a parameter text at blanks; double quotes group blanks and are removed.
// Nothing else is interpreted: no variables, globs, escapes or redirections.
std::vector<std::string> SplitCommandLine(std::string_view parameters);

// The parameters word by word, then `extraArgument` (quoted or not) as one argument
// of its own. A relative name that begins with "-" gets "./" in front, so it
// cannot be read as an option.
std::vector<std::string> BuildProgramArguments(std::string_view parameters,
                                               std::string_view extraArgument);

// The full path of `program`: itself when it names a path, else found in PATH.
std::string FindProgramInPath(std::string_view program);

// Starts `program` with `arguments` (argv[0] is added) and returns at once; the
// child is reaped in the background. kStarted or a failure code.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Runs a helper tool and waits up to `wait` for it. Returns its exit status, -1
// when it is still running (it is then reaped in the background), or -2 - errno
// when it could not be started.
int RunHelper(const std::string& tool, const std::vector<std::string>& arguments,
              std::chrono::milliseconds wait);

// What a helper printed, and how it ended (RunHelper's numbers).
struct HelperOutput {
  int status = -1;
  std::string out;
  std::string err;
};
// Runs a helper with `input` on its standard input and its output collected, for
// tools that speak through pipes (crontab). A helper still running at `wait` is
// killed and reaped; status -1.
HelperOutput RunHelperWithPipes(const std::string& tool, const std::vector<std::string>& arguments,
                                std::string_view input, std::chrono::milliseconds wait);

// Opens a file or folder with its associated program, or an address in the
// browser (xdg-open). kStarted or a failure code.
int OpenDocument(std::string_view pathOrAddress);

// Hands the file to the user's mail program as an attachment (xdg-email).
// 0 when handed over, -1 when there is no mail program, 2 when it failed.
int SendMailWithAttachment(std::string_view file, std::string_view subject);

}  // namespace shell
