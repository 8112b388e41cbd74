// The archive the explorer proposes for paths named on its command line or in
// a list file, and the folder the add dialogs start in.
#pragma once

#include <string>

// One path: its name with ".zip" for its extension ("/p/r.txt" -> "/p/r.zip",
// "/p/data/" -> "/p/data.zip"); empty when the path already names a zip.
std::string ProposedArchiveName(const std::string& path);

struct ListedPathNames {
  std::string baseFolder;   // the folder of the last path, with "/"
  std::string archivePath;  // "<folder>/<folder's name>.zip", "/NewZIP.zip" in the root
};
// From the last path of a list: the archive lies in the folder that holds the
// paths and is named after it.
ListedPathNames NamesForListedPaths(const std::string& lastPath);
