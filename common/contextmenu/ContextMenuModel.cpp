/*
 * Decides from the selected paths whether the menu offers unzip or zip commands and builds them
 * from two fixed three-row tables, where a row's position is its command number.
 * BuildContextMenuModel returns an empty model when nothing is selected, usage is off, or a single
 * path lies in an applications folder; otherwise it picks the mode, builds the one per-selection
 * label and keeps the rows the options enable. FixedCommand serves the same rows with their static
 * labels, so static menus and built menus agree on labels, help and programs.
 */
#include "ContextMenuModel.h"

#include <sys/stat.h>

#include <filesystem>

#include "CntxMenuStrings.h"
#include "XdgFolders.h"

namespace {

namespace fs = std::filesystem;

struct CommandTemplate {
  MenuMode mode;
  unsigned labelId;
  unsigned helpId;
  const char* program;
  int32_t listKind;
};

// Menu order; the position is the command number.
constexpr CommandTemplate kUnzipCommands[3] = {
    {MenuMode::kUnzip, kUnzipAskItem, kUnzipHelpAsk, kInPlaceProgram, 0},
    {MenuMode::kUnzip, kUnzipHereItem, kUnzipHelpHere, kInPlaceProgram, 1},
    {MenuMode::kUnzip, kUnzipNamedStaticLabel, kUnzipHelpNamed, kInPlaceProgram, 1},
};
constexpr CommandTemplate kZipCommands[3] = {
    {MenuMode::kZip, kZipAskItem, kZipHelpAsk, kInPlaceProgram, 0},
    {MenuMode::kZip, kZipExplorerItem, kZipHelpExplorer, kExplorerProgram, 0},
    {MenuMode::kZip, kZipNamedStaticLabel, kZipHelpNamed, kInPlaceProgram, 1},
};

// Trailing slashes are removed but a lone "/" is kept: "a/b//" gives "a/b".
std::string WithoutTrailingSlashes(std::string_view path) {
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The name part of the last component: without its extension, but a dot file
// keeps its whole name.
std::string NamePart(std::string_view path) {
  // std::filesystem's stem keeps a leading-dot name whole (".bashrc" stays ".bashrc") and drops
  // only the last extension ("a.tar.gz" gives "a.tar"); "/" has an empty file name.
  const fs::path component = fs::path(WithoutTrailingSlashes(path)).filename();
  return component.stem().string();
}

std::string Replace(std::string text, std::string_view placeholder, std::string_view value) {
  const size_t at = text.find(placeholder);
  // Only the first occurrence is replaced.
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Compares components from the start; the path is inside when every non-empty folder component
// matches, so equal paths count as inside.
bool IsAtOrBelow(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing "" of "a/b/"
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

std::string_view MenuModeWord(MenuMode mode) { return mode == MenuMode::kUnzip ? "unzip" : "zip"; }

bool ParseMenuModeWord(std::string_view word, MenuMode* mode) {
  if (word == "zip") *mode = MenuMode::kZip;
  else if (word == "unzip") *mode = MenuMode::kUnzip;
  else return false;
  return true;
}

ContextMenuCommand FixedCommand(MenuMode mode, int commandNumber) {
  // commandNumber must be 0, 1 or 2; it indexes the three-row table directly.
  const CommandTemplate& t =
      (mode == MenuMode::kUnzip ? kUnzipCommands : kZipCommands)[commandNumber];
  ContextMenuCommand command;
  command.mode = t.mode;
  command.commandNumber = commandNumber;
  // The label has accelerator marks stripped; the help text is loaded as stored.
  command.label = LoadMenuText(t.labelId);
  command.helpStringId = t.helpId;
  command.helpText = CntxMenuStrings().Load(t.helpId);
  command.programFile = t.program;
  command.listKind = t.listKind;
  return command;
}

std::string SubmenuCaption(MenuMode mode) {
  return CntxMenuStrings().Load(mode == MenuMode::kUnzip ? kUnzipSubmenuCaption
                                                         : kZipSubmenuCaption);
}

bool HasZipExtension(std::string_view path) {
  const std::string name = fs::path(std::string(path)).filename().string();
  const size_t dot = name.rfind('.');
  // At least four characters from the last dot are needed: "a.zi" fails, "a.ZIPX" is cut to ".ZIP"
  // and lowered to ".zip".
  if (dot == std::string::npos || name.size() - dot < 4) return false;
  std::string extension = name.substr(dot, 4);
  // Lowers ASCII letters only.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == ".zip";
}

std::string OneItemArchiveName(std::string_view path) {
  const std::string name = NamePart(path);
  // An empty name part, as "/" gives, falls back to "NewZIP".
  return (name.empty() || name == "/" ? std::string("NewZIP") : name) + ".zip";
}

std::string ManyItemsArchiveName(std::string_view firstPath) {
  // Uses the first path's parent folder: "/home/u/docs/a.txt" proposes "docs.zip"; stem also drops
  // a dotted part of the folder name, so "v1.2" gives "v1".
  const fs::path folder = fs::path(WithoutTrailingSlashes(firstPath)).parent_path();
  const std::string name = folder.filename().stem().string();
  return (name.empty() ? std::string("NewZIP") : name) + ".zip";
}

bool IsInApplicationsFolder(std::string_view path) {
  // Normalised lexically, which folds "." and ".." without resolving symbolic links.
  const fs::path given = fs::path(std::string(path)).lexically_normal();
  // The data home is checked first, then each data dir, each with "applications" appended.
  std::vector<std::string> roots{shell::DataHome()};
  for (const std::string& folder : shell::DataDirs()) roots.push_back(folder);
  for (const std::string& root : roots) {
    if (IsAtOrBelow(given, (fs::path(root) / "applications").lexically_normal())) return true;
  }
  return false;
}

ContextMenuModel BuildContextMenuModel(const std::vector<std::string>& paths,
                                       const ContextMenuOptions& options) {
  ContextMenuModel model;
  if (paths.empty() || !options.usage) return model;
  if (paths.size() == 1 && IsInApplicationsFolder(paths[0])) return model;

  // Unzip only for one regular file the in-place program takes for an archive.
  model.mode = paths.size() == 1 && HasZipExtension(paths[0]) && IsRegularFile(paths[0])
                   ? MenuMode::kUnzip
                   : MenuMode::kZip;
  model.cascade = options.cascade;
  model.submenuCaption = SubmenuCaption(model.mode);
  model.showIcons = options.showIcons;

  std::string namedLabel;
  if (model.mode == MenuMode::kUnzip) {
    // Unzip names the target folder after the archive's name part, filling the "%S" placeholder.
    namedLabel = Replace(LoadMenuText(kUnzipNamedItem), "%S", NamePart(paths[0]));
  } else if (paths.size() == 1) {
    // The stored start ends in a quote; the proposed archive name and a closing quote complete it,
    // as "Add files to ZIP file 'docs.zip'".
    namedLabel = CntxMenuStrings().Load(kZipOneItemLabelStart) + OneItemArchiveName(paths[0]) + "'";
  } else {
    namedLabel =
        CntxMenuStrings().Load(kZipManyItemsLabelStart) + ManyItemsArchiveName(paths[0]) + "'";
  }

  const auto& enables =
      model.mode == MenuMode::kUnzip ? options.extractionItems : options.addItems;
  // A disabled row is skipped, but kept commands still carry their table position as command
  // number, so the numbers can have gaps.
  for (int n = 0; n < 3; ++n) {
    if (!enables[n]) continue;
    ContextMenuCommand command = FixedCommand(model.mode, n);
    // Only row 2, the named command, takes the per-selection label instead of its static one.
    if (n == 2) command.label = namedLabel;
    model.commands.push_back(std::move(command));
  }
  return model;
}
