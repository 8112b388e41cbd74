/*
 * Keeps every explorer option in public members and moves them between memory and the profile key
 * through one table, kSettings, which gives each value's group, name, member and default. The
 * constructor and ResetToDefaults fill the members from that table through ApplyDefaults. Load
 * reads each entry and takes the table default for any missing value. Save writes the entries back
 * in table order, then the three folder slots, then makes the user's autostart entry match
 * autoLoadAtStartUp. Runtimes and the folder slots are read and written outside the table.
 */
#include "ProgramSettings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DesktopEntry.h"
#include "PathTexts.h"
#include "XdgFolders.h"

// Each table lists its combo rows in display order and ends with a row whose text is null; value
// is what gets stored. For example, the add-action default of value 4 at row 0 matches the "Add"
// row.
const SettingsChoice kPathModeChoices[] = {
    {"Use Relative Paths", 0}, {"Add Files w/Full Path", 1}, {"Add Only File Names", 2}, {nullptr, 0}};
const SettingsChoice kAddActionChoices[] = {{"Add", 4}, {"Update", 3}, {"Freshen", 1}, {nullptr, 0}};
const SettingsChoice kCompressionLevelChoices[] = {
    {"Store - No compression", 0}, {"Fastest", 1}, {"Normal", 5}, {"Better", 7},
    {"Maximum - Best Compression", 9}, {nullptr, 0}};
const SettingsChoice kEncryptionChoices[] = {
    {"No Encryption", 0}, {"ZIP Standard Encryption", 1}, {"AES Strong Encryption 128Bit", 2},
    {"AES Strong Encryption 192Bit", 3}, {"AES Strong Encryption 256Bit", 4}, {nullptr, 0}};

