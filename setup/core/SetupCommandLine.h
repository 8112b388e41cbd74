// The setup program's command line: the word "uninstall" (after "-", "/" or
// bare, in any case) picks the uninstall wizard; nothing else is used.
#pragma once

#include <string>
#include <vector>

class CSetupCommandLineInfo {
 public:
  // One parameter as typed; a leading "-" or "/" is a switch mark.
  void ParseParam(const std::string& parameter);
  void ParseAll(const std::vector<std::string>& arguments);

  bool uninstallMode() const { return uninstallMode_; }

 private:
  bool uninstallMode_ = false;
};
