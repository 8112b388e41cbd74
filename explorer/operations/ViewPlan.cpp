/*
 * Extracts one archive entry into a private folder, makes the extracted files owner-only, and
 * opens the chosen file in a configured viewer or through the desktop shell. Before opening, the
 * file is classified by its extension, its leading bytes and its execute bits. Anything that is
 * not a plain document opens only after a yes/no question, and then as a renamed ".txt" copy.
 * RunView drives the sequence: extraction bracketed by BeginOperation/EndOperation, RestrictFiles,
 * ViewedFilePath, the optional prompt, then OpenViewedFile, with one status message for each
 * outcome.
 */
#include "ViewPlan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "FileFacts.h"
#include "OperationTexts.h"
#include "PathTexts.h"
#include "StringTable.h"

namespace {

// Only ASCII letters are lowered, so ".SH" matches ".sh" while other bytes stay as they are.
std::string LowerExtension(const std::string& path) {
  std::string ext = path_text::GetFileExtension(path);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Every regular file of the folder readable by its owner alone.
void RestrictFiles(const std::string& folder) {
  // A folder that cannot be opened is left unchanged without any report.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string path = folder + "/" + entry->d_name;
    struct stat st {};
    // lstat does not follow links, so symbolic links are left alone, and "." and ".." fail
    // S_ISREG.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(path.c_str(), 0600);
  }
  ::closedir(dir);
}

// A text copy under a name no desktop will run: "<name>.txt" beside it.
std::string TextCopyOf(const std::string& file) {
  const std::string copy = file + ".txt";
  // The file is renamed, not copied, so the original name is gone afterwards. A failed rename
  // yields an empty string, which the caller treats as failure.
  if (::rename(file.c_str(), copy.c_str()) != 0) return {};
  return copy;
}

}  // namespace

ViewedFileKind ClassifyViewedFile(const std::string& path) {
  // The checks run from cheapest and most certain to the mode bits. The first match wins, so a
  // ".desktop" name is a launcher whatever its content.
  const std::string ext = LowerExtension(path);
  if (ext == ".desktop") return ViewedFileKind::DesktopEntry;
  char head[32] = {};
  size_t got = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    // At most 31 bytes are read, leaving a terminating zero. An unreadable file gives 0 bytes, so
    // only the name and mode checks can apply to it.
    got = std::fread(head, 1, sizeof head - 1, f);
    std::fclose(f);
  }
  const std::string_view start(head, got);
  // The literal is split so the hex escape ends before 'E'; "\x7fE" would be parsed as one longer
  // hex escape.
  if (start.substr(0, 4) == "\x7f" "ELF") return ViewedFileKind::Executable;
  if (start.substr(0, 2) == "#!") return ViewedFileKind::Script;
  // The header counts only at offset 0 and only within the bytes read.
  if (start.find("[Desktop Entry]") == 0) return ViewedFileKind::DesktopEntry;
  static const char* const kScripts[] = {".sh", ".bash", ".csh", ".ksh", ".zsh", ".py",
                                         ".pl", ".rb", ".run", ".bin", ".appimage", ".exe",
                                         ".bat", ".cmd", ".com", ".jar", ".js", ".vbs"};
  for (const char* s : kScripts)
    if (ext == s) return ViewedFileKind::Script;
  struct stat st {};
  // Any one of the owner, group or other execute bits makes the file count as executable; stat
  // follows links here.
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0111) != 0) return ViewedFileKind::Executable;
  return ViewedFileKind::Document;
}

std::string ViewedFilePath(const std::string& folder, const EntrySpecification& spec) {
  for (const auto& item : spec.selection) {
    const std::string name = path_text::GetFileNamePart(item.path, true);
    // Empty names and "*.*" wildcard items are skipped. Only the first remaining item is used, and
    // later ones are ignored.
    if (name.empty() || name == "*.*") continue;
    return path_text::CombinePath(folder, name);
  }
  return {};
}

ViewOpenResult OpenViewedFile(OperationHost& host, const std::string& file,
                              const ViewSettings& settings, std::string* opened) {
  std::string target = file;
  if (ClassifyViewedFile(file) != ViewedFileKind::Document) {
    const std::string question =
        FormatString(TXT_VIEW_RISKY, path_text::GetFileNamePart(file, true));
    // If the formatted text comes back empty, a built-in English question is asked instead.
    if (!host.AskYesNo(question.empty() ? "Open this program or script as text?" : question))
      return ViewOpenResult::Declined;
    target = TextCopyOf(file);
    if (target.empty()) return ViewOpenResult::Failed;
  }
  bool started;
  // The configured viewer is used only in mode 256, with a non-empty program path that exists.
  // Every other case, including the default 257, goes to the shell.
  if (settings.openViewFileMode == 256 && !settings.viewerProgram.empty() &&
      file_facts::FileExists(settings.viewerProgram))
    started = host.StartViewer(settings.viewerProgram, target);
  else
    started = host.OpenInShell(target);
  // opened is written only when starting the viewer succeeded.
  if (started && opened != nullptr) *opened = target;
  return started ? ViewOpenResult::Opened : ViewOpenResult::Failed;
}

int RunView(OperationHost& host, ArchiveOperationDispatcher* dispatcher, int type,
            const std::string& archivePath, const EntrySpecification& spec,
            const std::string& privateFolder, const std::string& password,
            ViewSettings settings,
            const std::function<bool(const std::string&, ViewSettings&)>& prompt,
            std::string* openedFile) {
  int result = -1;
  // Without a dispatcher, a selection or a folder, result stays -1 and the failure branch reports
  // it.
  if (dispatcher != nullptr && !spec.empty() && !privateFolder.empty()) {
    ExtractRequest args;
    args.type = type;
    args.archivePath = archivePath;
    args.itemList = spec.fileSpec;
    args.destination = privateFolder;
    args.password = password;
    // With no recursion and no folder names the entry lands directly in privateFolder, which is
    // where ViewedFilePath looks for it by its bare name.
    args.recurse = false;
    args.useFolderNames = false;
    args.overwriteMode = ARCHIVE_OVERWRITE_ASK;
    // The dispatcher keeps a pointer to spec.selection, so spec must outlive the Extract call.
    dispatcher->SetSelection(&spec.selection);
    host.BeginOperation();
    result = dispatcher->Extract(args);
    host.EndOperation();
  }
  if (result != 0) {
    host.ShowStatus(host.StopRequested() ? TXT_OPERATION_CANCELED : TXT_VIEW_FAILED);
    return result;
  }
  // Permissions are tightened before any viewer or prompt sees the file.
  RestrictFiles(privateFolder);
  const std::string file = ViewedFilePath(privateFolder, spec);
  ViewOpenResult opened = ViewOpenResult::Failed;
  if (!file.empty() && file_facts::FileExists(file))
    opened = prompt && !prompt(file, settings) ? ViewOpenResult::Declined
                                               : OpenViewedFile(host, file, settings, openedFile);
  host.ShowStatus(opened == ViewOpenResult::Opened     ? TXT_VIEW_OK
                  : opened == ViewOpenResult::Declined ? TXT_USER_CANCELED
                                                       : TXT_VIEW_OPEN_FAILED);
  // The extraction result is returned even when opening failed or was declined, so the caller gets
  // 0 in those cases.
  return result;
}