namespace {

// Each group is a section below the profile key, and the backslash is part of the name. All of
// them start with "Settings", which is the section ResetToDefaults deletes.
constexpr char kOptionsPanels[] = "Settings\\OptionsPanels";
constexpr char kStartUpOptions[] = "Settings\\StartUpOptions";
constexpr char kPromptDialogOptions[] = "Settings\\PromptDialogOptions";
constexpr char kAutoStartOptions[] = "Settings\\AutoStartOptions";
constexpr char kExtractionOptions[] = "Settings\\ExtractionOptions";
constexpr char kShellCntxMenuOptions[] = "Settings\\ShellCntxMenuOptions";
constexpr char kMultiVolumeOptions[] = "Settings\\MultiVolumeOptions";
constexpr char kLastDefaultOptions[] = "Settings\\LastDefaultOptions";
constexpr char kDefaultFolderOptions[] = "Settings\\DefaultFolderOptions";

// Where a text value's default comes from when it is not stored.
enum class TextDefault { Empty, HomeFolder, CurrentFolder, TempFolder };

// Exactly one of number and text is set; Load, Save and ApplyDefaults pick the kind by testing
// number.
struct Setting {
  const char* group;
  const char* name;
  int32_t CProgramSettings::*number;  // null for a text
  int32_t numberDefault;
  std::string CProgramSettings::*text;  // null for a number
  TextDefault textDefault;
};

// Builds a numeric entry with its text member null, so every loop treats it as a number.
constexpr Setting Number(const char* group, const char* name, int32_t CProgramSettings::*member,
                         int32_t defaultValue) {
  return {group, name, member, defaultValue, nullptr, TextDefault::Empty};
}
// Builds a text entry with its number member null; its default is computed when it is used, not
// stored in the table.
constexpr Setting Text(const char* group, const char* name, std::string CProgramSettings::*member,
                       TextDefault defaultValue = TextDefault::Empty) {
  return {group, name, nullptr, 0, member, defaultValue};
}

using S = CProgramSettings;
// Every stored value but the first-run mark and the folder slots, in the order
// Save writes them.
const Setting kSettings[] = {
    Number(kOptionsPanels, "ArchiveType", &S::archiveType, 4096),
    Number(kOptionsPanels, "CompressionAlg", &S::compressionAlg, 0),
    Number(kOptionsPanels, "ZipRecursive", &S::zipRecursive, 1),
    Number(kOptionsPanels, "MaskPasswrd", &S::maskPasswrd, 0),
    Number(kOptionsPanels, "OpenViewFileMode", &S::openViewFileMode, 257),
    Number(kOptionsPanels, "AddFilesValueMode", &S::addFilesValueMode, 0),
    Number(kOptionsPanels, "AddFilesIndexInCombo", &S::addFilesIndexInCombo, 1),
    Number(kOptionsPanels, "CompressionValueMode", &S::compressionValueMode, 7),
    Number(kOptionsPanels, "CompressionIndexInCombo", &S::compressionIndexInCombo, 2),
    Number(kOptionsPanels, "AddFilesActionValueMode", &S::addFilesActionValueMode, 4),
    Number(kOptionsPanels, "AddFilesActionIndexInCombo", &S::addFilesActionIndexInCombo, 0),
    Number(kOptionsPanels, "EncryptionUsed", &S::encryptionUsed, 0),
    Number(kOptionsPanels, "ForceDosNames", &S::forceDosNames, 0),
    Number(kOptionsPanels, "BoostCompressionWithEnhancedDeflate", &S::boostCompressionWithEnhancedDeflate, 0),
    Number(kStartUpOptions, "SaveSettingsOnExit", &S::saveSettingsOnExit, 1),
    Number(kStartUpOptions, "StartUpMode", &S::startUpMode, 20),
    Number(kStartUpOptions, "StartUpCheckShowDlg", &S::startUpCheckShowDlg, 1),
    Number(kStartUpOptions, "StartUpShowSplashScreenDlg", &S::startUpShowSplashScreenDlg, 1),
    Number(kMultiVolumeOptions, "UseMVolSettings", &S::useMVolSettings, 0),
    Number(kMultiVolumeOptions, "MVolFormatMedia", &S::mVolFormatMedia, 0),
    Number(kMultiVolumeOptions, "MVolLowFormatMedia", &S::mVolLowFormatMedia, 0),
    Number(kMultiVolumeOptions, "MVolWipeMediaFlag", &S::mVolWipeMediaFlag, 0),
    Number(kMultiVolumeOptions, "MVolForceZipCDUpFront", &S::mVolForceZipCDUpFront, 0),
    Number(kMultiVolumeOptions, "MVolUsePredefinedSize", &S::mVolUsePredefinedSize, 1),
    Number(kMultiVolumeOptions, "MVolCreateMVZipFilesOnRemovable", &S::mVolCreateMVZipFilesOnRemovable, 1),
    Text(kMultiVolumeOptions, "MVolUserCustomSize", &S::mVolUserCustomSize),
    Number(kAutoStartOptions, "AnimateTrayIcon", &S::animateTrayIcon, 0),
    Number(kAutoStartOptions, "AutoLoadAtStartUp", &S::autoLoadAtStartUp, 0),
    Number(kAutoStartOptions, "AlwaysMinimizeToTrayIcon", &S::alwaysMinimizeToTrayIcon, 0),
    Number(kAutoStartOptions, "AlwaysOpenZipFilesInNewInstance", &S::alwaysOpenZipFilesInNewInstance, 0),
    Number(kShellCntxMenuOptions, "ShellCntxMenusUsage", &S::shellCntxMenusUsage, 0),
    Number(kShellCntxMenuOptions, "ShellCntxShowIconswMenus", &S::shellCntxShowIconswMenus, 0),
    Number(kShellCntxMenuOptions, "ShellCntxCascadeMenus", &S::shellCntxCascadeMenus, 0),
    Number(kShellCntxMenuOptions, "ShellCntxUseAddMenuItem1", &S::shellCntxUseAddMenuItem1, 1),
    Number(kShellCntxMenuOptions, "ShellCntxUseAddMenuItem2", &S::shellCntxUseAddMenuItem2, 1),
    Number(kShellCntxMenuOptions, "ShellCntxUseAddMenuItem3", &S::shellCntxUseAddMenuItem3, 1),
    Number(kShellCntxMenuOptions, "ShellCntxUseExtractionMenuItem1", &S::shellCntxUseExtractionMenuItem1, 1),
    Number(kShellCntxMenuOptions, "ShellCntxUseExtractionMenuItem2", &S::shellCntxUseExtractionMenuItem2, 1),
    Number(kShellCntxMenuOptions, "ShellCntxUseExtractionMenuItem3", &S::shellCntxUseExtractionMenuItem3, 1),
    Number(kOptionsPanels, "ListViewExtendedFlags", &S::listViewExtendedFlags, 33),
    Number(kPromptDialogOptions, "PromptOnZipCommand", &S::promptOnZipCommand, 1),
    Number(kPromptDialogOptions, "PromptOnViewCommand", &S::promptOnViewCommand, 1),
    Number(kExtractionOptions, "ExtractFilesMode", &S::extractFilesMode, 768),
    Number(kExtractionOptions, "ExtractRecurseFlag", &S::extractRecurseFlag, 1),
    Number(kExtractionOptions, "ExtractRecreateFolders", &S::extractRecreateFolders, 1),
    Number(kExtractionOptions, "ExtractOpenUnZipFolder", &S::extractOpenUnZipFolder, 1),
    Number(kExtractionOptions, "ExtractOverWriteFilesMode", &S::extractOverWriteFilesMode, 0),
    Text(kExtractionOptions, "ExtractFilesFilterString", &S::extractFilesFilterString),
    Text(kLastDefaultOptions, "LastKnownRelPath", &S::lastKnownRelPath),
    Text(kLastDefaultOptions, "LastCopyMoveToFolder", &S::lastCopyMoveToFolder, TextDefault::CurrentFolder),
    Text(kLastDefaultOptions, "LastFileViewAssociatedProgram", &S::lastFileViewAssociatedProgram),
    Text(kDefaultFolderOptions, "DefaultArcFldr", &S::defaultArcFldr, TextDefault::CurrentFolder),
    Text(kDefaultFolderOptions, "DefaultExtrFldr", &S::defaultExtrFldr, TextDefault::CurrentFolder),
    Text(kDefaultFolderOptions, "DefaultTmpFldr", &S::defaultTmpFldr, TextDefault::TempFolder),
    Text(kOptionsPanels, "Last_NewZip_Folder", &S::lastNewZipFolder, TextDefault::HomeFolder),
    Text(kOptionsPanels, "Last_OpenZip_Folder", &S::lastOpenZipFolder, TextDefault::HomeFolder),
    Text(kOptionsPanels, "Last_FavZip_Folder", &S::lastFavZipFolder, TextDefault::HomeFolder),
};

// Adds a trailing slash only when one is missing: "/home/u" becomes "/home/u/", "/tmp/" is
// unchanged and an empty string becomes "/".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Computed at each call, so a folder default depends on the process's home, current directory and
// environment at the moment of ApplyDefaults or Load.
std::string DefaultText(TextDefault kind) {
  switch (kind) {
    case TextDefault::Empty:
      return {};
    case TextDefault::HomeFolder:
      return WithSlash(shell::HomeFolder());
    case TextDefault::CurrentFolder: {
      std::error_code error;
      const auto current = std::filesystem::current_path(error);
      // If the current directory cannot be read, the home folder is used instead.
      return error ? WithSlash(shell::HomeFolder()) : WithSlash(current.string());
    }
    case TextDefault::TempFolder: {
      const char* tmp = std::getenv("TMPDIR");
      // TMPDIR is used only when it is set and starts with '/'. A relative TMPDIR such as "tmp"
      // gives "/tmp/".
      return WithSlash(tmp && *tmp == '/' ? tmp : "/tmp");
    }
  }
  // Reached only for a value outside the enum, which then gets an empty default.
  return {};
}

// Builds a slot's value name by appending the index, e.g. ("FolderIndxID", 2) gives
// "FolderIndxID2".
std::string Numbered(const char* name, int i) { return name + std::to_string(i); }

}  // namespace

