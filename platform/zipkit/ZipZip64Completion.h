// Completes the ZIP64 fields of an archive libzip has written. libzip writes a
// value that equals its marker (0xFFFFFFFF for sizes and offsets, 0xFFFF for
// counts) as the marker with an empty ZIP64 field, which readers rightly take
// for damage; such an archive is laid out anew. A record whose values all fit
// their fields keeps them there, one of exactly 0xFFFFFFFF too, with no ZIP64
// field (as Info-ZIP's zip writes it, and as unzip 6.0 reads it); a record with
// a larger value has it, and every value at the marker, in its ZIP64 field; the
// ZIP64 end records come where the counts need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZipReadBack.h"

// `path`: a finished archive, not yet in use. When it needs mending, a new file
// is written beside it and renamed over it (`*replaced` then true). Kit codes;
// ZK_APP_CANCELLED, with `path` as it was, once `keepGoing` (asked every few
// megabytes of the copy) says no. When the file is replaced: `meant`, when
// given, each entry as the new file is to hold it; `completedFd`, when given,
// the new file's descriptor, which holds it as a marked copy (NewArchiveCopy.h)
// for a `path` that is one.
int CompleteZip64Fields(const std::string& path, bool* replaced, const std::function<bool()>& keepGoing = {},
                        std::vector<ZipEntryPlace>* meant = nullptr, int* completedFd = nullptr);

// The central record `record` (`size` bytes, one whole record) with its local
// header offset moved on by `by`, every value laid out by the rule above: a value at its
// marker with no ZIP64 value behind it is that value. False when the record is
// damaged or its extra data would grow too long.
bool MoveZipCentralRecord(const uint8_t* record, size_t size, uint64_t by, std::string* out);
