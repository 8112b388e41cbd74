/*
 * Adapts each zip entry to the extractor's file, folder and link calls, passing the entry's name,
 * size, time and, when it carries one, its Unix permission bits.
 */
#include "ZipSafeOutput.h"

#include "ResultCodes.h"

namespace {
std::optional<mode_t> ModeOf(const ZipEntryInfo& entry) {
  if (!entry.hasUnixMode) return std::nullopt;
  // Keeps the permission, setuid, setgid and sticky bits; the file-type bits are masked off.
  return static_cast<mode_t>(entry.unixMode & 07777);
}
}  // namespace

int ZipSafeOutput::BeginFile(const ZipEntryInfo& entry) {
  const int rc = extractor_.BeginFile(entry.name, file_, entry.unpackedSize, entry.modifiedTime);
  // With nobody to ask, an existing file is kept: that skip was not the user's choice.
  if (rc == AR_SKIPPED && !hasHost_ && extractor_.overwriteMode() == 0) return AR_CANNOT_CREATE_OUTPUT;
  return rc;
}

int ZipSafeOutput::Commit(const ZipEntryInfo& entry) {
  return file_.Commit(entry.modifiedTime, ModeOf(entry));
}

int ZipSafeOutput::MakeFolder(const ZipEntryInfo& entry) {
  return extractor_.MakeFolder(entry.name, entry.modifiedTime, ModeOf(entry));
}

int ZipSafeOutput::MakeSymlink(const ZipEntryInfo& entry, std::string_view target) {
  return extractor_.MakeSymlink(entry.name, target);
}
