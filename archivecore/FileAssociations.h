// The archive types the explorer claims on the desktop and the hidden entry
// that opens them; the installer claims the same.
#pragma once

#include <string>

#include "FileTypeRegistration.h"

inline constexpr char kExplorerFileTypeId[] = "BrontalExplorerFileType.desktop";

// The claim for the explorer at `programPath`, its entry named `openText`.
shell::FileTypeClaim ExplorerFileTypeClaim(const std::string& programPath, const std::string& openText);
// The claim for the running explorer, its entry named by text 451.
shell::FileTypeClaim OwnFileTypeClaim();
// True when the explorer's entry is missing or another program is the default
// for a type the entry claims as last written (by the installer or by fixing
// the associations); the types nobody claimed for the explorer are not asked.
bool OwnFileTypesTakenByOthers();
// Who opens each type the explorer's entry claims, as one text: the same text
// at two starts means the associations did not change between them.
std::string OwnFileTypeOwners();
