/*
 * Removes one installed version by walking its install manifest through eight numbered steps, each
 * announced to the receiving page, and then deletes hive files left without any value.
 * RunUninstall builds an Uninstall for one record, and RemoveFoundProducts calls it for each found
 * record. Uninstall loads the manifest first, because its install folder confines the remover and
 * names the processes to close. A removal that fails is reported through Report, which marks the
 * run failed, and what stayed of the manifest's lists is copied into remaining_. At step 8
 * remaining_ is saved as the new manifest, so a later run can finish the job.
 */
#include "UninstallOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ConfinedRemoval.h"
#include "ExtensionRegistration.h"
#include "InstallManifest.h"
#include "MimeAppsList.h"
#include "ProgramLauncher.h"
#include "Registry.h"
#include "RegistrationManifest.h"
#include "SuiteKeys.h"
#include "SuiteTraces.h"
#include "TaskScheduler.h"
#include "XdgFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFileTypeEntry[] = "BrontalExplorerFileType.desktop";
constexpr char kUninstallEntriesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const kUninstallEntryPrefixes[] = {"Brontal Explorer v2.5", "Brontal Explorer v2.0"};
// The setup's own records, which go with every removal.
const char* const kSetupValues[] = {"CurrentVersion", "InstallationFolder"};
constexpr const char* kSetupKey = suite_keys::kSetup;

// Holds the labels of steps 1 to 7; step 8 and any other number get the installation folder's
// label.
const char* StepText(int step) {
  switch (step) {
    case 1: return "Unregistering the context menu...";
    case 2: return "Removing the program files...";
    case 3: return "Removing the program folders...";
    case 4: return "Removing the file type and its associations...";
    case 5: return "Removing the uninstall entry...";
    case 6: return "Removing the registry keys...";
    case 7: return "Removing the shortcuts and the program group...";
    default: return "Removing the installation folder...";
  }
}

// Compares only the name's first prefix.size() characters through registry::SameName; a name
// shorter than the prefix never matches.
bool UninstallBeginsWithIgnoringCase(const std::string& name, const std::string& prefix) {
  return name.size() >= prefix.size() &&
         registry::SameName(std::string_view(name).substr(0, prefix.size()), prefix);
}

// Counts slashes, so "/a/b/c" gives 3. It is used only to order folders deepest first.
size_t Depth(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '/')); }