// The defaults are applied at construction, so an object that is never loaded still holds usable
// values.
CProgramSettings::CProgramSettings() : profile_(kExplorerProfileTitle) { ApplyDefaults(); }

// Sets runtimes to 0, so HasRunBefore is false until Load finds a stored Runtimes. Each folder
// slot is reset with its own index and no folders.
void CProgramSettings::ApplyDefaults() {
  runtimes = 0;
  for (const Setting& setting : kSettings) {
    if (setting.number)
      this->*setting.number = setting.numberDefault;
    else
      this->*setting.text = DefaultText(setting.textDefault);
  }
  for (int i = 0; i < kDefaultFolderSlots; ++i) folderSlots[i] = DefaultFolderSlot{i, 0, {}, {}};
}

int CProgramSettings::Load() {
  // A missing Runtimes reads as 0, which marks the first run.
  runtimes = static_cast<int32_t>(profile_.GetInt(kOptionsPanels, "Runtimes", 0));
  for (const Setting& setting : kSettings) {
    if (setting.number) {
      // The default passes through uint32_t and the result is cast back to int32_t, so a negative
      // default such as -1 goes out as 0xFFFFFFFF and returns as -1.
      this->*setting.number = static_cast<int32_t>(
          profile_.GetInt(setting.group, setting.name, static_cast<uint32_t>(setting.numberDefault)));
    } else {
      // The text default is computed for every entry, even one that turns out to be stored.
      this->*setting.text =
          profile_.GetString(setting.group, setting.name, DefaultText(setting.textDefault));
    }
  }
  for (int i = 0; i < kDefaultFolderSlots; ++i) {
    DefaultFolderSlot& slot = folderSlots[i];
    // A missing slot index defaults to the slot's own position, and a missing last-used flag
    // defaults to 0.
    slot.index = static_cast<int32_t>(profile_.GetInt(kDefaultFolderOptions, Numbered("FolderIndxID", i), i));
    slot.useLastUsed = static_cast<int32_t>(profile_.GetInt(kDefaultFolderOptions, Numbered("FolderLastUsed", i), 0));
    slot.lastUsedFolder = profile_.GetString(kDefaultFolderOptions, Numbered("LastUsedFolderPath", i));
    slot.fixedFolder = profile_.GetString(kDefaultFolderOptions, Numbered("AlwaysUseFolderPath", i));
  }
  // Always reports success; a missing value is not an error, it just takes its default.
  ShowStatus(kStatusSettingsLoaded);
  return 1;
}

