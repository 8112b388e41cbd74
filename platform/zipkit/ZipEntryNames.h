// How a ZIP entry's stored name becomes the UTF-8 name the suite shows and
// extracts to.
#pragma once

#include <string>
#include <string_view>

#include "ZipKit.h"

// UTF-8 as flagged; a name from a Unix host as the file system's bytes it is
// (today UTF-8; other bytes kept as they are, so it extracts to the same name);
// any other name in the format's legacy code page, CP437.
std::string DecodeZipEntryName(std::string_view raw, ZipNameEncoding encoding);

// Whether the host that made an entry separates folders with "\" (MS-DOS,
// OS/2, Windows file systems, where it cannot be part of a name).
bool ZipHostUsesBackslash(unsigned hostSystem);
