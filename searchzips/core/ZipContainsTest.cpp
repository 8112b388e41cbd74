#include "ZipContainsTest.h"

#include "PathTexts.h"
#include "TextCodec.h"
#include "ZipCentralDirectory.h"
#include "ZipVolumeSet.h"

namespace {

std::string DecodeEntryName(std::string_view raw, ZipNameEncoding encoding) {
  switch (encoding) {
    case ZipNameEncoding::Utf8: return std::string(raw);
    case ZipNameEncoding::Native: return Utf8OrOemNameToUtf8(raw);
    default: return OemNameToUtf8(raw);
  }
}

}  // namespace

ZipContainsResult ZipContainsFile(const std::string& path, std::string_view pattern) {
  ZipVolumeSet volumes;
  if (volumes.Open(path) != ZK_OK) return ZipContainsResult::CannotOpen;
  ZipDirectory directory;
  if (ReadZipDirectory(volumes, &DecodeEntryName, &directory) != ZK_OK)
    return ZipContainsResult::Damaged;
  for (const ZipCentralEntry& entry : directory.entries) {
    const std::string& name = entry.info.name;
    if (name.empty() || name.back() == '/' || name.back() == '\\') continue;  // a folder
    if (path_text::MatchFileSpec(name, pattern)) return ZipContainsResult::Match;
  }
  return ZipContainsResult::NoMatch;
}
