// Small archives of every kind the suite reads, written byte by byte so that
// an entry's name can be any bytes at all (a NUL inside, "..", an absolute or
// drive path, overlong UTF-8): no real tool writes such names on purpose.
// Every entry is stored, uncompressed.
#pragma once

#include <string>
#include <vector>

namespace hostile {

struct Entry {
  std::string name;  // the bytes the header stores
  std::string data;
  std::string linkTarget;  // not empty: a symlink entry pointing there
  bool hardLink = false;   // with linkTarget: a hard link to that entry instead (TAR, RAR 5)
};

// Made on Unix, where "\\" is a character of names, or on DOS, where it separates.
std::string Zip(const std::vector<Entry>& entries, bool dosHost);
// A ustar name field where the name fits and has no NUL, else a pax path record.
std::string Tar(const std::vector<Entry>& entries);
std::string Gzip(const std::string& storedName, const std::string& data);
// Level 2 headers: the name in an extended header of its own, of any bytes; a
// name ending in "/" is a folder entry.
std::string Lha(const std::vector<Entry>& entries);
std::string Arj(const std::vector<Entry>& entries);
std::string Cab(const std::vector<Entry>& entries);
// RAR 1.5-4 blocks; `version` is the unpack version (20 for RAR 2.0, 29 for 2.9-4).
std::string Rar4(const std::vector<Entry>& entries, int version, int hostOs);
std::string Rar5(const std::vector<Entry>& entries);
// `chm` with the name `from` (a directory entry's whole name) replaced by `to`,
// which must be as long.
std::string ChmRenamed(std::string chm, const std::string& from, const std::string& to);

}  // namespace hostile