// Returns the names of the direct sub-keys in index order; a key that will not open gives an empty
// list.
std::vector<std::string> SubKeys(HKEY root, const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKey(root, path, &key) != ERROR_SUCCESS) return names;
  std::string name;
  for (uint32_t i = 0; RegEnumKey(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  RegCloseKey(key);
  return names;
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKey(root, path, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool ValueExists(HKEY root, const std::string& path, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKey(root, path, &key) != ERROR_SUCCESS) return false;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  const bool exists = RegQueryValue(key, name, &type, &data) == ERROR_SUCCESS;
  RegCloseKey(key);
  return exists;
}

// A key left with neither values nor sub-keys goes.
void DeleteKeyWhenEmpty(HKEY root, const std::string& path) {
  // Looks only one level down, so a key whose only sub-key is itself empty stays.
  HKEY key = nullptr;
  if (RegOpenKey(root, path, &key) != ERROR_SUCCESS) return;
  std::string name;
  const bool empty = RegEnumKey(key, 0, &name) != ERROR_SUCCESS && RegEnumValue(key, 0, &name) != ERROR_SUCCESS;
  RegCloseKey(key);
  if (empty) RegDeleteKey(root, path);
}

// Any hive name other than "machine" gives the user hive; RemoveProductKeys skips other names
// before calling this.
HKEY HiveRoot(const std::string& hive) { return hive == "machine" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// A cache a desktop tool made that lists nothing any more.
bool CacheListsNothing(const std::string& path) {
  // An unreadable cache returns false and so is kept. Blank lines and lines starting with "[" do
  // not count, so a file holding only section headers lists nothing.
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '[') return false;
  return true;
}

// Removes the empty folders, deepest first; one that holds something stays.
void RemoveFoldersWhenEmpty(std::vector<std::string> folders) {
  // stable_sort keeps the given order among folders of equal depth. rmdir fails on a folder that
  // still holds anything, and that failure is ignored, so such a folder simply stays.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  for (const std::string& folder : folders) rmdir(folder.c_str());
}

class Uninstall {
 public:
  // record_ is held by reference, so the record must outlive the object; RunUninstall keeps the
  // object for one Run only.
  Uninstall(CUninstallReceiver* page, const ProductRecord& record, const UninstallOptions& options,
            CRunningPrograms& closer)
      : page_(page), record_(record), options_(options), closer_(closer) {}

  int Run() {
    // Must come first, because the remover is confined to the folder the manifest names and
    // running programs are looked for there.
    const bool haveManifest = LoadManifest();
    remover_ = std::make_unique<CConfinedRemoval>(manifest_.installFolder);
    remaining_.installFolder = manifest_.installFolder;
    // Pump lets the page repaint while the closer waits for processes to end.
    const std::vector<RunningProgram> stillRunning =
        closer_.CloseRunningWindows(manifest_.installFolder, [this] { page_->Pump(); });
    if (!stillRunning.empty()) {
      std::vector<std::string> names;
      for (const RunningProgram& p : stillRunning) names.push_back(p.Name());
      // A running program's files stay unless the user says otherwise; the
      // manifest then lets a later uninstall finish.
      const bool removeAnyway = page_->RemoveWhileRunning(names);
      for (const RunningProgram& p : stillRunning) {
        const std::string text = p.Name() + " is still running (process " + std::to_string(p.pid) + ")";
        // Removed all the same at the user's word: told, but nothing stays for it.
        if (removeAnyway) page_->Detail(1, text + "; its files were removed all the same");
        else Report(1, text);
      }
      // Nothing has been removed yet, so stopping here leaves the installation whole and its
      // manifest untouched.
      if (!removeAnyway) return 1;
    }

    Step(1);
    // The context menu's registration is a setting too: it goes with them even
    // from a copy the setup never installed.
    if (haveManifest || options_.removeSettings) UnregisterServers();
    Step(2);
    DeleteProductFiles();
    Step(3);
    // Folders such as the menu folders still hold launchers that only go at steps 4 to 7, so here
    // they are deferred to step 8.
    DeleteInternalFolders(false);
    Step(4);
    RemoveAssociations();
    Step(5);
    RemoveUninstallEntries();
    Step(6);
    RemoveProductKeys();
    // Jobs that would start the removed wizard go with the settings they came from.
    if (options_.removeSettings) RemoveScheduledTasks();
    Step(7);
    RemoveShortcuts();
    Step(8);
    RemoveInstallationFolder();
    // A settings file left with nothing in it is nothing the user kept.
    RemoveHiveWhenEmpty(HKEY_CURRENT_USER);
    RemoveHiveWhenEmpty(HKEY_LOCAL_MACHINE);
    // failed_ is set by every Report, including one for an unreadable manifest made before step 1.
    return failed_ ? 1 : 0;
  }

 private:
  // Pumps after announcing, so the page shows the new label before the step's work blocks.
  void Step(int step) {
    page_->Step(step, StepText(step));
    page_->Pump();
  }
  // Every detail sent this way fails the run; the removed-anyway notices in Run go straight to
  // Detail and do not.
  void Report(int step, const std::string& text) {
    failed_ = true;
    page_->Detail(step, text);
  }
  // True for kRemoved and kGone; otherwise reported.
  bool Handle(int step, const std::string& path, Removal result, const std::string& why) {
    // A reason given by the remover takes the place of the generic text for the result.
    if (result == Removal::kRemoved || result == Removal::kGone) return true;
    Report(step, path + ": " + (why.empty() ? RemovalText(result) : why));
    return false;
  }

  bool LoadManifest() {
    struct stat st;
    // Having no manifest at all is not a failure: the run goes on with an empty manifest and
    // reports nothing.
    if (lstat(record_.ManifestPath().c_str(), &st) != 0) return false;
    // A manifest that exists but is not a regular file, or does not load, is reported.
    // manifestUnreadable_ then keeps both the product keys and the manifest file in place.
    if (!S_ISREG(st.st_mode) || !LoadInstallManifest(record_.productKey, &manifest_)) {
      manifest_ = {};
      Report(0, record_.ManifestPath() + ": not a readable installation manifest, nothing removed by it");
      manifestUnreadable_ = true;
      return false;
    }
    return true;
  }

  void UnregisterServers() {
    // Unregisters when the manifest lists context menu files or the registration manifest has
    // entries; the report's lines are passed on only when it says it failed.
    if (!manifest_.contextMenuFiles.empty() || !ReadRegistrationManifest().empty()) {
      const RegistrationReport report = UnregisterContextMenu();
      if (!report.ok)
        for (const std::string& line : report.lines) Report(1, "Context menu: " + line);
    }
    for (const std::string& path : manifest_.contextMenuFiles) {
      std::error_code ec;
      // symlink_status makes a dangling link count as still there.
      if (fs::exists(fs::symlink_status(path, ec))) {
        Report(1, path + ": the context menu's file remains");
        remaining_.contextMenuFiles.push_back(path);
      }
    }
  }

  void DeleteProductFiles() {
    for (const ManifestFile& file : manifest_.files) {
      std::string why;
      // Passes the recorded size and digest to the remover with the path; a file left behind keeps
      // its full manifest record in remaining_.
      if (!Handle(2, file.path, remover_->RemoveFile(file.path, file.size, file.sha256, &why), why))
        remaining_.files.push_back(file);
    }
  }

  // Deepest first; a folder that still holds something waits for the last step.
  void DeleteInternalFolders(bool last) {
    // At step 8 the folders deferred at step 3 are retried. The list is copied before
    // pendingFolders_ is cleared, so this pass can refill it.
    std::vector<std::string> folders = last ? pendingFolders_ : manifest_.folders;
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    pendingFolders_.clear();
    const std::string manifestFolder = fs::path(record_.ManifestPath()).parent_path().string();
    for (const std::string& folder : folders) {
      std::string why;
      const Removal result = remover_->RemoveEmptyFolder(folder, &why);
      if (result == Removal::kRemoved || result == Removal::kGone) continue;
      // Example: a manifest path of /a/b/m gives manifestFolder /a/b. Folder /a holds it, because
      // /a/b starts with "/a/", but /ab does not, which is what the added slash ensures.
      const bool holdsManifest = manifestFolder == folder || manifestFolder.rfind(folder + "/", 0) == 0;
      // A non-empty folder waits at step 3. At step 8 only one on the manifest's path waits, since
      // the manifest is unlinked later and may be what fills it. Any other result is reported
      // under the current step and kept.
      if (result == Removal::kNotEmpty && (!last || holdsManifest)) {
        pendingFolders_.push_back(folder);
        continue;
      }
      Handle(last ? 8 : 3, folder, result, why);
      remaining_.folders.push_back(folder);
    }
  }

  void RemoveMenuFiles(int step, bool fileType) {
    for (const std::string& path : manifest_.menuFiles)
      if ((fs::path(path).filename() == kFileTypeEntry) == fileType) RemoveMenuFile(step, path);
  }

  // A menu file goes only while it is what the installation wrote; one the user
  // changed since stays and is named. A file recorded without its stamp (an
  // older manifest) goes as before.
  void RemoveMenuFile(int step, const std::string& path) {
    const ManifestFile* stamp = manifest_.MenuFileStamp(path);
    std::string why;
    const Removal result = stamp != nullptr ? remover_->RemoveFile(path, stamp->size, stamp->sha256, &why)
                                            : remover_->RemoveFile(path, 0, "", &why);
    if (Handle(step, path, result, why)) return;
    remaining_.menuFiles.push_back(path);
    // The stamp is kept with the path, so a later run still checks the file against it.
    if (stamp != nullptr) remaining_.menuFileStamps.push_back(*stamp);
  }

  void RemoveAssociations() {
    for (const ManifestMimeDefault& m : manifest_.mimeDefaults) {
      bool wasOurs = false;
      // The previous default is handed back only when it was the user's own; otherwise an empty
      // name is passed. A non-zero result is an errno value and keeps the record.
      const int rc = RestoreDefaultApplication(UserMimeAppsListPath(), m.mimeType, m.ours,
                                               m.previousIsUsers ? m.previous : std::string(), &wasOurs);
      if (rc != 0) {
        Report(4, UserMimeAppsListPath() + ": " + m.mimeType + ": " + strerror(rc));
        remaining_.mimeDefaults.push_back(m);
      }
    }
    bool fileType = false;
    // Noted before the file type entry is removed on the next line, because only the manifest can
    // say afterwards whether the desktop database needs refreshing.
    for (const std::string& path : manifest_.menuFiles) fileType = fileType || fs::path(path).filename() == kFileTypeEntry;
    RemoveMenuFiles(4, true);
    const std::string applications = shell::DataHome() + "/applications";
    const std::string tool = shell::FindProgramInPath("update-desktop-database");
    std::error_code ec;
    // Runs only when the tool is on PATH, something it indexes has changed, and the applications
    // folder exists; the helper gets at most 20 seconds.
    if (!tool.empty() && (fileType || !manifest_.mimeDefaults.empty()) && fs::is_directory(applications, ec))
      shell::RunHelper(tool, {applications}, std::chrono::seconds(20));
    for (const std::string& cache : manifest_.caches) {
      if (!CacheListsNothing(cache)) continue;  // others' types are in it now
      std::string why;
      if (!Handle(4, cache, remover_->RemoveFile(cache, 0, "", &why), why))
        remaining_.caches.push_back(cache);
    }
  }

  void RemoveUninstallEntries() {
    std::vector<std::string> doomed;
    // Names are collected first and deleted afterwards; break keeps a name that matches both
    // prefixes from being listed twice.
    for (const std::string& name : SubKeys(HKEY_LOCAL_MACHINE, kUninstallEntriesKey))
      for (const char* prefix : kUninstallEntryPrefixes)
        if (UninstallBeginsWithIgnoringCase(name, prefix)) {
          doomed.push_back(name);
          break;
        }
    HKEY entries = nullptr;
    // The parent key is opened once for all deletions, and is never opened when nothing matched.
    if (!doomed.empty() && RegOpenKey(HKEY_LOCAL_MACHINE, kUninstallEntriesKey, &entries) == ERROR_SUCCESS) {
      for (const std::string& name : doomed)
        if (RegDeleteTree(entries, name) != ERROR_SUCCESS)
          Report(5, std::string(kUninstallEntriesKey) + "\\" + name + ": could not be deleted");
      RegCloseKey(entries);
    }
    for (const std::string& path : manifest_.menuFiles)
      if (fs::path(path).filename() == "BrontalSetupUninstall.desktop") {
        RemoveMenuFile(5, path);
        // Remembered so that RemoveShortcuts at step 7 does not try this launcher again.
        uninstallEntryHandled_ = path;
      }
  }

  void RemoveProductKeys() {
    // Without its record of what to remove, the version must stay recognisable.
    if (manifestUnreadable_) return;
    const std::string maker = record_.MakerKeyPath();
    const std::string product = record_.ProductKeyPath();
    // Collected first, deleted after: deleting while enumerating by index skips keys.
    std::vector<std::pair<HKEY, std::string>> doomed = {{record_.root, maker + "\\" + kSetupKey}};
    if (options_.removeSettings) {
      // Every key a program of the suite writes, whatever its name.
      for (const char* key : suite_keys::kEveryProgramKey)
        doomed.push_back({HKEY_CURRENT_USER, std::string(suite_keys::kMaker) + "\\" + key});
      // For each of the record's two roots, a sub-key of the maker whose name begins with a family
      // prefix adds that prefix's key under the maker to the list.
      for (HKEY root : {record_.root, record_.secondRoot})
        for (const std::string& name : SubKeys(root, maker))
          for (const std::string& prefix : KeyPrefixTable())
            if (UninstallBeginsWithIgnoringCase(name, prefix)) doomed.push_back({root, maker + "\\" + prefix});
    }
    for (const auto& [root, path] : doomed) {
      // Duplicates in the list are harmless: once deleted, a key fails this test and is skipped.
      if (!KeyExists(root, path)) continue;
      HKEY parent = nullptr;
      // The last backslash splits the path into parent and leaf, and RegDeleteTree deletes the
      // leaf under the opened parent; a parent that will not open is skipped without a report.
      if (RegOpenKey(root, path.substr(0, path.rfind('\\')), &parent) != ERROR_SUCCESS) continue;
      const long rc = RegDeleteTree(parent, path.substr(path.rfind('\\') + 1));
      RegCloseKey(parent);
      // A failed delete is reported only if the key is still there afterwards.
      if (rc != ERROR_SUCCESS && KeyExists(root, path)) Report(6, path + ": could not be deleted");
    }
    std::vector<ManifestValue> values = manifest_.values;
    // The setup's own values are added under the product key in the user hive.
    for (const char* name : kSetupValues) values.push_back({"user", product, name});
    for (const ManifestValue& v : values) {
      // Values of any other hive are skipped, and so is a value whose key will not open.
      if (v.hive != "user" && v.hive != "machine") continue;
      const HKEY root = HiveRoot(v.hive);
      HKEY key = nullptr;
      if (RegOpenKey(root, v.key, &key) != ERROR_SUCCESS) continue;
      RegDeleteValue(key, v.name);
      RegCloseKey(key);
      // Success is judged by reading the value back, not by RegDeleteValue's result.
      if (ValueExists(root, v.key, v.name)) {
        Report(6, v.key + "\\" + v.name + ": could not be deleted");
        remaining_.values.push_back(v);
      }
    }
    // Inner key first: the maker key can only be empty once the product key below it is gone.
    DeleteKeyWhenEmpty(record_.root, product);
    DeleteKeyWhenEmpty(record_.root, maker);
    DeleteKeyWhenEmpty(record_.secondRoot, maker);
    if (options_.removeSettings) DeleteKeyWhenEmpty(HKEY_CURRENT_USER, suite_keys::kMaker);
  }

  // The jobs of this configuration folder's tasks and their task files; the
  // user's other files in the folder and the tasks of other configuration
  // folders stay.
  void RemoveScheduledTasks() {
    const std::string tasks = shell::ConfigHome() + "/brontal/tasks";
    // Each line returned is a failure from the scheduler and fails the run.
    for (const std::string& line : scheduler::DeleteEveryScheduledTask(tasks)) Report(6, "Scheduled task: " + line);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(tasks, ec)) {
      if (!IsSuiteTaskFile(entry)) continue;
      // A task file that is already gone is not an error.
      if (unlink(entry.path().c_str()) != 0 && errno != ENOENT)
        Report(6, entry.path().string() + ": " + strerror(errno));
    }
    // Sorted deepest first inside, so tasks goes before its parent and systemd/user before
    // systemd; any folder still holding the user's files stays.
    RemoveFoldersWhenEmpty({tasks, shell::ConfigHome() + "/brontal", shell::ConfigHome() + "/systemd/user",
                            shell::ConfigHome() + "/systemd"});
  }

  void RemoveHiveWhenEmpty(HKEY root) {
    const std::string file = registry::HiveFile(root);
    struct stat st;
    // lstat comes first because opening a hive that is not there would create it; a hive still
    // holding any value stays.
    if (file.empty() || lstat(file.c_str(), &st) != 0 || !HoldsNoValue(root)) return;
    registry::ReleaseIdleHives();
    // The hive file and any -wal, -shm or -journal file beside it are removed; missing ones are
    // ignored.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      const std::string path = file + suffix;
      if (unlink(path.c_str()) != 0 && errno != ENOENT) Report(8, path + ": " + strerror(errno));
    }
    // A folder the user named for the hives is the user's: it stays, emptied.
    if (const char* chosen = std::getenv("BRONTAL_HIVE_DIR"); chosen == nullptr || *chosen == '\0')
      RemoveFoldersWhenEmpty({registry::HiveFolder(root)});
  }

  void RemoveShortcuts() {
    // The file type entry went at step 4 and the uninstall launcher at step 5, so only the rest
    // are removed here.
    for (const std::string& path : manifest_.menuFiles)
      if (fs::path(path).filename() != kFileTypeEntry && path != uninstallEntryHandled_) RemoveMenuFile(7, path);
  }

  void RemoveInstallationFolder() {
    // The last folder pass runs before the manifest decision, so folders that stay are already in
    // remaining_ when it is saved.
    DeleteInternalFolders(true);
    if (manifestUnreadable_) return;  // left for the user to look at
    const std::string manifestPath = record_.ManifestPath();
    // If anything stayed, the manifest is rewritten to list only that and kept for a later
    // uninstall, together with its folders.
    if (!remaining_.empty()) {
      const int rc = SaveInstallManifest(record_.productKey, remaining_);
      if (rc != 0) Report(8, manifestPath + ": " + strerror(rc));
      return;
    }
    // Only when nothing is left does the manifest itself go.
    if (unlink(manifestPath.c_str()) != 0 && errno != ENOENT) {
      Report(8, manifestPath + ": " + strerror(errno));
      return;
    }
    // The folders made for the manifest itself.
    const std::vector<std::string> left = pendingFolders_;
    pendingFolders_.clear();
    std::vector<std::string> folders = left;
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    for (const std::string& folder : folders) {
      std::string why;
      remover_->RemoveEmptyFolder(folder, &why);
    }
  }

  CUninstallReceiver* page_;
  const ProductRecord& record_;
  UninstallOptions options_;
  CRunningPrograms& closer_;
  // Created in Run once the install folder is known; every file and folder removal goes through
  // it.
  std::unique_ptr<CConfinedRemoval> remover_;
  InstallManifest manifest_;
  // Holds what should have gone but stayed; it is saved as the new manifest when not empty.
  InstallManifest remaining_;
  std::vector<std::string> pendingFolders_;
  std::string uninstallEntryHandled_;
  bool manifestUnreadable_ = false;
  bool failed_ = false;
};

}  // namespace

