/*
 * Maps stored settings values to rows of choice tables that end with a row whose text is null, and
 * maps rows back to values. Read turns each stored value into the row shown, and StoreOptions
 * writes each row back together with its value.
 */
#include "CompressionOptionsModel.h"

int ChoiceRowOfValue(const SettingsChoice* table, int value, int fallback) {
  for (int row = 0; table[row].text != nullptr; ++row)
    if (table[row].value == value) return row;
  return fallback;
}

int ChoiceValueOfRow(const SettingsChoice* table, int row) {
  // Walking the table rather than indexing it means a negative or too large row gives the first
  // row's value: row -1 gives table[0].value.
  for (int i = 0; table[i].text != nullptr; ++i)
    if (i == row) return table[i].value;
  return table[0].value;
}

namespace {

int RowCount(const SettingsChoice* table) {
  int rows = 0;
  while (table[rows].text != nullptr) ++rows;
  return rows;
}

// A stored value no row has falls back on the stored row, when that is a row.
int ShownRow(const SettingsChoice* table, int value, int storedRow) {
  // A value no row has shows the stored row only when it is inside the table. In a 4-row table,
  // stored row 2 shows row 2, while stored row 9 shows row 0.
  const int fallback = storedRow >= 0 && storedRow < RowCount(table) ? storedRow : 0;
  return ChoiceRowOfValue(table, value, fallback);
}

}  // namespace

CompressionOptionsModel CompressionOptionsModel::Read(const CProgramSettings& settings) {
  CompressionOptionsModel model;
  int row = 0;
  int value = settings.GetAddFilesMode(&row);
  model.pathModeRow = ShownRow(kPathModeChoices, value, row);
  value = settings.GetAddFilesAction(&row);
  model.addActionRow = ShownRow(kAddActionChoices, value, row);
  value = settings.GetCompressionLevel(&row);
  model.levelRow = ShownRow(kCompressionLevelChoices, value, row);
  // Encryption has no stored row, so an unknown value shows row 0.
  model.encryption = ShownRow(kEncryptionChoices, settings.GetEncryptionUsed(), 0);
  model.hidePassword = settings.GetMaskPassword() != 0;
  model.recursive = settings.GetZipRecursive() != 0;
  model.boost = settings.GetBoostCompression() != 0;
  model.password = settings.GetSessionPassword();
  return model;
}

void CompressionOptionsModel::Store(CProgramSettings& settings) const {
  // The password is written after the other options.
  StoreOptions(settings);
  settings.SetSessionPassword(password);
}

void CompressionOptionsModel::StoreOptions(CProgramSettings& settings) const {
  settings.SetMaskPassword(hidePassword ? 1 : 0);
  settings.SetZipRecursive(recursive ? 1 : 0);
  settings.SetBoostCompression(boost ? 1 : 0);
  settings.SetAddFilesMode(pathModeRow, ChoiceValueOfRow(kPathModeChoices, pathModeRow));
  settings.SetAddFilesAction(addActionRow, ChoiceValueOfRow(kAddActionChoices, addActionRow));
  settings.SetCompressionLevel(levelRow, ChoiceValueOfRow(kCompressionLevelChoices, levelRow));
  settings.SetEncryptionUsed(ChoiceValueOfRow(kEncryptionChoices, encryption));
}
