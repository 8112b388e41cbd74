// A file in the user's configuration rewritten as the user keeps it: a link
// stays a link (the file it leads to is the one rewritten) and an existing
// file keeps its mode.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace shell {

// The file a chain of symlinks at `path` leads to (`path` itself when none).
std::string ThroughLinks(const std::string& path);

// Replaces the file `path` leads to with `text` through a synced temporary
// beside it (missing folders made private); an existing file keeps its mode,
// a new one gets `newMode`. 0 or an errno value.
int ReplaceThroughLinks(const std::string& path, std::string_view text, mode_t newMode);

}  // namespace shell
