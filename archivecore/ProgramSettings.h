// The explorer's options record. Every persistent option is a value in a group
// ("Settings\OptionsPanels", ...) of the explorer's profile key; the option pages
// edit the public members in memory and nothing reaches the hive until Save.
// The session password is never stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ProgramProfile.h"

// One (text, value) row of the combo boxes that choose an option.
struct SettingsChoice {
  const char* text;  // null in the row that ends a table
  int value;
};
extern const SettingsChoice kPathModeChoices[];
extern const SettingsChoice kAddActionChoices[];
extern const SettingsChoice kCompressionLevelChoices[];
extern const SettingsChoice kEncryptionChoices[];

// One of the three default folders: 0 opening archives, 1 extracting, 2 adding.
struct DefaultFolderSlot {
  int32_t index = 0;
  int32_t useLastUsed = 0;
  std::string lastUsedFolder;
  std::string fixedFolder;
};

class CProgramSettings {
 public:
  static constexpr int kDefaultFolderSlots = 3;
  // Status texts shown through the main frame.
  static constexpr unsigned kStatusSettingsLoaded = 227;  // "Settings Load!"
  static constexpr unsigned kStatusSettingsSaved = 222;   // "Settings Saved!"
  // The autostart entry that starting with the system writes.
  static constexpr char kAutostartName[] = "Brontal Explorer v2.5";
  static constexpr char kAutostartFile[] = "brontal-explorer-v2.5.desktop";

  CProgramSettings();
  virtual ~CProgramSettings() = default;

  // Reads every value, taking its default when missing. Returns 1.
  int Load();
  // Writes every value, then adds or removes the autostart entry. Returns 1 when
  // every write succeeded, else 0.
  int Save();
  // Deletes the stored options ("Settings" with every group below it) and puts
  // the defaults in memory, so a later Save keeps the reset.
  bool ResetToDefaults();

  // The frame shows status texts by their string numbers; without a frame nothing is shown.
  void SetStatusSink(std::function<void(unsigned stringId)> sink) { statusSink_ = std::move(sink); }
  // The program the autostart entry starts (this executable unless set).
  void SetProgramPath(std::string path) { programPath_ = std::move(path); }
  const CProgramProfile& Profile() const { return profile_; }
  // False on the first run: `Runtimes` was not yet stored.
  bool HasRunBefore() const { return runtimes != 0; }

  // Not stored.
  const std::string& GetSessionPassword() const { return sessionPassword_; }
  void SetSessionPassword(std::string_view password) { sessionPassword_ = password; }
  const std::string& GetSelectedArchivePath() const { return selectedArchivePath_; }
  void SetSelectedArchivePath(std::string_view path) { selectedArchivePath_ = path; }

  // Slot 3 or above: 0, and nothing is touched. `folder` may be null.
  int GetDefaultFolder(int slot, int* useLastUsed, std::string* folder) const;
  void SetDefaultFolder(int slot, int useLastUsed, const std::string* folder);
  const DefaultFolderSlot& GetDefaultFolderSlot(int slot) const { return folderSlots[slot]; }

  int GetMinimizeToTray() const { return autoLoadAtStartUp ? 1 : alwaysMinimizeToTrayIcon; }

  // Each value/row pair: the value is returned, the combo row stored through `index`.
  int GetAddFilesMode(int* index) const { return Pair(addFilesValueMode, addFilesIndexInCombo, index); }
  void SetAddFilesMode(int index, int value) { addFilesIndexInCombo = index, addFilesValueMode = value; }
  int GetAddFilesAction(int* index) const { return Pair(addFilesActionValueMode, addFilesActionIndexInCombo, index); }
  void SetAddFilesAction(int index, int value) { addFilesActionIndexInCombo = index, addFilesActionValueMode = value; }
  int GetCompressionLevel(int* index) const { return Pair(compressionValueMode, compressionIndexInCombo, index); }
  void SetCompressionLevel(int index, int value) { compressionIndexInCombo = index, compressionValueMode = value; }

