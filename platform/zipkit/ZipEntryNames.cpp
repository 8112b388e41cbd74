/*
 * Turns a stored entry name into UTF-8, and tells which hosts use a backslash as the folder
 * separator.
 */
#include "ZipEntryNames.h"

#include "LegacyNameDecoder.h"
#include "TextCodec.h"

std::string DecodeZipEntryName(std::string_view raw, ZipNameEncoding encoding,
                               LegacyNameDecoder* names) {
  if (encoding == ZipNameEncoding::Utf8) return std::string(raw);
  // Names flagged Native are read as Unix-made, all others as DOS-made.
  const NameHost host = encoding == ZipNameEncoding::Native ? NameHost::Unix : NameHost::Dos;
  if (names != nullptr) return names->Decode(raw, host);
  // Without the archive's other names: the format's own legacy code page.
  return IsValidUtf8(raw) ? std::string(raw) : Cp437ToUtf8(raw);
}

bool ZipHostUsesBackslash(unsigned hostSystem) {
  return hostSystem == 0 || hostSystem == 6 || hostSystem == 11 || hostSystem == 14;
}