int CProgramSettings::Save() {
  // Runtimes is written as 1 first, so the next Load sees that the program has run.
  bool ok = profile_.WriteInt(kOptionsPanels, "Runtimes", 1);
  for (const Setting& setting : kSettings) {
    // ok is placed after each write in the && so every write still runs after a failure; with ok
    // first, short-circuiting would skip the remaining writes.
    ok = (setting.number ? profile_.WriteInt(setting.group, setting.name,
                                             static_cast<uint32_t>(this->*setting.number))
                         : profile_.WriteString(setting.group, setting.name, this->*setting.text)) &&
         ok;
  }
  for (int i = 0; i < kDefaultFolderSlots; ++i) {
    const DefaultFolderSlot& slot = folderSlots[i];
    // The slots are written after the table, in the same order that Load reads them.
    ok = profile_.WriteInt(kDefaultFolderOptions, Numbered("FolderIndxID", i), static_cast<uint32_t>(slot.index)) && ok;
    ok = profile_.WriteInt(kDefaultFolderOptions, Numbered("FolderLastUsed", i), static_cast<uint32_t>(slot.useLastUsed)) && ok;
    ok = profile_.WriteString(kDefaultFolderOptions, Numbered("LastUsedFolderPath", i), slot.lastUsedFolder) && ok;
    ok = profile_.WriteString(kDefaultFolderOptions, Numbered("AlwaysUseFolderPath", i), slot.fixedFolder) && ok;
  }
  // The autostart entry is updated only after the values are written, and its failure also makes
  // Save return 0.
  ok = UpdateAutostartEntry() && ok;
  // The saved status is shown even when some write failed.
  ShowStatus(kStatusSettingsSaved);
  return ok ? 1 : 0;
}

bool CProgramSettings::ResetToDefaults() {
  // Deleting "Settings" removes every group, including Runtimes. The result reports only that
  // deletion; the defaults are applied either way.
  const bool deleted = profile_.DeleteSection("Settings");
  ApplyDefaults();
  // The autostart entry on disk is left alone until the next Save, which removes it because the
  // default for autoLoadAtStartUp is 0.
  runtimes = 1;  // the program has run; only the options start over
  return deleted;
}

