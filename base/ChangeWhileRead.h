// Whether a file an add has read is still the file it listed. A file written
// meanwhile, or one whose size says nothing of its data (the kernel's /proc and
// /sys files), is stored as read; the add names it with this reason, as GNU tar
// and zip name such a file, so nobody takes its entry for the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

// `fd` is the file open for reading, listed as `listed`; `read` bytes of it
// were read from its start, never more than the listed size. Empty when the
// file is as listed; else why not ("grew while it was read: ..."). A file
// that shrank is told by `read`; one that grew by a byte past the listed size
// or its size now; one rewritten in place by its modification time.
std::string ChangeWhileRead(int fd, const struct stat& listed, uint64_t read);

// Whether a "PATH: why" line an add gave names a file that changed while it
// was read (rather than one it left out).
bool NamesChangeWhileRead(std::string_view line);
