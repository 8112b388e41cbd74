/*
 * Builds the claim the explorer makes on its archive file types, and checks whether other programs
 * hold the types that its written desktop entry lists.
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

bool OwnFileTypesTakenByOthers() {
  shell::FileTypeClaim claim = OwnFileTypeClaim();
  const std::string entry = shell::DataHome() + "/applications/" + kExplorerFileTypeId;
  const std::string types = shell::ReadDesktopEntryValue(entry, "MimeType");
  // A missing desktop entry, or one with no MimeType value, counts as taken.
  if (types.empty()) return true;
  // Only the types the entry lists are checked, split at ';' with empty pieces skipped.
  claim.mimeTypes.clear();
  std::stringstream list(types);
  for (std::string type; std::getline(list, type, ';');)
    if (!type.empty()) claim.mimeTypes.push_back(type);
  return shell::FileTypesClaimedByOthers(claim);
}