// Starting with the system is the user's own XDG autostart entry: the option is
// the user's, so it never touches the system-wide folder (another user's session
// or the installer's entry there is not ours to write or remove).
bool CProgramSettings::UpdateAutostartEntry() const {
  const std::string userFolder = shell::ConfigHome() + "/autostart/";
  const std::string userFile = userFolder + kAutostartFile;
  // With the option off, the user's entry is removed and any removal error is ignored, so this
  // counts as success even when no entry existed.
  if (!autoLoadAtStartUp) {
    std::error_code ignored;
    std::filesystem::remove(userFile, ignored);
    return true;
  }
  // A path set through SetProgramPath takes precedence; otherwise the module path is looked up,
  // and if it is empty nothing is written.
  const std::string program = programPath_.empty() ? path_text::GetModulePath() : programPath_;
  if (program.empty()) return false;
  std::error_code error;
  // A failure to create the folder is not reported here; it shows up as a failed entry write.
  std::filesystem::create_directories(userFolder, error);
  // WriteDesktopEntry's result is treated as success only when it is 0.
  return shell::WriteDesktopEntry(userFile, program, {}, kAutostartName, kAutostartName) == 0;
}

void CProgramSettings::ShowStatus(unsigned stringId) const {
  // Without a sink the status is dropped.
  if (statusSink_) statusSink_(stringId);
}

int CProgramSettings::GetDefaultFolder(int slot, int* useLastUsed, std::string* folder) const {
  // Negative slots are refused the same way as slots of 3 or above, and the outputs are left
  // unchanged.
  if (slot < 0 || slot >= kDefaultFolderSlots) return 0;
  const DefaultFolderSlot& entry = folderSlots[slot];
  if (useLastUsed) *useLastUsed = entry.useLastUsed;
  // The flag chooses which folder to return: with useLastUsed 1 the last used folder, with 0 the
  // fixed folder. The flag itself is also the return value.
  if (folder) *folder = entry.useLastUsed ? entry.lastUsedFolder : entry.fixedFolder;
  return entry.useLastUsed;
}

void CProgramSettings::SetDefaultFolder(int slot, int useLastUsed, const std::string* folder) {
  if (slot < 0 || slot >= kDefaultFolderSlots) return;
  DefaultFolderSlot& entry = folderSlots[slot];
  entry.index = slot;
  entry.useLastUsed = useLastUsed;
  // Only the folder the flag selects is overwritten and the other is kept. A null folder changes
  // only the flag and the slot index.
  if (folder) (useLastUsed ? entry.lastUsedFolder : entry.fixedFolder) = *folder;
}

void CProgramSettings::GetShellCntxAddMenuItems(int* i1, int* i2, int* i3) const {
  // Each output pointer may be null and is then skipped.
  if (i1) *i1 = shellCntxUseAddMenuItem1;
  if (i2) *i2 = shellCntxUseAddMenuItem2;
  if (i3) *i3 = shellCntxUseAddMenuItem3;
}

void CProgramSettings::SetShellCntxAddMenuItems(int i1, int i2, int i3) {
  // The comma operator assigns the three items in order, first to third.
  shellCntxUseAddMenuItem1 = i1, shellCntxUseAddMenuItem2 = i2, shellCntxUseAddMenuItem3 = i3;
}

void CProgramSettings::GetShellCntxExtractionMenuItems(int* i1, int* i2, int* i3) const {
  if (i1) *i1 = shellCntxUseExtractionMenuItem1;
  if (i2) *i2 = shellCntxUseExtractionMenuItem2;
  if (i3) *i3 = shellCntxUseExtractionMenuItem3;
}

void CProgramSettings::SetShellCntxExtractionMenuItems(int i1, int i2, int i3) {
  // Same as the add items: the three extraction flags are assigned in order with no range check.
  shellCntxUseExtractionMenuItem1 = i1, shellCntxUseExtractionMenuItem2 = i2,
  shellCntxUseExtractionMenuItem3 = i3;
}
