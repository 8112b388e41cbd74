/*
 * Reads and writes one box's do-not-show-again flag in the program profile; any stored value other
 * than 1 reads as 0.
 */
#include "WarningBoxStore.h"

#include "ProgramProfile.h"

int ReadWarningBoxState(std::string_view valueName) {
  return ProgramProfile().GetInt(kWarningBoxesSection, valueName, 0) == 1 ? 1 : 0;
}

bool WriteWarningBoxState(std::string_view valueName, bool dontShowAgain) {
  return ProgramProfile().WriteInt(kWarningBoxesSection, valueName, dontShowAgain ? 1 : 0);
}
