// What a change that failed left of its archive, judged by the file as it was
// before the change and as it is after: one wording for every program.
#pragma once

#include <sys/stat.h>

#include <string>

// The archive as a change found it: whether it was there, and which file with
// which size and time.
struct ArchiveBefore {
  bool exists = false;
  struct stat st {};
};

ArchiveBefore ArchiveBeforeChange(const std::string& path);

// Whether `path` is still the file `before` found, unchanged.
bool ArchiveUnchanged(const std::string& path, const ArchiveBefore& before);

// The sentences, each with the archive's path for %s.
inline constexpr const char* kArchiveKeptText = "The archive '%s' was not changed: it keeps its previous contents.";
inline constexpr const char* kArchiveNotWrittenText = "The archive '%s' was not written.";

// After a change that failed: the archive kept as it was, or a new one not
// written. Empty when the change went in after all (in part: a file left out).
std::string FailedChangeText(const std::string& path, const ArchiveBefore& before);
