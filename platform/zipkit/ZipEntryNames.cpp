#include "ZipEntryNames.h"

#include "TextCodec.h"

std::string DecodeZipEntryName(std::string_view raw, ZipNameEncoding encoding) {
  // Bytes that are no UTF-8 are kept as they are: on Linux they are a file name.
  if (encoding != ZipNameEncoding::Oem) return std::string(raw);
  return Cp437ToUtf8(raw);
}

bool ZipHostUsesBackslash(unsigned hostSystem) {
  return hostSystem == 0 || hostSystem == 6 || hostSystem == 11 || hostSystem == 14;
}
