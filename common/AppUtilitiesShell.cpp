// Shell, help, mail and message-box operations of the utility object.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "AppUtilities.h"
#include "HelpViewer.h"
#include "MessageBox.h"
#include "Shell.h"
#include "StringTable.h"

// File name that ShowHelpTopic(topic) looks for beside the module.
const char* const kHelpFileName = "BrontalExplorerHlp.CHM";

namespace {

constexpr long kShellLinkFailed = static_cast<long>(0x80004005L);  // E_FAIL

// Maps start codes to message text; any code not listed gives nullptr, and ReportStart then prints
// the number instead.
const char* StartErrorText(int code) {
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
    default: return nullptr;
  }
}

// True only for a regular file that this process may execute.
bool IsProgramFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The real folder of a path, with a trailing "/"; empty when it does not exist.
std::string RealFolderOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  std::string folder = resolved;
  // Keeps everything up to and including the last '/'. For example, a real path "/opt/app/tool"
  // gives "/opt/app/".
  return folder.substr(0, folder.rfind('/') + 1);
}

// Opens a document, folder or address, or starts a program with `arguments`.
// An executable file is started only when it is given arguments or lies beside
// this program (the suite's companions): a file taken from an archive is opened
// with its associated program, never run because it carries an executable bit.
int StartOrOpen(std::string_view file, const std::vector<std::string>& arguments,
                const std::string& ownModule) {
  // An empty name returns before anything is started or opened.
  if (file.empty()) return shell::kFileNotFound;
  const std::string target(file);
  // Addresses are tested first, so they never reach the program checks below.
  if (shell::IsAddress(target)) return shell::OpenDocument(target);
  // A bare name is a program to find in PATH.
  if (target.find('/') == std::string::npos && ::access(target.c_str(), F_OK) != 0) {
    return shell::StartProgram(target, arguments);
  }
  if (IsProgramFile(target) &&
      (!arguments.empty() || RealFolderOf(target) == RealFolderOf(ownModule))) {
    return shell::StartProgram(target, arguments);
  }
  // Everything else is opened as a document, including an executable that has no arguments and
  // lies outside the program's folder.
  return shell::OpenDocument(target);
}

int ReportStart(int code) {
  // Codes of 32 or less are failures and get a message box. Callers treat results above 32 as
  // success.
  if (code <= 32) {
    const char* text = StartErrorText(code);
    ShowMessageBox(nullptr,
                   text != nullptr ? text : FormatTextOf("An unknown error number %d occured.", code),
                   "", MB_OK | MB_ICONERROR);
  }
  return code;
}

// A function-local static holds the viewer. It stays empty until SetHelpViewer is called, and
// while it is empty ShowHelpTopic returns false.
std::function<bool(const std::string&)>& HelpViewer() {
  static std::function<bool(const std::string&)> viewer;
  return viewer;
}

}  // namespace

void SetHelpViewer(std::function<bool(const std::string& address)> viewer) {
  HelpViewer() = std::move(viewer);
}

int CAppUtilities::ShellExecuteWithMessages(std::string_view, std::string_view file,
                                            std::string_view parameters) {
  // The first argument is not used. The parameters are split into an argument list, and a
  // non-empty list lets an executable run from any folder.
  return ReportStart(StartOrOpen(file, shell::SplitCommandLine(parameters), GetModulePath()));
}

bool CAppUtilities::OpenPath(std::string_view path, bool explore) {
  // The verb chosen by `explore` goes to ShellExecuteWithMessages, which does not use it, so both
  // values open the path the same way.
  return ShellExecuteWithMessages(explore ? "explore" : "open", path, {}) > 32;
}

bool CAppUtilities::OpenWithParameters(std::string_view program, std::string_view parameters,
                                       std::string_view extraArgument) {
  // Parameters and extraArgument are joined into one argument list before the target is started or
  // opened, and the start code is reported the same way as in ShellExecuteWithMessages.
  return ReportStart(StartOrOpen(program, shell::BuildProgramArguments(parameters, extraArgument),
                                 GetModulePath())) > 32;
}

