/*
 * Writes the context menu's files for Dolphin, Nemo and Nautilus and its Thunar actions, and
 * records each written file with its SHA-256 in a manifest. A later run, or UnregisterContextMenu,
 * deletes only files whose bytes still match. RegisterContextMenu reads the old manifest and
 * writes the new files. It then deletes old files it no longer writes, edits the Thunar file and
 * removes now-empty folders it made. Last, it writes the new manifest. Files the user changed are
 * kept and reported. The libraries must load first, since hashing goes through them.
 */
#include "ExtensionRegistration.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "FileWriting.h"
#include "RegistrationManifest.h"
#include "RegistrationLibraries.h"
#include "ThunarActionsFile.h"

namespace {

// lstat, so a dangling symlink still counts as present.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

enum class Removal { kRemoved, kGone, kChanged, kFailed };

// Deletes a file of ours only when it is still what we wrote.
Removal RemoveIfUnchanged(const WrittenFile& file, std::string* error) {
  const auto text = ReadWholeFile(file.path);
  // A path that cannot be read but still exists is kept as changed rather than deleted.
  if (!text) return Exists(file.path) ? Removal::kChanged : Removal::kGone;
  if (Sha256Hex(*text) != file.sha256) return Removal::kChanged;
  // ENOENT means the file went between the hash and the unlink, which still counts as removed.
  if (unlink(file.path.c_str()) == 0 || errno == ENOENT) return Removal::kRemoved;
  *error = std::strerror(errno);
  return Removal::kFailed;
}

// Whether registration may write `path`: nothing is there, or what is there is
// byte for byte what the last registration wrote. Anything else is the user's.
bool OursToReplace(const std::string& path, const RegistrationManifest& old) {
  if (!Exists(path)) return true;
  const auto text = ReadWholeFile(path);
  if (!text) return false;
  return std::any_of(old.files.begin(), old.files.end(), [&](const WrittenFile& file) {
    return file.path == path && file.sha256 == Sha256Hex(*text);
  });
}

struct FormatFiles {
  const char* name;
  std::vector<GeneratedFile> files;
  std::string refusal;  // why the format is not written
};

// The folders on the way to `file` that do not exist yet, outermost first:
// writing the file makes them, so they are ours to remove again.
void NoteMissingFolders(const std::string& file, std::vector<std::string>* folders) {
  // Walks upward until a folder exists, then appends the missing ones outermost first and without
  // duplicates. For example, with only /h/.local existing, a file in /h/.local/share/nemo/actions
  // adds share, then nemo, then actions.
  std::vector<std::string> missing;
  for (std::filesystem::path folder = std::filesystem::path(file).parent_path();
       !folder.empty() && folder != folder.root_path() && !Exists(folder.string());
       folder = folder.parent_path())
    missing.push_back(folder.string());
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (std::find(folders->begin(), folders->end(), *it) == folders->end()) folders->push_back(*it);
}

// Deepest first, and only those left empty; the rest are the user's now.
void RemoveEmptyFolders(std::vector<std::string> folders) {
  // Sorting by slash count, most first, removes children before their parents. rmdir fails on a
  // folder that is not empty, and that failure is what keeps folders holding other files.
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  for (const std::string& folder : folders) rmdir(folder.c_str());
}

std::string ActionCount(size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

RegistrationContext ContextForLauncher(const std::string& launcherPath,
                                       const ContextMenuOptions& options) {
  RegistrationContext context{launcherPath, {}};
  const std::string icon =
      (std::filesystem::path(launcherPath).parent_path() / kCntxMenuIconFile).string();
  // The icon is used only when the option asks for it and the file really sits beside the
  // launcher; otherwise iconFile stays empty and no icon key is written.
  if (options.showIcons && Exists(icon)) context.iconFile = icon;
  return context;
}

bool NautilusPythonInstalled() {
  // The first pattern matches one folder level below /usr/lib, the second /usr/lib itself and its
  // siblings such as /usr/lib64; one match is enough.
  for (const char* pattern : {"/usr/lib/*/nautilus/extensions-*/libnautilus-python.so",
                              "/usr/lib*/nautilus/extensions-*/libnautilus-python.so"}) {
    glob_t found{};
    const bool any = glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    if (any) return true;
  }
  return false;
}

RegistrationReport RegisterContextMenu(const ContextMenuOptions& options,
                                       const RegistrationContext& context) {
  RegistrationReport report;
  if (std::string why; !LoadRegistrationLibraries(&why)) return {false, {why}};
  const RegistrationManifest old = ReadRegistrationManifest();
  RegistrationManifest manifest;
  manifest.launcher = context.launcherPath;
  // Folders made by earlier registrations stay listed so they can be removed once they are empty.
  manifest.folders = old.folders;
  // The Nautilus extension depends only on the context, so the options decide only whether it is
  // written at all.
  const bool anyCommand = !StaticCommands(options).empty();

  std::vector<FormatFiles> formats = {
      {"Dolphin", DolphinServiceMenus(options, context), {}},
      {"Nemo", NemoActions(options, context), {}},
      {"Nautilus", {}, {}},
  };
  if (anyCommand) formats[2].files.push_back(NautilusExtension(context));

  // Nemo reads '%' as the start of a field code even inside quotes.
  if (context.launcherPath.find('%') != std::string::npos && !formats[1].files.empty())
    formats[1] = {"Nemo", {}, "not written, the launcher's path holds a '%'"};

  for (const FormatFiles& format : formats) {
    if (!format.refusal.empty()) {
      report.ok = false;
      report.lines.push_back(std::string(format.name) + ": " + format.refusal);
      continue;
    }
    std::string failures;
    size_t written = 0;
    for (const GeneratedFile& file : format.files) {
      // A file the user replaced is left alone. Its old manifest entry is carried over so the
      // cleanup below skips it.
      if (!OursToReplace(file.path, old)) {
        report.ok = false;
        report.lines.push_back(std::string(format.name) + ": kept (not what registration wrote): " + file.path);
        for (const WrittenFile& earlier : old.files)
          if (earlier.path == file.path) manifest.files.push_back(earlier);
        continue;
      }
      // Folders are noted before writing: WriteFileAtomically creates them, and afterwards they
      // would already exist.
      NoteMissingFolders(file.path, &manifest.folders);
      if (const int error = WriteFileAtomically(file.path, file.text, file.mode); error != 0) {
        failures += " " + file.path + " (" + std::strerror(error) + ")";
        continue;
      }
      manifest.files.push_back({file.path, Sha256Hex(file.text)});
      ++written;
    }
    if (!failures.empty()) {
      report.ok = false;
      report.lines.push_back(std::string(format.name) + ": cannot write" + failures);
    } else if (written == 0 && !format.files.empty()) {
      continue;
    } else if (format.files.empty()) {
      report.lines.push_back(std::string(format.name) + ": no commands to show, the options switch them all off");
    } else {
      report.lines.push_back(std::string(format.name) + ": wrote " +
                             ActionCount(written, "file") + " in " +
                             std::filesystem::path(format.files[0].path).parent_path().string());
    }
  }
  // The extension is inert without the Python bindings, so this is reported even after a
  // successful write. It does not make the report fail.
  if (anyCommand && !NautilusPythonInstalled()) {
    report.lines.push_back(
        "Nautilus: python3-nautilus is not installed, so Nautilus does not load the extension");
  }

  // Files of the last registration that this one no longer writes.
  for (const WrittenFile& file : old.files) {
    // Files written or kept this time are skipped; anything else from the last run is deleted if
    // unchanged.
    const bool rewritten = std::any_of(manifest.files.begin(), manifest.files.end(),
                                       [&](const WrittenFile& f) { return f.path == file.path; });
    if (rewritten) continue;
    std::string error;
    // A changed file is dropped from the manifest and becomes the user's. A file that could not be
    // deleted stays listed, so a later run tries again.
    switch (RemoveIfUnchanged(file, &error)) {
      case Removal::kChanged:
        report.lines.push_back("kept (changed since it was written): " + file.path);
        break;
      case Removal::kFailed:
        report.lines.push_back("cannot delete " + file.path + ": " + error);
        manifest.files.push_back(file);
        break;
      default: break;
    }
  }

  const std::string uca = ThunarActionsFile();
  const std::vector<ThunarAction> actions = ThunarActions(options, context);
  std::string error;
  ThunarEditResult thunar = ThunarEditResult::kDone;
  // Old Thunar actions count as ours only when they were written into this same uca.xml path;
  // otherwise the old file is not touched.
  const bool hadOurs = !old.thunarIds.empty() && old.thunarFile == uca;
  if (!actions.empty()) {
    NoteMissingFolders(uca, &manifest.folders);
    bool created = false;
    thunar = WriteThunarActions(uca, actions, &created, &error);
    if (thunar == ThunarEditResult::kDone) {
      manifest.thunarFile = uca;
      // The created flag carries over from an earlier run that created the file, not only from
      // this write.
      manifest.thunarFileCreated = created || (hadOurs && old.thunarFileCreated);
      for (const ThunarAction& action : actions) manifest.thunarIds.push_back(action.uniqueId);
      report.lines.push_back("Thunar: " + ActionCount(actions.size(), "action") + " in " + uca);
    }
  } else {
    // With no commands, our earlier actions are taken out of the file; with none recorded, nothing
    // is touched.
    if (hadOurs) thunar = RemoveThunarActions(uca, old.thunarIds, old.thunarFileCreated, &error);
    if (thunar == ThunarEditResult::kDone) report.lines.push_back("Thunar: no commands to show");
  }
  if (thunar != ThunarEditResult::kDone) {
    report.ok = false;
    report.lines.push_back("Thunar: " + error);
    // On failure the old Thunar record is kept, so the actions already in the file stay tracked.
    if (hadOurs) {
      manifest.thunarFile = old.thunarFile;
      manifest.thunarIds = old.thunarIds;
      manifest.thunarFileCreated = old.thunarFileCreated;
    }
  }

  // A folder made for a file no longer written goes when nothing else is in it.
  RemoveEmptyFolders(manifest.folders);
  std::erase_if(manifest.folders, [](const std::string& folder) { return !Exists(folder); });
  if (manifest.empty()) manifest.folders.clear();
  if (!WriteRegistrationManifest(manifest)) {
    report.ok = false;
    report.lines.push_back("cannot record the registration in the settings hive");
  }
  return report;
}

RegistrationReport UnregisterContextMenu() {
  RegistrationReport report;
  if (std::string why; !LoadRegistrationLibraries(&why)) return {false, {why}};
  const RegistrationManifest manifest = ReadRegistrationManifest();
  RegistrationManifest remaining;
  remaining.launcher = manifest.launcher;
  size_t removed = 0;
  // Each file is deleted only if its bytes still match the recorded hash; changed or undeletable
  // files stay in the manifest and are named.
  for (const WrittenFile& file : manifest.files) {
    std::string error;
    switch (RemoveIfUnchanged(file, &error)) {
      case Removal::kRemoved: ++removed; break;
      case Removal::kGone: break;
      case Removal::kChanged:
        remaining.files.push_back(file);
        report.lines.push_back("remains (changed since it was written): " + file.path);
        break;
      case Removal::kFailed:
        remaining.files.push_back(file);
        report.lines.push_back("remains (" + error + "): " + file.path);
        break;
    }
  }
  report.lines.push_back("removed " + ActionCount(removed, "file"));

  if (!manifest.thunarIds.empty()) {
    std::string error;
    if (RemoveThunarActions(manifest.thunarFile, manifest.thunarIds, manifest.thunarFileCreated,
                            &error) == ThunarEditResult::kDone) {
      report.lines.push_back("Thunar: removed our actions from " + manifest.thunarFile);
    } else {
      remaining.thunarFile = manifest.thunarFile;
      remaining.thunarIds = manifest.thunarIds;
      remaining.thunarFileCreated = manifest.thunarFileCreated;
      report.lines.push_back("remains: our actions in " + manifest.thunarFile + " (" + error + ")");
    }
  }
  // Folders we made go when empty; what the user put in them keeps them.
  RemoveEmptyFolders(manifest.folders);
  // Folders stay recorded only while something else remains, so an empty manifest is written when
  // everything went.
  if (!remaining.empty())
    for (const std::string& folder : manifest.folders)
      if (Exists(folder)) remaining.folders.push_back(folder);
  if (!WriteRegistrationManifest(remaining)) {
    report.lines.push_back("cannot update the record of the registration in the settings hive");
    report.ok = false;
  }
  if (!remaining.empty()) report.ok = false;
  return report;
}