  int GetAnimateTrayIcon() const { return animateTrayIcon; }
  void SetAnimateTrayIcon(int v) { animateTrayIcon = v; }
  int GetAutoLoadAtStartUp() const { return autoLoadAtStartUp; }
  void SetAutoLoadAtStartUp(int v) { autoLoadAtStartUp = v; }
  void SetAlwaysMinimizeToTray(int v) { alwaysMinimizeToTrayIcon = v; }
  int GetOpenInNewInstance() const { return alwaysOpenZipFilesInNewInstance; }
  void SetOpenInNewInstance(int v) { alwaysOpenZipFilesInNewInstance = v; }
  int GetSaveSettingsOnExit() const { return saveSettingsOnExit; }
  void SetSaveSettingsOnExit(int v) { saveSettingsOnExit = v; }
  int GetStartUpMode() const { return startUpMode; }
  void SetStartUpMode(int v) { startUpMode = v; }
  int GetStartUpCheckShowDlg() const { return startUpCheckShowDlg; }
  void SetStartUpCheckShowDlg(int v) { startUpCheckShowDlg = v; }
  int GetShowSplashScreen() const { return startUpShowSplashScreenDlg; }
  void SetShowSplashScreen(int v) { startUpShowSplashScreenDlg = v; }
  const std::string& GetLastOpenZipFolder() const { return lastOpenZipFolder; }
  const std::string& GetLastCopyMoveToFolder() const { return lastCopyMoveToFolder; }
  void SetLastCopyMoveToFolder(const char* folder) {
    if (folder != nullptr) lastCopyMoveToFolder = folder;
  }
  int GetListViewExtendedFlags() const { return listViewExtendedFlags; }
  void SetListViewExtendedFlags(int v) { listViewExtendedFlags = v; }
  int GetBoostCompression() const { return boostCompressionWithEnhancedDeflate; }
  void SetBoostCompression(int v) { boostCompressionWithEnhancedDeflate = v; }
  int GetZipRecursive() const { return zipRecursive; }
  void SetZipRecursive(int v) { zipRecursive = v; }
  int GetMaskPassword() const { return maskPasswrd; }
  void SetMaskPassword(int v) { maskPasswrd = v; }
  int GetEncryptionUsed() const { return encryptionUsed; }
  void SetEncryptionUsed(int v) { encryptionUsed = v; }
  int GetForceDosNames() const { return forceDosNames; }
  void SetForceDosNames(int v) { forceDosNames = v; }
  int GetOpenViewFileMode() const { return openViewFileMode; }
  const std::string& GetLastViewProgram() const { return lastFileViewAssociatedProgram; }
  int GetPromptOnViewCommand() const { return promptOnViewCommand; }
  void SetPromptOnViewCommand(int v) { promptOnViewCommand = v; }
  int GetPromptOnZipCommand() const { return promptOnZipCommand; }
  void SetPromptOnZipCommand(int v) { promptOnZipCommand = v; }

  int GetExtractOverwriteMode() const { return extractOverWriteFilesMode; }
  void SetExtractOverwriteMode(int v) { extractOverWriteFilesMode = v; }
  int GetExtractFilesMode() const { return extractFilesMode; }
  void SetExtractFilesMode(int v) { extractFilesMode = v; }
  int GetExtractRecurse() const { return extractRecurseFlag; }
  void SetExtractRecurse(int v) { extractRecurseFlag = v; }
  int GetExtractRecreateFolders() const { return extractRecreateFolders; }
  void SetExtractRecreateFolders(int v) { extractRecreateFolders = v; }
  int GetExtractOpenFolder() const { return extractOpenUnZipFolder; }
  void SetExtractOpenFolder(int v) { extractOpenUnZipFolder = v; }
  // The extract-to dialog's filter text only; the volume size has a field of its own.
  const std::string& GetExtractFilesFilter() const { return extractFilesFilterString; }
  void SetExtractFilesFilter(std::string_view filter) { extractFilesFilterString = filter; }

  int GetUseMultiVolume() const { return useMVolSettings; }
  void SetUseMultiVolume(int v) { useMVolSettings = v; }
  int GetMVolFormatMedia() const { return mVolFormatMedia; }
  void SetMVolFormatMedia(int v) { mVolFormatMedia = v; }
  int GetMVolLowFormatMedia() const { return mVolLowFormatMedia; }
  void SetMVolLowFormatMedia(int v) { mVolLowFormatMedia = v; }
  int GetMVolWipeMediaFlag() const { return mVolWipeMediaFlag; }
  void SetMVolWipeMediaFlag(int v) { mVolWipeMediaFlag = v; }
  int GetMVolForceZipCDUpFront() const { return mVolForceZipCDUpFront; }
  void SetMVolForceZipCDUpFront(int v) { mVolForceZipCDUpFront = v; }
  const std::string& GetMVolUserCustomSize() const { return mVolUserCustomSize; }
  void SetMVolUserCustomSize(std::string_view size) { mVolUserCustomSize = size; }

