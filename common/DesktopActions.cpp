// Opening documents and programs, help, mail and message boxes.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "DesktopActions.h"
#include "DesktopEntry.h"
#include "FileFacts.h"
#include "HelpViewer.h"
#include "MessageBox.h"
#include "PathTexts.h"
#include "Shell.h"
#include "StringTable.h"

// The one-argument ShowHelpTopic looks for this name beside the running program, through
// path_text::GetFileBesideModule.
const char* const kHelpFileName = "BrontalExplorerHlp.CHM";

namespace {

// True only for a regular file (links followed) that the calling process may execute. A folder
// passes the X_OK test as searchable, so the S_ISREG test keeps folders out.
bool IsProgramFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The real folder of a path, with a trailing "/"; empty when it does not exist.
std::string RealFolderOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  std::string folder = resolved;
  // realpath resolves links and "..", so two spellings of one folder compare equal. Its result is
  // absolute, so rfind finds a '/'. For example, "/opt/suite/tool" gives "/opt/suite/".
  return folder.substr(0, folder.rfind('/') + 1);
}

// Opens a document, folder or address, or starts a program with `arguments`.
// An executable file is started only when it is given arguments or lies beside
// this program (the suite's companions): a file taken from an archive is opened
// with its associated program, never run because it carries an executable bit.
int StartOrOpen(std::string_view file, const std::vector<std::string>& arguments,
                const std::string& ownModule) {
  // An empty name is reported with the file-not-found result, so the caller shows that text.
  if (file.empty()) return shell::kFileNotFound;
  const std::string target(file);
  // Addresses go to the document opener before any file test.
  if (shell::IsAddress(target)) return shell::OpenDocument(target);
  // A bare name is a program to find in PATH.
  if (target.find('/') == std::string::npos && ::access(target.c_str(), F_OK) != 0) {
    return shell::StartProgram(target, arguments);
  }
  // A slashless name that exists in the current folder does not take the PATH branch and is tested
  // here like any path.
  if (IsProgramFile(target) &&
      (!arguments.empty() || RealFolderOf(target) == RealFolderOf(ownModule))) {
    return shell::StartProgram(target, arguments);
  }
  // Everything else lands here, including an executable from another folder given no arguments.
  return shell::OpenDocument(target);
}

// A function-local static is built on first use. It stays empty until SetHelpViewer fills it, and
// ShowHelpTopic returns false while it is empty.
std::function<bool(const std::string&)>& HelpViewer() {
  static std::function<bool(const std::string&)> viewer;
  return viewer;
}

}  // namespace

// A later call replaces the previous viewer.
void SetHelpViewer(std::function<bool(const std::string& address)> viewer) {
  HelpViewer() = std::move(viewer);
}

