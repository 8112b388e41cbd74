// The option values the explorer's windows read before the program's settings
// record is part of the build. Every read and write goes through here, so the
// switch to the record touches this file only.
#pragma once

#include <string>

namespace explorer_settings {

// Start-up choice: 16 new archive, 18 open archive, 19 favourites, 20 nothing.
int GetStartUpMode();
void SetStartUpMode(int mode);
bool GetStartUpCheckShowDlg();
void SetStartUpCheckShowDlg(bool always);

// The password typed for the open archive; held in memory only.
const std::string& GetSessionPassword();
void SetSessionPassword(const std::string& password);

std::string GetLastOpenFolder();
void SetLastOpenFolder(const std::string& folder);

// 0 until the program has once been closed (first-run size and place).
int GetRuntimes();
void SetRuntimes(int runtimes);

// A warning the user asked not to see again ("MissingFiles", "ZIPFileCouldNotLoad").
bool IsWarningSuppressed(const std::string& valueName);

}  // namespace explorer_settings