// Built on the first call and shared by every caller after that.
const std::vector<std::string>& KeyPrefixTable() {
  static const std::vector<std::string> kTable = {
      "SetupApplication",          "Brontal Explorer v2.5",           "Brontal Explorer v2.0",
      "Brontal Explorer Wizard v2.0", "Brontal Explorer Wizard v2.5", "Brontal Explorer InPlaceZIP App",
      "Brontal Explorer FindZips"};
  return kTable;
}

int RunUninstall(CUninstallReceiver* page, const ProductRecord& record, const UninstallOptions& options,
                 CRunningPrograms& closer) {
  // A null page gives 1 before anything is touched.
  if (!page) return 1;
  try {
    // An exception anywhere in the run is reported as a step 0 detail and gives 1; whatever was
    // removed before it stays removed.
    return Uninstall(page, record, options, closer).Run();
  } catch (const std::exception& e) {
    page->Detail(0, e.what());
    return 1;
  }
}

int RemoveFoundProducts(CRemovalReceiver& page, const std::vector<ProductRecord>& records,
                        const UninstallOptions& options, CRunningPrograms& closer) {
  // Starts at 1 so that having no found record gives 1. Each run overwrites it, so only the last
  // run's result comes back.
  int result = 1;
  for (const ProductRecord& record : records) {
    if (!record.found) continue;
    page.BeginProduct(record.productKey);
    result = RunUninstall(&page, record, options, closer);
    page.EndProduct(record.productKey, result);
    // A short pause between products, taken through the page.
    page.Wait(std::chrono::milliseconds(200));
  }
  return result;
}
