/*
 * Hands out the registered settings record, or one function-local record of defaults while none is
 * registered.
 */
#include "ExplorerSettings.h"

#include "ProgramSettings.h"
#include "WarningBoxStore.h"

namespace explorer_settings {

namespace {
CProgramSettings* g_settings = nullptr;
}

void SetSettingsRecord(CProgramSettings* settings) { g_settings = settings; }

CProgramSettings& Record() {
  static CProgramSettings defaults;
  return g_settings != nullptr ? *g_settings : defaults;
}

// Only a stored state of 1 counts as suppressed.
bool IsWarningSuppressed(const std::string& valueName) { return ReadWarningBoxState(valueName) == 1; }

}  // namespace explorer_settings
