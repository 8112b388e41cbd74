/*
 * Copies option values between the stored program settings and the plain structs that the extract,
 * add and view operations take. Extract settings are read and stored field by field. Add options
 * are read in two shapes: as values for running an add, and as the rows chosen in the add dialog.
 * The dialog rows are stored back together with the value each row maps to.
 */
#include "SettingsBridge.h"

#include "OperationOptions.h"

ExtractSettings ReadExtractSettings(const CProgramSettings& settings) {
  ExtractSettings extract;
  extract.overwriteMode = settings.GetExtractOverwriteMode();
  extract.filesMode = settings.GetExtractFilesMode();
  extract.recurse = settings.GetExtractRecurse();
  extract.recreateFolders = settings.GetExtractRecreateFolders();
  extract.openFolder = settings.GetExtractOpenFolder();
  extract.filter = settings.GetExtractFilesFilter();
  return extract;
}

void StoreExtractSettings(CProgramSettings& settings, const ExtractSettings& extract) {
  settings.SetExtractOverwriteMode(extract.overwriteMode);
  settings.SetExtractFilesMode(extract.filesMode);
  settings.SetExtractRecurse(extract.recurse);
  settings.SetExtractRecreateFolders(extract.recreateFolders);
  settings.SetExtractOpenFolder(extract.openFolder);
  settings.SetExtractFilesFilter(extract.filter);
}

AddOptions ReadAddOptions(const CProgramSettings& settings) {
  AddOptions options;
  // Passing null asks only for the returned value. The row form of the same call appears in
  // ReadAddDialogOptions.
  options.pathMode = settings.GetAddFilesMode(nullptr);
  options.addAction = settings.GetAddFilesAction(nullptr);
  options.level = settings.GetCompressionLevel(nullptr);
  // Stored integer flags become bools by comparing against zero, so any nonzero stored value
  // counts as on.
  options.recurse = settings.GetZipRecursive() != 0;
  options.multiVolume = settings.GetUseMultiVolume() != 0;
  options.boost = settings.GetBoostCompression() != 0;
  options.dosNames = settings.GetForceDosNames() != 0;
  options.volumeSize = settings.GetMVolUserCustomSize();
  return options;
}

AddDialogOptions ReadAddDialogOptions(const CProgramSettings& settings) {
  // useEncryption is never read here, so it always keeps its default of false.
  AddDialogOptions options;
  options.recurse = settings.GetZipRecursive() != 0;
  // This call is used only for what it writes into the row field; its return value is dropped.
  settings.GetAddFilesMode(&options.pathModeRow);
  options.dosNames = settings.GetForceDosNames() != 0;
  settings.GetAddFilesAction(&options.actionRow);
  settings.GetCompressionLevel(&options.levelRow);
  return options;
}

void StoreAddDialogOptions(CProgramSettings& settings, const AddDialogOptions& options) {
  settings.SetZipRecursive(options.recurse ? 1 : 0);
  // Each setter gets both the row and the value derived from that row, so a stored row and its
  // value always come from the same choice.
  settings.SetAddFilesMode(options.pathModeRow, PathModeValue(options.pathModeRow));
  settings.SetAddFilesAction(options.actionRow, AddActionValue(options.actionRow));
  settings.SetCompressionLevel(options.levelRow, CompressionLevelValue(options.levelRow));
  settings.SetForceDosNames(options.dosNames ? 1 : 0);
}

ViewSettings ReadViewSettings(const CProgramSettings& settings) {
  ViewSettings view;
  view.openViewFileMode = settings.GetOpenViewFileMode();
  view.viewerProgram = settings.GetLastViewProgram();
  return view;
}
