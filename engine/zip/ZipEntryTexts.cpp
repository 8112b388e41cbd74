/*
 * Turns the raw fields of a ZipEntryInfo into the display strings of an ArchiveItem: method name,
 * ratio, CRC, attribute letters and encryption description. MakeZipArchiveItem calls each
 * formatter once and moves the name and date text out of the entry, so the caller must not read
 * those two afterwards.
 */
#include "ZipEntryTexts.h"

#include <cstdio>

std::string ZipMethodText(uint16_t method) {
  static const char* const kNames[] = {"Store",   "Shrunk",  "Reduce1", "Reduce2",  "Reduce3",
                                       "Reduce4", "Implode", "Tokenize", "Deflate", "Deflate64"};
  // Methods 0 to 9 index the table: 8 gives "Deflate", 12 gives "Unknown".
  return method < 10 ? kNames[method] : "Unknown";
}

std::string ZipRatioText(int r) {
  // Whole part, then the tenths digit: 456 gives "45.6%", 1000 gives "100.0%".
  std::string text = std::to_string(r / 10);
  text += '.';
  text += static_cast<char>('0' + r % 10);
  text += '%';
  return text;
}

std::string ZipCrcText(uint32_t crc) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "0x00000000";
  // Fills from the last digit backwards, digit i taking bits 4i to 4i+3, so 0x1A2B gives
  // "0x00001A2B".
  for (int i = 0; i < 8; ++i) text[9 - i] = kHex[(crc >> (4 * i)) & 0xF];
  return text;
}

std::string ZipAttributeText(uint32_t a) {
  // Eight fixed positions. The first six show '-' when their bit is clear and the last two a
  // blank, so a file with only the archive bit reads "A-----" followed by two blanks.
  std::string text = {a & ZEA_ARCHIVE ? 'A' : '-', a & ZEA_FOLDER ? 'D' : '-',
                      a & ZEA_VOLUME ? 'V' : '-',  a & ZEA_SYSTEM ? 'S' : '-',
                      a & ZEA_HIDDEN ? 'H' : '-',  a & ZEA_READONLY ? 'R' : '-',
                      a & ZEA_ENCRYPTED ? 'E' : ' ', a & ZEA_LINK ? 'L' : ' '};
  return text;
}

std::string ZipEncryptionText(uint32_t attributes, uint8_t algorithm, uint8_t strength) {
  if ((attributes & ZEA_ENCRYPTED) == 0) return "none";
  // Strengths 1 to 3 map to 128, 192 and 256 bits; any other value, 0 included, reads as the
  // default.
  const char* suffix = strength == 1 ? " [128 bit]" : strength == 2 ? " [192 bit]"
                     : strength == 3 ? " [256 bit]" : " [default]";
  switch (algorithm) {
    case ZEN_TRADITIONAL: return "Zip 2.04 Compatible";
    case ZEN_WINZIP_AES1: return std::string("wZip AES-1").append(suffix);
    case ZEN_WINZIP_AES2: return std::string("wZip AES-2").append(suffix);
    case ZEN_AES: return std::string("AES").append(suffix);
    case ZEN_DES: return "DES [default]";
    case ZEN_3DES112: return "3DES [112 bit]";
    case ZEN_3DES168: return "3DES [168 bit]";
    case ZEN_RC2_OLD: return "RC2 [before 5.2]";
    case ZEN_RC2: return "RC2 [5.2 and later]";
    case ZEN_RC4: return "RC4 [default]";
    default: return "Unknown";
  }
}

ArchiveItem MakeZipArchiveItem(ZipEntryInfo&& entry, int index, int ratioPerMille) {
  ArchiveItem item;
  item.name = std::move(entry.name);
  item.crc = ZipCrcText(entry.crc);
  item.method = ZipMethodText(entry.method);
  item.ratio = ZipRatioText(ratioPerMille);
  item.attributes = ZipAttributeText(entry.attributes);
  item.date = std::move(entry.dateText);
  item.encryption = ZipEncryptionText(entry.attributes, entry.encryptionAlgorithm,
                                      entry.encryptionStrength);
  item.strippedFlag = 0;
  // A folder is marked with 16, not 1.
  item.isFolder = (entry.attributes & ZEA_FOLDER) ? 16 : 0;
  item.originalSize = entry.unpackedSize;
  item.packedSize = entry.packedSize;
  item.index = index;
  return item;
}
