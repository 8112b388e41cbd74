// The file a change to an archive path must replace: a link to an archive
// stays a link, so its target is the archive written; a link to a name not
// made yet leads to where the new archive goes.
#pragma once

#include <string>

// `path` with every link on its way followed; `path` itself when it names no
// link (or a loop of them).
std::string ArchiveBehindLinks(const std::string& path);