bool CAppUtilities::ShowHelpTopic(std::string_view helpFile, std::string_view topic,
                                  bool reportMissing) {
  // An empty name returns false with no message, even when reportMissing is set.
  if (helpFile.empty()) return false;
  if (!FileExists(helpFile)) {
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
  // Gives false when no viewer is set or when the viewer itself returns false.
  return HelpViewer() && HelpViewer()(shell::HelpTopicAddress(helpFile, topic));
}

bool CAppUtilities::ShowHelpTopic(std::string_view topic) {
  // Uses the help file beside the module and reports it when missing.
  return ShowHelpTopic(GetFileBesideModule(kHelpFileName), topic, true);
}

int CAppUtilities::SendFileByMail(wxWindow* owner, std::string_view filePath,
                                  std::string_view subject, std::string_view missingText,
                                  std::string_view missingCaption) {
  // An empty path returns 1 without trying to mail.
  if (filePath.empty()) return 1;
  const int result = shell::SendMailWithAttachment(filePath, subject);
  // A -1 result becomes 0, after showing missingText if one was given. Every other result is
  // passed through unchanged.
  if (result == -1) {
    if (!missingText.empty()) {
      ShowMessageBox(owner, std::string(missingText), std::string(missingCaption), MB_OK);
    }
    return 0;
  }
  return result;
}

long CAppUtilities::CreateShellLink(std::string_view target, std::string_view linkFile,
                                    std::string_view description) {
  // Returns 0 when writing the entry succeeds and kShellLinkFailed otherwise. An empty description
  // falls back to the file-name part of the target.
  return shell::WriteDesktopEntry(std::string(linkFile), std::string(target), {},
                                  description.empty() ? GetFileNamePart(target) : description,
                                  {}) == 0
             ? 0
             : kShellLinkFailed;
}

namespace {

bool SpecialFolderFile(shell::SpecialFolder which, std::string_view name, std::string* out,
                       const CAppUtilities& utils) {
  // An unknown special folder gives an empty path. That empty path is still written to `out`, and
  // its existence is what gets returned.
  const std::string folder = shell::SpecialFolderPath(which);
  const std::string path = folder.empty() ? std::string() : utils.CombinePath(folder, name);
  if (out != nullptr) *out = path;
  return utils.FileExists(path);
}

}  // namespace

bool CAppUtilities::GetWindowsFolderFile(std::string_view name, std::string* out) const {
  // Looks in the SystemPrograms special folder.
  return SpecialFolderFile(shell::SpecialFolder::SystemPrograms, name, out, *this);
}

bool CAppUtilities::GetDesktopFile(std::string_view name, std::string* out) const {
  return SpecialFolderFile(shell::SpecialFolder::Desktop, name, out, *this);
}

bool CAppUtilities::GetStartMenuFile(std::string_view name, std::string* out) const {
  return SpecialFolderFile(shell::SpecialFolder::StartMenu, name, out, *this);
}

bool CAppUtilities::GetQuickLaunchFile(std::string_view name, std::string* out) const {
  return SpecialFolderFile(shell::SpecialFolder::QuickLaunch, name, out, *this);
}

std::string CAppUtilities::LoadResourceString(unsigned id) const {
  // A resource module, when set, replaces the default string lookup.
  return resourceModule != nullptr ? resourceModule->Load(id) : LoadString(id);
}

int CAppUtilities::MessageBoxFromIds(unsigned titleId, unsigned textId, unsigned type) {
  return MessageBoxFromIdsOwned(nullptr, titleId, textId, type);
}

int CAppUtilities::MessageBoxFromIdsOwned(wxWindow* owner, unsigned titleId, unsigned textId,
                                          unsigned type) {
  return ShowMessageBox(owner, LoadResourceString(textId), LoadResourceString(titleId), type);
}

int CAppUtilities::MessageBoxFormatText(wxWindow* owner, std::string_view text, unsigned titleId,
                                        unsigned formatId, unsigned type) {
  // The title goes through LoadString directly rather than LoadResourceString, so resourceModule
  // does not apply to it.
  return ShowMessageBox(owner, FormatString(formatId, text), LoadString(titleId), type);
}

int CAppUtilities::MessageBoxFormatNumber(wxWindow* owner, int64_t number, unsigned titleId,
                                          unsigned formatId, unsigned type) {
  return ShowMessageBox(owner, FormatString(formatId, number), LoadString(titleId), type);
}
