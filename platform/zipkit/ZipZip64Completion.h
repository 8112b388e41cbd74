// Completes the ZIP64 fields of an archive libzip has written. libzip writes a
// value that equals its marker (0xFFFFFFFF for sizes and offsets, 0xFFFF for
// counts) as the marker alone, with no ZIP64 value behind it, which readers
// rightly take for damage; such an archive is laid out anew with every marked
// value in its ZIP64 field and the ZIP64 end records where the counts need them.
#pragma once

#include <string>

// `path`: a finished archive, not yet in use. When it needs mending, a new file
// is written beside it and renamed over it (`*replaced` then true). Kit codes.
int CompleteZip64Fields(const std::string& path, bool* replaced);
