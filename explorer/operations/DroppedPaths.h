// Paths dropped on the list or named on the command line, collected for adding:
// what exists is kept in order, a symbolic link (the desktop's shortcut) only
// while its target exists, and is then added as the link itself.
#pragma once

#include <string>
#include <vector>

#include "AddPlan.h"

struct DroppedPath {
  int index = 0;  // within its drop or list
  std::string path;
  bool folder = false;
};

// 0x40 a folder, 0x80 a file (a live link included), 0 refused.
int AcceptDroppedPath(const std::string& path);

// Index 0 empties `droppedPaths` first; a refused path leaves it as it is.
void AddPathToAddLists(std::vector<DroppedPath>& droppedPaths, const std::string& path, int index);

// The deepest folder that holds every path, with a trailing "/"; empty for no paths.
std::string CommonParentFolder(const std::vector<DroppedPath>& droppedPaths);

// The add lists of the collected paths against `baseFolder`: a folder as
// "<path>/*.*", relative entries below the base folder.
AddSelection SelectionOfDroppedPaths(const std::vector<DroppedPath>& droppedPaths,
                                     const std::string& baseFolder);

std::vector<std::string> PathsOf(const std::vector<DroppedPath>& droppedPaths);
