// Completes the ZIP64 fields of an archive libzip has written. libzip writes a
// value that equals its marker (0xFFFFFFFF for sizes and offsets, 0xFFFF for
// counts) as the marker with an empty ZIP64 field, which readers rightly take
// for damage; such an archive is laid out anew. A record whose values all fit
// their fields keeps them there, one of exactly 0xFFFFFFFF too, with no ZIP64
// field (as Info-ZIP's zip writes it, and as unzip 6.0 reads it); a record with
// a larger value has it, and every value at the marker, in its ZIP64 field; the
// ZIP64 end records come where the counts need them.
#pragma once

#include <functional>
#include <string>

// `path`: a finished archive, not yet in use. When it needs mending, a new file
// is written beside it and renamed over it (`*replaced` then true). Kit codes;
// ZK_APP_CANCELLED, with `path` as it was, once `keepGoing` (asked every few
// megabytes of the copy) says no.
int CompleteZip64Fields(const std::string& path, bool* replaced, const std::function<bool()>& keepGoing = {});
