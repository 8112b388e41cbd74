// Claiming file types for a program the way desktops expect: a hidden .desktop
// entry in the user's applications folder that names the types, made the
// default for each of them in the user's mimeapps.list, and in the user's list
// for the running desktop where one exists (other lines, the user's other ids
// for the types, links and modes kept).
#pragma once

#include <string>
#include <vector>

namespace shell {

struct FileTypeClaim {
  std::string desktopId;               // "Program.desktop"
  std::string name;                    // Name= of the entry
  std::string program;                 // full path; started with the file as %f
  std::vector<std::string> mimeTypes;  // the types claimed
};

// Writes the entry and the defaults, then refreshes the desktop database when
// its tool exists. 0, or an errno value when a file could not be written.
int RegisterFileTypes(const FileTypeClaim& claim);

// The desktop id the user's mimeapps.list files name first as the default for
// `mimeType` (the highest-precedence file that names one), or empty.
std::string ListedDefaultFor(const std::string& mimeType);

// True when any claimed type has no default or another program's (desktop ids
// compared without regard to case).
bool FileTypesClaimedByOthers(const FileTypeClaim& claim);

}  // namespace shell
