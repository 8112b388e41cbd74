/*
 * Builds the explorer's desktop file-type claim and checks it against the desktop's defaults. The
 * claimed types are read back from the MimeType line of the explorer's entry under the user data
 * folder. They are then compared with the programs listed as defaults.
 */
#include "FileAssociations.h"

#include <algorithm>
#include <sstream>

#include "ArchiveRecords.h"
#include "DesktopEntry.h"
#include "PathTexts.h"
#include "XdgFolders.h"
#include "StringTable.h"

shell::FileTypeClaim ExplorerFileTypeClaim(const std::string& programPath, const std::string& openText) {
  return {kExplorerFileTypeId, openText, programPath, ArchiveDesktopTypes()};
}

shell::FileTypeClaim OwnFileTypeClaim() {
  return ExplorerFileTypeClaim(path_text::GetModulePath(), LoadString(451));
}

namespace {

// The types the explorer's entry claims as last written; none when it is missing.
std::vector<std::string> ClaimedTypes() {
  const std::string entry = shell::DataHome() + "/applications/" + kExplorerFileTypeId;
  std::vector<std::string> claimed;
  // MimeType is a semicolon-separated list that usually ends with ';'. Empty pieces are dropped.
  std::stringstream list(shell::ReadDesktopEntryValue(entry, "MimeType"));
  for (std::string type; std::getline(list, type, ';');)
    if (!type.empty()) claimed.push_back(type);
  return claimed;
}

}  // namespace

bool OwnFileTypesTakenByOthers() {
  shell::FileTypeClaim claim = OwnFileTypeClaim();
  claim.mimeTypes = ClaimedTypes();
  // A missing entry, or one that claims no types, counts as taken.
  if (claim.mimeTypes.empty()) return true;
  return shell::FileTypesClaimedByOthers(claim);
}

std::string OwnFileTypeOwners() {
  std::vector<std::string> claimed = ClaimedTypes();
  std::string owners;
  // Without an entry, the text starts with "no entry" and lists the types the running explorer
  // would claim. The text therefore still changes when those defaults change.
  if (claimed.empty()) {
    owners = "no entry\n";
    claimed = OwnFileTypeClaim().mimeTypes;
  }
  for (const std::string& type : claimed) owners += type + "=" + shell::ListedDefaultFor(type) + "\n";
  return owners;
}
