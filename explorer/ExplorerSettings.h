// The option values the explorer's windows read, from the program's settings
// record (the application's; a record of defaults where there is no
// application, as in tests).
#pragma once

#include <string>

class CProgramSettings;

namespace explorer_settings {

// The application registers its record at start and removes it at exit.
void SetSettingsRecord(CProgramSettings* settings);
CProgramSettings& Record();

// A warning the user asked not to see again ("MissingFiles", ...).
bool IsWarningSuppressed(const std::string& valueName);

}  // namespace explorer_settings
