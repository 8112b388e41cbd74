// A regular file that lists as 0 bytes may still hold data: the kernel's /proc
// files say nothing of theirs in their size. An add reads such a file to its end
// once, into a nameless file on the archive's file system, and stores it as read,
// as zip stores it.
#pragma once

#include <cstdint>
#include <string>

// The most such a file is taken up to: past it (a file that never ends) the file
// is stored as listed and named as grown.
inline constexpr uint64_t kSizelessFileLimit = uint64_t{64} << 20;

// `fd` is the file, open for reading, listed as 0 bytes. Returns a descriptor of
// the copy, at offset 0, with its size in `size`; -1 when the file is empty, holds
// more than the limit, or no copy can be made in `folder`.
int SpoolSizelessFile(int fd, const std::string& folder, uint64_t* size);
