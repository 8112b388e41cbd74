// How a ZIP entry's stored name becomes the UTF-8 name the suite shows and
// extracts to.
#pragma once

#include <string>
#include <string_view>

#include "ZipKit.h"

// UTF-8 as flagged; any other name in the encoding `names` decided for the
// archive from all of its unflagged names (LearnZipNames).
std::string DecodeZipEntryName(std::string_view raw, ZipNameEncoding encoding,
                               LegacyNameDecoder* names);

// Whether the host that made an entry separates folders with "\" (MS-DOS,
// OS/2, Windows file systems, where it cannot be part of a name).
bool ZipHostUsesBackslash(unsigned hostSystem);
