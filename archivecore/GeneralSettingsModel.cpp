/*
 * Read gathers the launchers' paths and whether they exist, the file-type claim and three stored
 * flags into a model that the page edits. Store writes back only those three flags. Each Apply
 * call carries out one edit and returns messages for what failed, empty when all went well.
 */
#include "GeneralSettingsModel.h"

#include <filesystem>
#include <system_error>

#include "DesktopActions.h"
#include "ProgramProfile.h"
#include "WarningBoxStore.h"

namespace {

constexpr char kInPlaceProfile[] = "Brontal InPlaceApp\\BrontalInPlace";

}  // namespace

GeneralSettingsModel GeneralSettingsModel::Read(const CProgramSettings& settings,
                                                const shell::FileTypeClaim& fileTypes) {
  GeneralSettingsModel model;
  model.fileTypes = fileTypes;
  model.fileTypesMissing = shell::FileTypesClaimedByOthers(fileTypes);
  // The box starts ticked only when the explorer already holds every type, and then ApplyFileTypes
  // has nothing to do whatever the box says.
  model.associate = !model.fileTypesMissing;
  model.existed[kDesktop] = desktop_actions::GetDesktopFile(kShortcutFile, &model.shortcut[kDesktop]);
  model.existed[kStartMenu] = desktop_actions::GetStartMenuFile(kShortcutFile, &model.shortcut[kStartMenu]);
  // Wanted starts as existed, so a page left untouched deletes and creates nothing.
  for (int place = 0; place < kPlaces; ++place) model.wanted[place] = model.existed[place];
  model.promptOnView = settings.GetPromptOnViewCommand() != 0;
  model.promptOnUnzip = settings.GetPromptOnZipCommand() != 0;
  model.noStartUpDialog = settings.GetStartUpCheckShowDlg() != 0;
  return model;
}

void GeneralSettingsModel::Store(CProgramSettings& settings) const {
  settings.SetPromptOnViewCommand(promptOnView ? 1 : 0);
  settings.SetPromptOnZipCommand(promptOnUnzip ? 1 : 0);
  settings.SetStartUpCheckShowDlg(noStartUpDialog ? 1 : 0);
}

std::vector<std::string> GeneralSettingsModel::ApplyShortcuts(const std::string& program) const {
  std::vector<std::string> failures;
  if (program.empty()) return {"the program's own path is unknown: no launcher was changed"};
  for (int place = 0; place < kPlaces; ++place) {
    const std::string& file = shortcut[place];
    if (file.empty()) continue;
    std::error_code error;
    if (!wanted[place]) {
      // remove returns false with no error code when the file is already gone, and that case is
      // not counted as a failure.
      if (!std::filesystem::remove(file, error) && error)
        failures.push_back("cannot delete " + file + ": " + error.message());
    } else if (!existed[place]) {
      // The parent folder is made first so that a missing desktop or menu folder does not stop the
      // link; a launcher that is both wanted and present is left as it is.
      std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
      if (const int code = desktop_actions::CreateShellLink(program, file, "BrontalExplorer"))
        failures.push_back("cannot write " + file + ": " + std::generic_category().message(code));
    }
  }
  return failures;
}

std::vector<std::string> GeneralSettingsModel::ApplyFileTypes() const {
  if (!fileTypesMissing || !associate) return {};
  if (const int error = shell::RegisterFileTypes(fileTypes))
    return {"cannot claim the archive file types: " + std::generic_category().message(error)};
  return {};
}

std::vector<std::string> GeneralSettingsModel::ApplyWarningReset(const CProgramSettings& settings) const {
  if (!resetWarnings) return {};
  std::vector<std::string> failures;
  if (!settings.Profile().DeleteSection(kWarningBoxesSection))
    failures.push_back("cannot reset the explorer's warning answers");
  // Both profiles are tried even when the first one fails, and each failure adds its own message.
  if (!CProgramProfile(kInPlaceProfile).DeleteSection(kWarningBoxesSection))
    failures.push_back("cannot reset the in-place program's warning answers");
  return failures;
}
