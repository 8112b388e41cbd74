// Folder trees: private temporary folders, and creating and deleting a tree.
#pragma once

#include <string>
#include <string_view>

#include "TempFileList.h"

namespace folder_tree {

// A new private folder (mode 0700) under the system temporary folder, with a
// trailing "/", recorded in `temps` for deletion. Empty when it cannot be made.
std::string CreateTempFolder(CTempFileList& temps);
// A new empty private file (mode 0600) whose name ends in `suffix`, in `folder`
// or else in a new temporary folder, recorded in `temps`; its path, empty when
// it cannot be made. Making the file is what keeps the name unique.
std::string MakeTempFileName(CTempFileList& temps, std::string_view folder = {},
                             std::string_view suffix = "_");
// Creates every missing folder along the path (mode 0777 less the umask).
bool CreateFolderTree(std::string_view path);
// Deletes the folder's files and, with `subFolders`, everything below it, then the
// folder itself. Symlinks are removed, never followed. Refuses "/", the home
// folder and its ancestors, and a folder that is itself a symlink. True when the
// folder could be listed.
bool DeleteFolderTree(std::string_view folder, bool subFolders = true);

}  // namespace folder_tree