  int GetShellCntxMenusUsage() const { return shellCntxMenusUsage; }
  void SetShellCntxMenusUsage(int v) { shellCntxMenusUsage = v; }
  int GetShellCntxCascadeMenus() const { return shellCntxCascadeMenus; }
  void SetShellCntxCascadeMenus(int v) { shellCntxCascadeMenus = v; }
  int GetShellCntxShowIconswMenus() const { return shellCntxShowIconswMenus; }
  void SetShellCntxShowIconswMenus(int v) { shellCntxShowIconswMenus = v; }
  void GetShellCntxAddMenuItems(int* i1, int* i2, int* i3) const;
  void SetShellCntxAddMenuItems(int i1, int i2, int i3);
  void GetShellCntxExtractionMenuItems(int* i1, int* i2, int* i3) const;
  void SetShellCntxExtractionMenuItems(int i1, int i2, int i3);

  // --- The stored values; the option pages use them directly. ---
  // Settings\OptionsPanels
  int32_t runtimes = 0;
  int32_t archiveType = 0;
  int32_t compressionAlg = 0;
  int32_t zipRecursive = 0;
  int32_t maskPasswrd = 0;
  int32_t openViewFileMode = 0;
  int32_t addFilesValueMode = 0;
  int32_t addFilesIndexInCombo = 0;
  int32_t compressionValueMode = 0;
  int32_t compressionIndexInCombo = 0;
  int32_t addFilesActionValueMode = 0;
  int32_t addFilesActionIndexInCombo = 0;
  int32_t encryptionUsed = 0;
  int32_t forceDosNames = 0;
  int32_t boostCompressionWithEnhancedDeflate = 0;
  int32_t listViewExtendedFlags = 0;
  std::string lastNewZipFolder;
  std::string lastOpenZipFolder;
  std::string lastFavZipFolder;
  // Settings\StartUpOptions
  int32_t saveSettingsOnExit = 0;
  int32_t startUpMode = 0;
  int32_t startUpCheckShowDlg = 0;
  int32_t startUpShowSplashScreenDlg = 0;
  // Settings\PromptDialogOptions
  int32_t promptOnZipCommand = 0;
  int32_t promptOnViewCommand = 0;
  // Settings\AutoStartOptions
  int32_t animateTrayIcon = 0;
  int32_t autoLoadAtStartUp = 0;
  int32_t alwaysMinimizeToTrayIcon = 0;
  int32_t alwaysOpenZipFilesInNewInstance = 0;
  // Settings\ExtractionOptions
  int32_t extractFilesMode = 0;
  int32_t extractRecurseFlag = 0;
  int32_t extractRecreateFolders = 0;
  int32_t extractOpenUnZipFolder = 0;
  int32_t extractOverWriteFilesMode = 0;
  std::string extractFilesFilterString;
  // Settings\ShellCntxMenuOptions
  int32_t shellCntxMenusUsage = 0;
  int32_t shellCntxShowIconswMenus = 0;
  int32_t shellCntxCascadeMenus = 0;
  int32_t shellCntxUseAddMenuItem1 = 0;
  int32_t shellCntxUseAddMenuItem2 = 0;
  int32_t shellCntxUseAddMenuItem3 = 0;
  int32_t shellCntxUseExtractionMenuItem1 = 0;
  int32_t shellCntxUseExtractionMenuItem2 = 0;
  int32_t shellCntxUseExtractionMenuItem3 = 0;
  // Settings\MultiVolumeOptions
  int32_t useMVolSettings = 0;
  int32_t mVolFormatMedia = 0;
  int32_t mVolLowFormatMedia = 0;
  int32_t mVolWipeMediaFlag = 0;
  int32_t mVolForceZipCDUpFront = 0;
  int32_t mVolUsePredefinedSize = 0;
  int32_t mVolCreateMVZipFilesOnRemovable = 0;
  std::string mVolUserCustomSize;
  // Settings\LastDefaultOptions
  std::string lastKnownRelPath;
  std::string lastCopyMoveToFolder;
  std::string lastFileViewAssociatedProgram;
  // Settings\DefaultFolderOptions
  std::string defaultTmpFldr;
  std::string defaultArcFldr;
  std::string defaultExtrFldr;
  DefaultFolderSlot folderSlots[kDefaultFolderSlots];

 private:
  static int Pair(int value, int row, int* index) {
    if (index) *index = row;
    return value;
  }
  void ApplyDefaults();
  bool UpdateAutostartEntry() const;
  void ShowStatus(unsigned stringId) const;

  CProgramProfile profile_;
  std::string sessionPassword_;
  std::string selectedArchivePath_;
  std::string programPath_;
  std::function<void(unsigned)> statusSink_;
};
