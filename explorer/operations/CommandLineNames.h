// The archive the explorer proposes for paths named on its command line or in
// a list file, and the folder the add dialogs start in.
#pragma once

#include <string>

// One path: its name with ".zip" for its extension ("/p/r.txt" -> "/p/r.zip",
// "/p/data/" -> "/p/data.zip"); empty when the path already names a zip.
std::string ProposedArchiveName(const std::string& path);

// Whether a path given to the explorer (its command line, a drop) is opened as
// an archive: its name is an archive's, or it starts as the kind its name gives
// where the name alone is not enough (a CHM). What is no file under such a name
// is opened too, so that the open tells why not.
bool OpensAsArchive(const std::string& path);

// A new ZIP for a file that is no archive: "/p/notes.zip" -> "/p/notes (2).zip"
// when "/p/notes.zip" is taken; never a name that exists.
std::string NewZipNameFor(const std::string& file);

struct ListedPathNames {
  std::string baseFolder;   // the folder of the last path, with "/"
  std::string archivePath;  // "<folder>/<folder's name>.zip", "/NewZIP.zip" in the root
};
// From the last path of a list: the archive lies in the folder that holds the
// paths and is named after it.
ListedPathNames NamesForListedPaths(const std::string& lastPath);
