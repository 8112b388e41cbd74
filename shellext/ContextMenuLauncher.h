// What a chosen menu command does: checks it against the menu the selection
// gets now, writes the list file for several items and starts the in-place
// program or the explorer beside the launcher with {path or list path, N}.
#pragma once

#include <string>
#include <vector>

#include "ContextMenuModel.h"

enum LaunchStatus : int {
  kLaunchStarted = 0,
  kLaunchUsage = 1,    // the command line was not understood
  kLaunchRefused = 2,  // a command the selection does not offer, or a bad path
  kLaunchFailed = 3,   // the list file could not be written or the program started
};

// `paths` may be relative to the working folder. `error` gets the reason of a
// refusal or failure.
LaunchStatus RunContextMenuCommand(MenuMode mode, int commandNumber,
                                   const std::vector<std::string>& paths,
                                   const ContextMenuOptions& options,
                                   const std::string& programFolder, std::string* error);

// The folder of the running executable, where the other programs lie.
std::string OwnProgramFolder();
std::string OwnProgramPath();
