#include "FileAssociations.h"

#include <algorithm>
#include <sstream>

#include "ArchiveRecords.h"
#include "DesktopEntry.h"
#include "PathTexts.h"
#include "XdgFolders.h"
#include "StringTable.h"

shell::FileTypeClaim ExplorerFileTypeClaim(const std::string& programPath, const std::string& openText) {
  // The desktop's names for the kinds the explorer reads (shared-mime-info);
  // kinds without a reader here name none and stay with the user's program.
  std::vector<std::string> types;
  for (const ArchiveTypeRow& row : ArchiveTypeTable()) {
    if (!row.knownByExtension) continue;
    std::stringstream names(row.desktopTypes);
    for (std::string type; std::getline(names, type, ';');)
      if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  }
  return {kExplorerFileTypeId, openText, programPath, types};
}

shell::FileTypeClaim OwnFileTypeClaim() {
  return ExplorerFileTypeClaim(path_text::GetModulePath(), LoadString(451));
}

bool OwnFileTypesTakenByOthers() {
  shell::FileTypeClaim claim = OwnFileTypeClaim();
  const std::string entry = shell::DataHome() + "/applications/" + kExplorerFileTypeId;
  const std::string types = shell::ReadDesktopEntryValue(entry, "MimeType");
  if (types.empty()) return true;
  claim.mimeTypes.clear();
  std::stringstream list(types);
  for (std::string type; std::getline(list, type, ';');)
    if (!type.empty()) claim.mimeTypes.push_back(type);
  return shell::FileTypesClaimedByOthers(claim);
}
