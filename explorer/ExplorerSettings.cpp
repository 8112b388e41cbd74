#include "ExplorerSettings.h"

#include <algorithm>

#include "ProfileStore.h"

namespace explorer_settings {

namespace {

const char kStartUp[] = "Settings\\StartUpOptions";
const char kDefaultFolders[] = "Settings\\DefaultFolderOptions";
const char kSettings[] = "Settings";

std::string& SessionPassword() {
  static std::string password;
  return password;
}

}  // namespace

int GetStartUpMode() { return static_cast<int>(ExplorerProfile().ReadInt(kStartUp, "StartUpMode", 20)); }
void SetStartUpMode(int mode) { ExplorerProfile().WriteInt(kStartUp, "StartUpMode", mode); }
bool GetStartUpCheckShowDlg() { return ExplorerProfile().ReadInt(kStartUp, "StartUpCheckShowDlg", 1) != 0; }
void SetStartUpCheckShowDlg(bool always) {
  ExplorerProfile().WriteInt(kStartUp, "StartUpCheckShowDlg", always ? 1 : 0);
}

const std::string& GetSessionPassword() { return SessionPassword(); }
void SetSessionPassword(const std::string& password) {
  // Overwrite before release, so the old secret does not linger in freed memory.
  std::string& held = SessionPassword();
  std::fill(held.begin(), held.end(), '\0');
  held = password;
}

std::string GetLastOpenFolder() {
  return ExplorerProfile().ReadString(kDefaultFolders, "Last_OpenZip_Folder").value_or("");
}
void SetLastOpenFolder(const std::string& folder) {
  ExplorerProfile().WriteString(kDefaultFolders, "Last_OpenZip_Folder", folder);
}

int GetRuntimes() { return static_cast<int>(ExplorerProfile().ReadInt(kSettings, "Runtimes", 0)); }
void SetRuntimes(int runtimes) { ExplorerProfile().WriteInt(kSettings, "Runtimes", runtimes); }

bool IsWarningSuppressed(const std::string& valueName) {
  return ExplorerProfile().ReadInt("Settings\\WarningMessageBxs", valueName, 0) == 1;
}

}  // namespace explorer_settings
