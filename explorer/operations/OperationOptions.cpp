/*
 * Maps dialog rows to back-end values and back. It uses choice tables whose end is marked by an
 * entry with null text. An out-of-range row or an unknown value falls back to a given row.
 */
#include "OperationOptions.h"

#include "ProgramSettings.h"

namespace {

// Counts the rows up to the terminating entry; the table must have one.
int TableSize(const SettingsChoice* table) {
  int n = 0;
  while (table[n].text != nullptr) ++n;
  return n;
}

int ValueAt(const SettingsChoice* table, int row, int fallbackRow) {
  // For example, CompressionLevelValue(-1) takes the value of row 2.
  if (row < 0 || row >= TableSize(table)) row = fallbackRow;
  return table[row].value;
}

int RowOf(const SettingsChoice* table, int value, int fallbackRow) {
  // Returns the first row with that value.
  for (int i = 0; table[i].text != nullptr; ++i)
    if (table[i].value == value) return i;
  return fallbackRow;
}

}  // namespace

int PathModeValue(int row) { return ValueAt(kPathModeChoices, row, 0); }
int AddActionValue(int row) { return ValueAt(kAddActionChoices, row, 0); }
int CompressionLevelValue(int row) { return ValueAt(kCompressionLevelChoices, row, 2); }
int AddActionRow(int value, int fallbackRow) { return RowOf(kAddActionChoices, value, fallbackRow); }
int CompressionLevelRow(int value, int fallbackRow) {
  return RowOf(kCompressionLevelChoices, value, fallbackRow);
}

const char* EncryptionKindText(int kind) {
  // The kind is used directly as the table index; an invalid kind gives "".
  return IsValidEncryptionKind(kind) ? kEncryptionChoices[kind].text : "";
}

bool IsValidEncryptionKind(int kind) { return kind >= ENC_NONE && kind <= ENC_AES256; }

int SanitizeOverwriteMode(int mode) {
  return mode == OVERWRITE_SKIP || mode == OVERWRITE_ALL ? mode : OVERWRITE_ASK;
}

int SanitizeExtractMode(int mode) {
  return mode == EXTRACT_SELECTED || mode == EXTRACT_FILTERED ? mode : EXTRACT_ALL;
}

