/*
 * Carries out one chosen menu command. RunContextMenuCommand makes each path absolute and checks
 * that it exists, then rebuilds the selection's menu to confirm the command is offered. It then
 * starts the chosen program from programFolder with one path, or a list file's path, followed by
 * the command number. OwnProgramPath reads /proc/self/exe, and OwnProgramFolder takes that path's
 * parent, so the programs started are the ones beside the running launcher.
 */
#include "ContextMenuLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "InPlaceListFile.h"
#include "ProgramLauncher.h"

namespace {

namespace fs = std::filesystem;

// Relative to the working folder, without trailing slashes; ".." stays, as it
// may pass through a link.
std::string Absolute(const std::string& path) {
  // fs::absolute resolves neither links nor "..". An error yields an empty string, which the
  // caller reports as a missing path. Trailing slashes are trimmed but a lone "/" is kept, so
  // "data/Photos/" run from /w becomes "/w/data/Photos".
  std::error_code error;
  std::string absolute = fs::absolute(path, error).string();
  if (error) return {};
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

}  // namespace

LaunchStatus RunContextMenuCommand(MenuMode mode, int commandNumber,
                                   const std::vector<std::string>& paths,
                                   const ContextMenuOptions& options,
                                   const std::string& programFolder, std::string* error) {
  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    const std::string full = path.empty() ? std::string() : Absolute(path);
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as present.
    if (full.empty() || lstat(full.c_str(), &st) != 0) {
      *error = "no such file or folder: " + path;
      return kLaunchRefused;
    }
    // A path longer than the list format allows is refused even for a single item, before anything
    // is written or started.
    if (full.size() > inplace_list::kMaxPathLength) {
      *error = "path too long: " + path;
      return kLaunchRefused;
    }
    absolute.push_back(full);
  }
  // The menu is rebuilt from the current options. A command switched off since the menu was shown,
  // or one the selection does not fit, therefore finds no match here.
  const ContextMenuModel model = BuildContextMenuModel(absolute, options);
  const ContextMenuCommand* chosen = nullptr;
  // A mode other than the one the selection gets leaves chosen null, even if the number exists.
  if (model.mode == mode) {
    for (const ContextMenuCommand& command : model.commands) {
      if (command.commandNumber == commandNumber) chosen = &command;
    }
  }
  if (chosen == nullptr) {
    *error = "the selection does not offer " + std::string(MenuModeWord(mode)) + " command " +
             std::to_string(commandNumber);
    return kLaunchRefused;
  }

  // A single item is passed directly. Several items go into a list file, and the list file's path
  // takes the item's place as the first argument.
  std::string argument = absolute.front();
  bool wroteList = false;
  if (absolute.size() > 1) {
    argument = inplace_list::Write(InPlaceList{chosen->listKind, absolute});
    if (argument.empty()) {
      *error = "cannot write the list file in the private runtime folder";
      return kLaunchFailed;
    }
    wroteList = true;
  }
  const std::string program = programFolder + "/" + chosen->programFile;
  const int started =
      shell::StartProgram(program, {argument, std::to_string(chosen->commandNumber)});
  if (started != shell::kStarted) {
    // The list file is removed only when the start failed; after a start it is left for the
    // started program.
    if (wroteList) unlink(argument.c_str());
    *error = "cannot start " + program;
    return kLaunchFailed;
  }
  return kLaunchStarted;
}

std::string OwnProgramPath() {
  std::error_code error;
  // On failure the path is empty, and OwnProgramFolder then returns an empty folder too.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

std::string OwnProgramFolder() {
  return fs::path(OwnProgramPath()).parent_path().string();
}
