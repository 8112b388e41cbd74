#include "FileAssociations.h"

#include <sstream>

#include "DesktopEntry.h"
#include "PathTexts.h"
#include "XdgFolders.h"
#include "StringTable.h"

shell::FileTypeClaim ExplorerFileTypeClaim(const std::string& programPath, const std::string& openText) {
  // The desktop's names for the kinds the explorer reads (shared-mime-info);
  // .taz, .z and .arc have no reader here and stay with the user's program.
  static const char* const kTypes[] = {
      "application/zip",            // .zip
      "application/x-java-archive", // .jar
      "application/gzip",           // .gz
      "application/x-lha",          // .lzh, .lha
      "application/x-lzh-compressed",
      "application/x-tar",          // .tar
      "application/x-compressed-tar",  // .tgz
      "application/x-arj",          // .arj
      "application/vnd.ms-cab-compressed",  // .cab
      "application/vnd.rar",        // .rar, and its older name
      "application/x-rar",
  };
  return {kExplorerFileTypeId, openText, programPath, {std::begin(kTypes), std::end(kTypes)}};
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
