// The items of one folder of an archive, derived from the whole listing: the
// archive stores paths, not a folder hierarchy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ArchiveRecords.h"
#include "EntryTable.h"

// Rebuilds `out` with the children of `folder` (relative to the archive root, empty
// for the root). Names separate folders with "/" alone, as listed: a "\" is part
// of a name. Inside a folder the first item is the up item.
// Folder names compare exactly: "Docs" and "docs" are two folders.
void BuildFolderItems(const EntryTable& allEntries, std::string_view folder, std::vector<ArchiveItem>& out,
                      const std::string& upItemText = "<..UP>");
void BuildFolderItems(const std::vector<ArchiveItem>& allEntries, std::string_view folder,
                      std::vector<ArchiveItem>& out, const std::string& upItemText = "<..UP>");

// "a/b/" from "a/b", "/a//b/": the form folders are kept in.
std::string NormalizeFolder(std::string_view folder);
// The parent of a normalised folder ("" for a top-level folder or the root).
std::string ParentFolder(std::string_view folder);
