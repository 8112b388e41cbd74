/*
 * Reads one payload entry as text. The entry is found by its exact name and read to its full
 * stated size, and its size and CRC-32 are checked when it is closed; any failure gives an empty
 * string.
 */
#include "PayloadText.h"

#include "PayloadArchive.h"

namespace {
constexpr size_t kLargestText = 1 << 20;
}

std::string ReadPayloadText(const std::string& payloadPath, const std::string& entryName) {
  CPayloadArchive archive;
  if (archive.Open(payloadPath) != 0) return {};
  const int index = archive.FindFileIndex(entryName);
  CEntryHeader header;
  if (index < 0 || !archive.GetFileInfo(header, index) || header.uncompressedSize > kLargestText ||
      archive.OpenFile(index) != 0)
    return {};
  std::string text(header.uncompressedSize, '\0');
  size_t filled = 0;
  while (filled < text.size()) {
    const size_t got = archive.ReadFile(text.data() + filled, text.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  // A damaged entry (short, or a wrong CRC-32) shows nothing rather than part of it.
  if (filled != text.size() || archive.CloseFile() != 1) return {};
  // Only the text before the first zero byte is kept: "Terms\0\0" gives "Terms".
  return text.substr(0, text.find('\0'));
}
