/*
 * Sets uninstall mode when any parameter, once one leading "-" or "/" is dropped, equals
 * "uninstall" in any case; once set, it stays set.
 */
#include "SetupCommandLine.h"

#include <strings.h>

void CSetupCommandLineInfo::ParseParam(const std::string& parameter) {
  std::string word = parameter;
  if (!word.empty() && (word.front() == '-' || word.front() == '/')) word.erase(0, 1);
  if (strcasecmp(word.c_str(), "uninstall") == 0) uninstallMode_ = true;
}

void CSetupCommandLineInfo::ParseAll(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) ParseParam(argument);
}
