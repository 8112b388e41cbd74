// Naming a new archive: the kinds the suite can write, the path with the chosen
// kind's extension, and whether an existing file would be replaced.
#pragma once

#include <string>
#include <vector>

#include "ArchiveRecords.h"

// The kinds the dialog offers, in its order (the table's new-archive places).
std::vector<const ArchiveTypeRow*> NewArchiveKinds();
// "ZIP Files (*.zip)|*.zip|...||" for the file dialog.
std::string NewArchiveFilterText();

struct NewArchiveChoice {
  std::string path;  // with the kind's extension
  int type = 0;
  bool exists = false;  // the final name is taken: ask before replacing it
};
// `filterIndex` is 1-based; an index outside the list means ZIP.
NewArchiveChoice ChooseNewArchive(const std::string& typedPath, int filterIndex);

// Writes an archive with no entries (the kind's empty bytes from its record)
// beside `path`, then puts it in place, so an existing file is replaced whole or
// not at all. False for kinds that cannot be empty or when it cannot be written.
bool CreateEmptyArchive(const std::string& path, int type);

// A free name beside `path`, hidden and with the same extension, where a new
// archive is written before it replaces `path`; empty when none can be made.
std::string ReplacementPathFor(const std::string& path);
