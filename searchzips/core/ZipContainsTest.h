// Whether a ZIP archive holds an entry whose name matches a pattern. Only the
// central directory is read, so streamed entries, ZIP64 entries and long names
// are all seen, and no size inside the archive steers where the reading goes.
#pragma once

#include <string>
#include <string_view>

enum class ZipContainsResult {
  Match,
  NoMatch,
  Damaged,     // opened, but no readable central directory: a damaged archive
  CannotOpen,  // the file could not be opened at all
};

// The last part of each entry's name is matched against `pattern` (DOS
// wildcards, letter case ignored); the first match ends the reading.
ZipContainsResult ZipContainsFile(const std::string& path, std::string_view pattern);
