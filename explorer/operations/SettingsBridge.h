// The options record's values as the operations take them, and back.
#pragma once

#include "AddPlan.h"
#include "ExtractPlan.h"
#include "ProgramSettings.h"
#include "ViewPlan.h"

ExtractSettings ReadExtractSettings(const CProgramSettings& settings);
void StoreExtractSettings(CProgramSettings& settings, const ExtractSettings& extract);

AddOptions ReadAddOptions(const CProgramSettings& settings);
// What the extended add dialog chose, by row (path mode, action, level).
struct AddDialogOptions {
  bool recurse = true;
  int pathModeRow = 0;
  bool dosNames = false;
  int actionRow = 0;
  int levelRow = 2;
  bool useEncryption = false;
};
AddDialogOptions ReadAddDialogOptions(const CProgramSettings& settings);
void StoreAddDialogOptions(CProgramSettings& settings, const AddDialogOptions& options);

ViewSettings ReadViewSettings(const CProgramSettings& settings);