namespace desktop_actions {

// Results of 32 or less are failures. A number with no case of its own is formatted; for example,
// 7 gives "An unknown error number 7 occurred."
std::string StartFailureText(int code) {
  switch (code) {
    case 0: return "The operating system is out of memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .exe file is invalid (non-Win32\u00AB .exe or error in .exe image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The file name association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30: return "The DDE transaction could not be completed because other DDE transactions "
                    "were being processed.";
    case 31: return "There is no application associated with the given file name extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return FormatTextOf("An unknown error number %d occurred.", code);
  }
}

int ShellExecuteWithMessages(std::string_view, std::string_view file,
                             const std::vector<std::string>& arguments) {
  // Passing this program's path lets StartOrOpen tell its companion programs apart from other
  // executables.
  const int code = StartOrOpen(file, arguments, path_text::GetModulePath());
  // A failure is shown here before returning, so callers only test for a result above 32.
  if (code <= 32) ShowMessageBox(nullptr, StartFailureText(code), "", MB_OK | MB_ICONERROR);
  return code;
}

bool OpenPath(std::string_view path, bool explore) {
  return ShellExecuteWithMessages(explore ? "explore" : "open", path) > 32;
}

bool ShowFinishedFolder(std::string_view folder) {
  // This takes the same start path as ShellExecuteWithMessages but shows no message box, so
  // nothing waits on the user.
  const int code = StartOrOpen(folder, {}, path_text::GetModulePath());
  if (code > 32) return true;
  // A folder has no extension: what is missing is a file manager for folders.
  const std::string reason = code == shell::kNoAssociation
                                 ? std::string("no file manager is set up to open folders (inode/directory)")
                                 : StartFailureText(code);
  // "%.*s" with the size prints the view, which need not end in a NUL.
  fprintf(stderr, "The folder %.*s was not shown: %s\n", static_cast<int>(folder.size()), folder.data(),
          reason.c_str());
  return false;
}

bool OpenWithParameters(std::string_view program, std::string_view parameters,
                        std::string_view extraArgument) {
  // When BuildProgramArguments yields a non-empty list, an executable is run wherever it lies.
  return ShellExecuteWithMessages("open", program,
                                  shell::BuildProgramArguments(parameters, extraArgument)) > 32;
}

bool ShowHelpTopic(std::string_view helpFile, std::string_view topic,
                   bool reportMissing) {
  if (helpFile.empty()) return false;
  if (!file_facts::FileExists(helpFile)) {
    // The product has no web site to fall back to: say what is wrong instead.
    if (reportMissing) {
      ShowMessageBox(nullptr,
                     FormatTextOf("The help file is missing: it was looked for as \"%s\". Installing "
                                  "the suite again puts it back.",
                                  helpFile),
                     "", MB_OK | MB_ICONERROR);
    }
    return false;
  }
  // The viewer is tested before it is called. Its own answer becomes the result.
  return HelpViewer() && HelpViewer()(shell::HelpTopicAddress(helpFile, topic));
}

bool ShowHelpTopic(std::string_view topic) {
  // reportMissing is true, so the user is told where the file was looked for.
  return ShowHelpTopic(path_text::GetFileBesideModule(kHelpFileName), topic, true);
}

int SendFileByMail(wxWindow* owner, std::string_view filePath,
                   std::string_view subject, std::string_view missingText,
                   std::string_view missingCaption) {
  if (filePath.empty()) return 1;
  const int result = shell::SendMailWithAttachment(filePath, subject);
  // -1 from SendMailWithAttachment means no mail program. An empty missingText leaves the user
  // untold.
  if (result == -1) {
    if (!missingText.empty()) {
      ShowMessageBox(owner, std::string(missingText), std::string(missingCaption), MB_OK);
    }
    return 0;
  }
  return result;
}

bool GetDesktopFile(std::string_view name, std::string* out) {
  const std::string folder = shell::SpecialFolderPath(shell::SpecialFolder::Desktop);
  // Without the special folder the path stays empty, so `out` receives "" and FileExists returns
  // false.
  const std::string path = folder.empty() ? std::string() : path_text::CombinePath(folder, name);
  // `out` is written even when the file is absent, so the caller still learns where it would go.
  if (out != nullptr) *out = path;
  return file_facts::FileExists(path);
}

bool GetStartMenuFile(std::string_view name, std::string* out) {
  const std::string folder = shell::SpecialFolderPath(shell::SpecialFolder::StartMenu);
  const std::string path = folder.empty() ? std::string() : path_text::CombinePath(folder, name);
  if (out != nullptr) *out = path;
  return file_facts::FileExists(path);
}

int CreateShellLink(std::string_view target, std::string_view shortcutFile,
                    std::string_view description) {
  std::string name = path_text::GetFileNamePart(shortcutFile, false);
  // The launcher is written with no arguments and takes its name from shortcutFile's name part.
  return shell::WriteDesktopEntry(std::string(shortcutFile), std::string(target), {}, name, description);
}

int MessageBoxFromIds(unsigned titleId, unsigned textId, unsigned type) {
  return MessageBoxFromIdsOwned(nullptr, titleId, textId, type);
}

int MessageBoxFromIdsOwned(wxWindow* owner, unsigned titleId, unsigned textId, unsigned type) {
  return ShowMessageBox(owner, LoadString(textId), LoadString(titleId), type);
}

int MessageBoxFormatText(wxWindow* owner, std::string_view text, unsigned titleId,
                         unsigned formatId, unsigned type) {
  return ShowMessageBox(owner, FormatString(formatId, text), LoadString(titleId), type);
}

int MessageBoxFormatNumber(wxWindow* owner, long long number, unsigned titleId,
                           unsigned formatId, unsigned type) {
  return ShowMessageBox(owner, FormatString(formatId, number), LoadString(titleId), type);
}

const CStringTable* GetResourceModule() { return ProgramStringTable(); }

}  // namespace desktop_actions
