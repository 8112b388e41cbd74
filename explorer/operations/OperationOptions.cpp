#include "OperationOptions.h"

#include <array>

#include "ArchiveRecords.h"

namespace {

constexpr std::array<int, 3> kAddActions = {4, 3, 1};
constexpr std::array<int, 5> kLevels = {0, 1, 5, 7, 9};

template <size_t N>
int ValueAt(const std::array<int, N>& table, int row, int fallbackRow) {
  if (row < 0 || row >= static_cast<int>(N)) row = fallbackRow;
  return table[static_cast<size_t>(row)];
}

template <size_t N>
int RowOf(const std::array<int, N>& table, int value, int fallbackRow) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) return static_cast<int>(i);
  return fallbackRow;
}

}  // namespace

int PathModeValue(int row) { return row >= 0 && row <= 2 ? row : 0; }
int AddActionValue(int row) { return ValueAt(kAddActions, row, 0); }
int CompressionLevelValue(int row) { return ValueAt(kLevels, row, 2); }
int AddActionRow(int value, int fallbackRow) { return RowOf(kAddActions, value, fallbackRow); }
int CompressionLevelRow(int value, int fallbackRow) { return RowOf(kLevels, value, fallbackRow); }

const char* EncryptionKindText(int kind) {
  switch (kind) {
    case ENC_NONE: return "No Encryption";
    case ENC_ZIP: return "ZIP Standard Encryption";
    case ENC_AES128: return "AES Strong Encryption 128Bit";
    case ENC_AES192: return "AES Strong Encryption 192Bit";
    case ENC_AES256: return "AES Strong Encryption 256Bit";
    default: return "";
  }
}

bool IsValidEncryptionKind(int kind) { return kind >= ENC_NONE && kind <= ENC_AES256; }

int SanitizeOverwriteMode(int mode) {
  return mode == OVERWRITE_SKIP || mode == OVERWRITE_ALL ? mode : OVERWRITE_ASK;
}

int SanitizeExtractMode(int mode) {
  return mode == EXTRACT_SELECTED || mode == EXTRACT_FILTERED ? mode : EXTRACT_ALL;
}

bool IsWritableArchiveType(int type) {
  switch (type) {
    case ARCHIVE_ZIP: case ARCHIVE_JAR: case ARCHIVE_TAR: case ARCHIVE_LHA: case ARCHIVE_LZH:
    case ARCHIVE_GZ:
      return true;
    default:
      return false;
  }
}

bool CanEncryptArchiveType(int type) { return IsZipAdapterType(type); }

bool CanDeleteFromArchiveType(int type) {
  return IsZipAdapterType(type) || type == ARCHIVE_TAR || type == ARCHIVE_LHA ||
         type == ARCHIVE_LZH;
}

bool CanEditCommentOfType(int type) { return IsZipAdapterType(type); }
