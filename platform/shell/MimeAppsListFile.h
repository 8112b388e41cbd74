// The user's mimeapps.list edited as the user keeps it: a link stays a link
// (the file it leads to is the one rewritten), the file keeps its mode, and
// every group, comment, type and id the suite does not set stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// In [Default Applications] of `file`, `desktopId` first for each of
// `mimeTypes`, the ids listed there before kept after it
// ("application/zip=ours;xarchiver.desktop;"). 0 or an errno value.
int PutDefaultFirst(const std::string& file, const std::vector<std::string>& mimeTypes,
                    const std::string& desktopId);

// Takes `desktopId` out of `mimeType`'s defaults in `file`, the other ids left
// as listed. A list left empty takes `previous`, or goes when there is none; a
// group left empty goes, and so does a file left empty. `wasFirst` tells
// whether the id was the default. 0 or an errno value.
int TakeOutDefault(const std::string& file, const std::string& mimeType, const std::string& desktopId,
                   const std::string& previous, bool* wasFirst);

}  // namespace shell
