/*
 * Compares a file an add has just read against the stat it was listed with, and puts the first
 * difference found into words: shrinking first, then growth, then a rewrite in place.
 * NamesChangeWhileRead later finds the same three marks in a host's "PATH: why" lines.
 */
#include "ChangeWhileRead.h"

#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "WholeBytes.h"

namespace {

constexpr std::string_view kMarks[] = {": shrank while it was read", ": grew while it was read",
                                       ": changed while it was read"};

bool HasByteAt(int fd, uint64_t offset) {
  char byte;
  return whole_bytes::ReadOnceAt(fd, &byte, 1, offset) == 1;
}

}  // namespace

std::string ChangeWhileRead(int fd, const struct stat& listed, uint64_t read) {
  const auto size = static_cast<uint64_t>(listed.st_size);
  std::string why;
  // The mark's leading ": " is dropped, so a reason starts "shrank while it was read". A caller's
  // "PATH" prefix restores the full mark.
  const auto tell = [&why](std::string_view mark, std::initializer_list<std::string_view> parts) {
    why.assign(mark.substr(2));
    for (const std::string_view part : parts) why.append(part);
    return why;
  };
  if (read < size)
    return tell(kMarks[0],
                {": ", std::to_string(read), " of the ", std::to_string(size), " bytes listed were there"});
  struct stat now {};
  const bool known = ::fstat(fd, &now) == 0;
  // A byte readable at the listed size proves growth even where st_size is not to be believed. If
  // fstat failed, this probe is the only test of growth.
  if (HasByteAt(fd, size) || (known && static_cast<uint64_t>(now.st_size) > size))
    return tell(kMarks[1], {": its entry holds the ", std::to_string(size), " bytes it had when listed"});
  // Only checked when fstat worked: a new inode or a new modification time at the same size means
  // the data may be mixed.
  if (known && (now.st_dev != listed.st_dev || now.st_ino != listed.st_ino ||
                now.st_mtim.tv_sec != listed.st_mtim.tv_sec || now.st_mtim.tv_nsec != listed.st_mtim.tv_nsec))
    return tell(kMarks[2], {": its entry may hold old and new data together"});
  return why;
}

bool NamesChangeWhileRead(std::string_view line) {
  for (const std::string_view mark : kMarks)
    if (line.find(mark) != std::string_view::npos) return true;
  return false;
}
