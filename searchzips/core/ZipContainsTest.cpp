/*
 * Opens the archive's volume set, reads its central directory and walks its entries. It returns
 * Match at the first matching entry and NoMatch after all entries; otherwise it returns the
 * failure kind of whichever step failed.
 */
#include "ZipContainsTest.h"

#include "PathTexts.h"
#include "TextCodec.h"
#include "ZipCentralDirectory.h"
#include "ZipEntryNames.h"
#include "ZipVolumeSet.h"

ZipContainsResult ZipContainsFile(const std::string& path, std::string_view pattern) {
  ZipVolumeSet volumes;
  if (volumes.Open(path) != ZK_OK) return ZipContainsResult::CannotOpen;
  ZipDirectory directory;
  if (ReadZipDirectory(volumes, &DecodeZipEntryName, &directory) != ZK_OK)
    return ZipContainsResult::Damaged;
  for (const ZipCentralEntry& entry : directory.entries) {
    const std::string& name = entry.info.name;
    if (name.empty() || name.back() == '/' || name.back() == '\\') continue;  // a folder
    if (path_text::MatchFileSpec(name, pattern)) return ZipContainsResult::Match;
  }
  return ZipContainsResult::NoMatch;
}
