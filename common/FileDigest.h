// What a file holds, read again: its size, modification time and CRC-32, so a
// step the user did not name (deleting a zipped original, discarding a viewed
// copy) acts only on a file that still holds what the suite put in or took out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileDigest {
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // since 1970
  uint32_t crc32 = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The digest of a regular file, read to its end in small pieces; none when the
// path is no regular file (a link is not followed) or cannot be read whole.
std::optional<FileDigest> ReadFileDigest(const std::string& path);

// Whether `path` still names the file that was read, unchanged since: the same
// file, size and time. Cheap, for the moment just before acting on it.
bool FileStillAsRead(const std::string& path, const FileDigest& digest);

// Whether the file at `path` now holds the bytes of an entry of this size and CRC-32.
bool FileHoldsEntry(const std::string& path, uint64_t entrySize, uint32_t entryCrc32);
