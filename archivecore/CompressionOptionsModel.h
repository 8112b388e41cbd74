// What the compression and encryption page edits: the path mode, add action and
// level rows, the encryption kind, recursion, boost, masking, and the session
// password (never stored).
#pragma once

#include <string>

#include "ProgramSettings.h"

// The row of `table` whose value is `value`; `fallback` when none has it.
int ChoiceRowOfValue(const SettingsChoice* table, int value, int fallback);
// The value of row `row`; the first row's for a row outside the table.
int ChoiceValueOfRow(const SettingsChoice* table, int row);

struct CompressionOptionsModel {
  int pathModeRow = 0;
  int addActionRow = 0;
  int levelRow = 0;
  int encryption = 0;  // the row is the value
  bool hidePassword = false;
  bool recursive = false;
  bool boost = false;
  std::string password;

  // The rows shown are those of the values the adds use, so that a visit and
  // OK changes nothing the adds do.
  static CompressionOptionsModel Read(const CProgramSettings& settings);
  void Store(CProgramSettings& settings) const;
  // All but the password.
  void StoreOptions(CProgramSettings& settings) const;
  // The password field and the mask box are usable only with an encryption.
  bool PasswordEnabled() const { return encryption != 0; }
};
