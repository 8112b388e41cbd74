/*
 * Snapshots an archive's status before a change and compares it afterwards to pick the sentence
 * reporting a failure.
 */
#include "ArchiveFate.h"

#include <cstdio>

ArchiveBefore ArchiveBeforeChange(const std::string& path) {
  ArchiveBefore before;
  // Only a regular file counts as existing; a folder and a missing path both read as absent.
  before.exists = ::stat(path.c_str(), &before.st) == 0 && S_ISREG(before.st.st_mode);
  return before;
}

bool ArchiveUnchanged(const std::string& path, const ArchiveBefore& before) {
  struct stat now {};
  const bool there = ::stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode);
  if (!before.exists || !there) return before.exists == there;
  const struct stat& then = before.st;
  // A file replaced by rename gets a new inode even when its size and time match, so device and
  // inode are compared too.
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
         now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

std::string FailedChangeText(const std::string& path, const ArchiveBefore& before) {
  if (!ArchiveUnchanged(path, before)) return {};
  const char* format = before.exists ? kArchiveKeptText : kArchiveNotWrittenText;
  // The first call only measures the text. The second writes it, using the null byte a std::string
  // keeps past size().
  const int size = std::snprintf(nullptr, 0, format, path.c_str());
  std::string text(static_cast<size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, format, path.c_str());
  return text;
}
