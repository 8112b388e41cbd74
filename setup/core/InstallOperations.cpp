/*
 * Runs the per-user installation as five numbered steps, each writing files, settings or desktop
 * entries and appending what it wrote to manifest_, which Save writes after every step, a failed
 * one included. The steps depend on their order: step 1 extracts the payload and installs icons,
 * which step 4's launchers consult through installedIcons_, and step 2 writes the file-type entry
 * whose MimeType line step 3 reads back to set defaults. Steps that need the explorer program
 * quietly do nothing when it is not executable, while the context-menu step fails instead. Folders
 * are recorded only when this installer created them, found with MissingFolders before creation.
 * The constructor carries over what an earlier run's manifest says it created.
 */
#include "InstallOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>

#include "ArchiveRecords.h"
#include "DesktopEntry.h"
#include "ExtensionRegistration.h"
#include "FileText.h"
#include "InstallFolder.h"
#include "MimeAppsList.h"
#include "MimeAssociations.h"
#include "PayloadArchive.h"
#include "ReinstallLauncher.h"
#include "ProgramLauncher.h"
#include "Registry.h"
#include "RegistrationManifest.h"
#include "SafeExtract.h"
#include "XdgFolders.h"

namespace fs = std::filesystem;
using namespace install_names;

namespace {

// Launcher file names: the file-type handler, whose id AssociateExtensions makes the default, and
// the uninstall launcher.
constexpr char kFileTypeEntry[] = "BrontalExplorerFileType.desktop";
constexpr char kUninstallEntry[] = "BrontalSetupUninstall.desktop";
// Prefix of the program group's launcher ids and stem of its .directory and .menu files, so all of
// them share one name.
constexpr char kGroupId[] = "brontal-explorer-v2.5";

// The icon each launched program shows, named as in the icon theme.
struct ProgramIcon {
  const char* program;
  const char* icon;
};
// A program gets an Icon= line only when <icon>.svg sits in the install folder and InstallIcons
// copied it into the theme.
constexpr ProgramIcon kProgramIcons[] = {{kExplorer, "brontal-explorer"},
                                         {kSearchZips, "brontal-searchzips"},
                                         {kWizard, "brontal-wizard"}};

// Key-file string escapes for a value that is not an Exec line.
std::string KeyFileValue(const std::string& text) {
  std::string out;
  // Only backslashes are doubled, so "A\B" becomes "A\\B"; every other character, line breaks
  // included, passes unchanged.
  for (const char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// stat follows a symlink, so a link to an executable regular file counts; any one of the owner,
// group or other execute bits is enough.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// Opens or creates `key` under `root`, sets one string value and closes the handle; returns the
// first non-success code, so a failed create never tries the set.
long SetString(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
  HKEY handle = nullptr;
  long rc = RegCreateKey(root, key, &handle);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetString(handle, name, text);
  RegCloseKey(handle);
  return rc;
}

}  // namespace

CInstallOperations::CInstallOperations(InstallChoices choices) : choices_(std::move(choices)) {
  // A re-run must not forget the defaults the first run replaced.
  InstallManifest earlier;
  // Only the earlier run's defaults and the things it created are carried; its files and values
  // are recorded again as this run writes them.
  if (LoadInstallManifest(kProductKey, &earlier)) {
    earlierMimeDefaults_ = earlier.mimeDefaults;
    // Nor the folders, caches and menu files it made (the reinstall launcher
    // among them), which exist now.
    manifest_.folders = earlier.folders;
    manifest_.caches = earlier.caches;
    manifest_.menuFiles = earlier.menuFiles;
    manifest_.menuFileStamps = earlier.menuFileStamps;
  }
}

// Texts for the numbers RunInstallation reports; step 4 covers both the program group and the
// shortcuts, and 6, the completion report, gets an empty text like any unknown number.
const char* CInstallOperations::StepText(int step) {
  switch (step) {
    case 1: return "Extracting the program files";
    case 2: return "Writing the product values and the file type";
    case 3: return "Associating the archive types";
    case 4: return "Creating the shortcuts and the program group";
    case 5: return "Registering the context menu";
    default: return "";
  }
}

// Plain concatenation: choices_.folder ends in "/", so no separator is added.
std::string CInstallOperations::ExplorerPath() const { return choices_.folder + kExplorer; }

// The program always quoted, with the quoting rules of an Exec= line, so a
// folder with blanks stays one argument.
std::string CInstallOperations::UninstallCommand() const {
  return shell::QuoteExecArgument(choices_.folder + kSetupProgram, true) + " -uninstall";
}

// Keeps the latest reason and returns 1, so a step can `return Fail(...)` as its non-zero result;
// RunInstallation turns any non-zero into the step number.
int CInstallOperations::Fail(std::string reason) {
  failure_ = std::move(reason);
  return 1;
}

// Creates the manifest's folder first; folders made here enter manifest_ before it is written, so
// the saved copy lists them. rc is read as an errno value for the message.
int CInstallOperations::Save() {
  MakeFolders(fs::path(InstallManifestPath(kProductKey)).parent_path().string());
  const int rc = SaveInstallManifest(kProductKey, manifest_);
  return rc == 0 ? 0 : Fail("Cannot write the installation manifest: " + std::string(strerror(rc)));
}

// Steps run in the fixed order 1..5 and stop at the first failure, returning its number: a failing
// AssociateExtensions returns 3, with steps 1 and 2 already saved. progress sees each number
// before its step and 6 once all are done.
int CInstallOperations::RunInstallation(const InstallProgress& progress) {
  for (int step = 1; step <= 5; ++step) {
    if (progress) progress(step);
    int rc = 0;
    switch (step) {
      case 1: rc = InstallPayload(); break;
      case 2: rc = WriteProductKeys(); break;
      case 3: rc = AssociateExtensions(); break;
      case 4:
        rc = CreateProgramGroups();
        // Shortcuts are made only after the group's launchers succeeded; both share step 4 and its
        // one save.
        if (rc == 0) rc = CreateShortcuts();
        break;
      default: rc = RegisterServers(); break;
    }
    // A step that succeeded still fails the installation when its manifest cannot be saved.
    if (rc == 0) rc = Save();
    if (rc != 0) {
      Save();  // what the step wrote before failing is still recorded
      return step;
    }
  }
  // Installed again: the menu entry that offered to reinstall has done its work.
  if (RemoveReinstallLauncher()) {
    const std::string launcher = ReinstallLauncherPath();
    // The launcher leaves the manifest too, so the saved copy no longer lists a file already
    // removed.
    std::erase(manifest_.menuFiles, launcher);
    std::erase_if(manifest_.menuFileStamps, [&](const ManifestFile& stamp) { return stamp.path == launcher; });
    Save();
  }
  if (progress) progress(6);
  return 0;
}

// Walks from the normalized path toward the root and stops at the first component that exists;
// symlink_status makes a link, even a dangling one, count as existing. Each missing one goes to
// the front, so for "/h/u/x/y/" with only /h/u present the result is {"/h/u/x", "/h/u/x/y"}.
std::vector<std::string> MissingFolders(const std::string& path) {
  std::vector<std::string> missing;
  for (fs::path p = fs::path(path).lexically_normal(); !p.empty() && p != p.root_path();
       p = p.parent_path()) {
    // A trailing slash leaves an empty filename; its parent_path is the same folder without the
    // slash.
    if (p.filename().empty()) continue;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(p, ec))) break;
    missing.insert(missing.begin(), p.string());
  }
  return missing;
}

// Creates outermost first and records only folders create_directory reports as made by this call;
// errors are not reported, so callers check the result themselves, as InstallPayload does with
// is_directory.
void CInstallOperations::MakeFolders(const std::string& folder) {
  for (const std::string& missing : MissingFolders(folder)) {
    std::error_code ec;
    if (fs::create_directory(missing, ec)) RecordFolder(missing);
  }
}

// Keeps manifest_.folders free of duplicates, which would otherwise arise because the constructor
// preloads the earlier run's folders and many steps reach the same parents.
void CInstallOperations::RecordFolder(const std::string& folder) {
  for (const std::string& known : manifest_.folders)
    if (known == folder) return;
  manifest_.folders.push_back(folder);
}

int CInstallOperations::InstallPayload() {
  std::string error;
  // The folder must already be in NormalizeInstallFolder's form; if normalizing changes it the
  // step fails, with the helper's message when it gave one.
  if (NormalizeInstallFolder(choices_.folder, &error) != choices_.folder)
    return Fail(error.empty() ? "The folder " + choices_.folder + " is not in its checked form." : error);
  CPayloadArchive archive;
  archive.SetShownName(choices_.payloadName);
  if (archive.Open(choices_.payloadPath) != 0) return Fail(archive.LastErrorText());
  // Everything is read before anything is written: a damaged payload writes nothing.
  std::vector<char> buffer(65536);
  for (int i = 0; i < archive.GetCount(); ++i) {
    if (archive.IsFileDirectory(i)) continue;
    if (archive.OpenFile(i) != 0) return Fail(archive.LastErrorText());
    // Each entry is read to its end only so that CloseFile checks size and CRC-32; a short or
    // failed read ends the loop and CloseFile then returns something other than 1.
    while (archive.ReadFile(buffer.data(), buffer.size()) == buffer.size()) {
    }
    if (archive.CloseFile() != 1) return Fail(archive.LastErrorText());
  }
  // Set before any folder is made, so even a failure below leaves the saved manifest naming the
  // folder.
  manifest_.installFolder = choices_.folder;
  MakeFolders(choices_.folder);
  if (!fs::is_directory(choices_.folder))
    return Fail("Cannot create the folder " + choices_.folder + ".");
  const auto count = static_cast<uint32_t>(archive.GetCount());
  // No callback counts as going on, as does an answer of 0; any other answer stops the step. The
  // end notice's answer is ignored.
  const auto tell = [this, count](int code, const std::string& name, uint32_t index) {
    return payloadCallback_ == nullptr ||
           payloadCallback_(code, name.c_str(), nullptr, index, 0, count, 0, payloadOwner_) == 0;
  };
  if (!tell(PAYLOAD_EXTRACT_BEGIN, {}, 0)) return Fail("The installation was stopped.");
  for (int i = 0; i < archive.GetCount(); ++i) {
    CEntryHeader header;
    archive.GetFileInfo(header, i);
    // Where the shared extraction helper puts the entry, and the folders it makes for it.
    const std::string path = choices_.folder + SanitizeEntryPath(header.fileName);
    const std::vector<std::string> newFolders =
        MissingFolders(archive.IsFileDirectory(i) ? path : fs::path(path).parent_path().string());
    const int rc = archive.ExtractFile(i, choices_.folder, true, true);
    // Recorded before rc is checked, so folders made for an entry that then failed are still in
    // the manifest.
    for (const std::string& folder : newFolders)
      if (fs::is_directory(folder)) RecordFolder(folder);
    if (rc != 1) return Fail(archive.LastErrorText().empty() ? header.fileName + ": not extracted."
                                                              : archive.LastErrorText());
    if (archive.IsFileDirectory(i)) continue;
    if (archive.IsFileSymlink(i)) {  // a link has no content of its own to vouch for
      manifest_.files.push_back({path, 0, ""});
      continue;
    }
    ManifestFile file;
    if (!DescribeFile(path, &file)) return Fail("Cannot read back " + path + ".");
    manifest_.files.push_back(file);
    // Only regular files reach this notice; folder and link entries continued above.
    if (!tell(PAYLOAD_ENTRY_DONE, header.fileName, static_cast<uint32_t>(i)))
      return Fail("The installation was stopped.");
  }
  tell(PAYLOAD_EXTRACT_END, {}, count);
  archive.Close();
  // The setup program is written under a ".new" name, made 0755 and renamed onto kSetupProgram, so
  // an existing copy is replaced by one rename rather than rewritten in place; on any error the
  // temporary file is removed and nothing is recorded.
  if (!choices_.setupProgramPath.empty()) {
    const std::string target = choices_.folder + kSetupProgram;
    std::error_code ec;
    const std::string temp = target + ".new";
    fs::copy_file(choices_.setupProgramPath, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(temp, fs::perms(0755), ec);
    if (!ec) fs::rename(temp, target, ec);
    if (ec) {
      fs::remove(temp, ec);
      return Fail("Cannot copy the setup program into " + choices_.folder + ".");
    }
    ManifestFile file;
    if (!DescribeFile(target, &file)) return Fail("Cannot read back " + target + ".");
    manifest_.files.push_back(file);
  }
  // Icons belong to step 1, so installedIcons_ is filled before step 4's launchers ask IconFor.
  return InstallIcons();
}

// An icon absent from the folder is skipped, not an error; the theme folder is made only once an
// icon is found. Copy, then rename, as for the setup program.
int CInstallOperations::InstallIcons() {
  const std::string themeFolder = shell::DataHome() + "/icons/hicolor/scalable/apps";
  for (const ProgramIcon& entry : kProgramIcons) {
    const std::string source = choices_.folder + entry.icon + ".svg";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) continue;
    MakeFolders(themeFolder);
    const std::string target = themeFolder + "/" + entry.icon + ".svg";
    const std::string temp = target + ".new";
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, target, ec);
    if (ec) {
      fs::remove(temp, ec);
      return Fail("Cannot write " + target + ".");
    }
    ManifestFile file;
    if (!DescribeFile(target, &file)) return Fail("Cannot read back " + target + ".");
    manifest_.files.push_back(file);
    // Only programs whose icon was actually written get an Icon= line later.
    installedIcons_.push_back(entry.program);
  }
  return 0;
}

// Empty when `program` is not in kProgramIcons or its icon was not installed this run; callers
// then leave out Icon=.
std::string CInstallOperations::IconFor(const std::string& program) const {
  for (const ProgramIcon& entry : kProgramIcons)
    if (program == entry.program &&
        std::find(installedIcons_.begin(), installedIcons_.end(), program) != installedIcons_.end())
      return entry.icon;
  return {};
}

// Fields are written in the given order, unescaped, after the group header, so callers pass values
// already in key-file form such as BuildExecValue's. Mode 0755 makes the launcher executable;
// WriteFileAtomically's result is an errno value.
int CInstallOperations::WriteLauncher(const std::string& path,
                                      const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text = "[Desktop Entry]\n";
  for (const auto& [key, value] : fields) text += key + "=" + value + "\n";
  MakeFolders(fs::path(path).parent_path().string());
  const int rc = WriteFileAtomically(path, text, 0755);
  if (rc != 0) return Fail("Cannot write " + path + ": " + strerror(rc));
  RecordMenuFile(path);
  return 0;
}

void CInstallOperations::RecordMenuFile(const std::string& path) {
  manifest_.RecordMenuFile(path);
}

// Like WriteLauncher, but the caller supplies the whole text and the file gets mode 0644.
int CInstallOperations::WriteMenuFile(const std::string& path, const std::string& text) {
  MakeFolders(fs::path(path).parent_path().string());
  const int rc = WriteFileAtomically(path, text, 0644);
  if (rc != 0) return Fail("Cannot write " + path + ": " + strerror(rc));
  RecordMenuFile(path);
  return 0;
}

// Values are recorded with their hive label only after both writes under a key succeed. The
// uninstall launcher runs kSetupProgram with -uninstall, as UninstallCommand does; the step ends
// with RegisterFileType.
int CInstallOperations::WriteProductKeys() {
  const auto record = [this](const char* hive, const std::string& key, const std::string& name) {
    manifest_.values.push_back({hive, key, name});
  };
  if (SetString(HKEY_CURRENT_USER, kProductValuesKey, "CurrentVersion", kVersion) != ERROR_SUCCESS ||
      SetString(HKEY_CURRENT_USER, kProductValuesKey, "InstallationFolder", choices_.folder) !=
          ERROR_SUCCESS)
    return Fail("Cannot write the product values to the user's settings.");
  record("user", kProductValuesKey, "CurrentVersion");
  record("user", kProductValuesKey, "InstallationFolder");
  if (SetString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", kDisplayName) != ERROR_SUCCESS ||
      SetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", UninstallCommand()) !=
          ERROR_SUCCESS)
    return Fail("Cannot write the uninstall record.");
  record("machine", kUninstallKey, "DisplayName");
  record("machine", kUninstallKey, "UninstallString");
  const std::string applications = shell::DataHome() + "/applications/";
  if (WriteLauncher(applications + kUninstallEntry,
                    {{"Type", "Application"},
                     {"Name", std::string("Uninstall ") + kProductKey},
                     {"Exec", shell::BuildExecValue({choices_.folder + kSetupProgram, "-uninstall"})},
                     {"StartupWMClass", kSetupProgram},
                     {"Categories", "Utility;"}}) != 0)
    return 1;
  return RegisterFileType();
}

int CInstallOperations::RegisterFileType() {
  // Returning 0 keeps step 2 a success with no entry written; AssociateExtensions makes the same
  // check before reading it.
  if (!IsExecutableFile(ExplorerPath())) return 0;  // nothing to open the types with
  // The types the suite reads, as the explorer claims them: the system's type of
  // every known extension would also take kinds it cannot open (.Z, .taz).
  std::string mimeTypes;
  // Each type is followed by ";", the list form desktop entries use: types a/b and c/d give
  // "a/b;c/d;".
  for (const auto& type : ArchiveDesktopTypes()) mimeTypes += type + ";";
  std::vector<std::pair<std::string, std::string>> fields = {
      {"Type", "Application"},
      {"Name", kFileTypeText},
      {"Exec", shell::BuildExecValue({ExplorerPath()}) + " %f"},
      {"StartupWMClass", kExplorer},
      {"NoDisplay", "true"}};
  // An empty list leaves out the MimeType line rather than writing an empty value.
  if (!mimeTypes.empty()) fields.push_back({"MimeType", mimeTypes});
  return WriteLauncher(shell::DataHome() + "/applications/" + kFileTypeEntry, fields);
}

int CInstallOperations::AssociateExtensions() {
  if (!choices_.defaultZipProgram || !IsExecutableFile(ExplorerPath())) return 0;
  // The types are read back from the file-type entry step 2 wrote, so this depends on that order;
  // a missing entry or line gives an empty string and no defaults.
  const std::string entry = shell::DataHome() + "/applications/" + kFileTypeEntry;
  const std::string types = shell::ReadDesktopEntryValue(entry, "MimeType");
  size_t start = 0;
  // Splits on ";" and skips empty pieces: "a;b;" yields a and b, and the trailing separator adds
  // nothing.
  while (start < types.size()) {
    size_t end = types.find(';', start);
    if (end == std::string::npos) end = types.size();
    const std::string type = types.substr(start, end - start);
    start = end + 1;
    if (type.empty()) continue;
    // The user's own choice first, as written (even for a program since removed),
    // else what the desktop would have used.
    std::string previous = shell::ReadKeyFileValue(UserMimeAppsListPath(), "Default Applications", type);
    // A mimeapps.list value may list several ids; only the first, the one in effect, is
    // remembered.
    previous = previous.substr(0, previous.find(';'));
    // previousIsUsers tells whether the value came from the user's own file or from the desktop's
    // lookup.
    bool previousIsUsers = !previous.empty();
    if (previous.empty()) previous = shell::DefaultApplicationFor(type);
    if (previous == kFileTypeEntry) {
      // A re-run keeps what the first run found before us.
      for (const auto& old : earlierMimeDefaults_)
        if (old.mimeType == type) previous = old.previous, previousIsUsers = old.previousIsUsers;
      // Our own id is never recorded as what came before, so a later restore is never handed it as
      // `previous`.
      if (previous == kFileTypeEntry) previous.clear();
    }
    // Puts our id first for the type; ids the user listed stay after it.
    const int rc = SetDefaultApplication(UserMimeAppsListPath(), type, kFileTypeEntry);
    if (rc != 0) return Fail("Cannot write " + UserMimeAppsListPath() + ": " + strerror(rc));
    manifest_.mimeDefaults.push_back({type, kFileTypeEntry, previous, previousIsUsers});
  }
  // The cache is refreshed only when the tool is found in PATH; it gets 20 seconds and its result
  // is not checked.
  const std::string tool = shell::FindProgramInPath("update-desktop-database");
  if (!tool.empty()) {
    const std::string cache = shell::DataHome() + "/applications/mimeinfo.cache";
    std::error_code ec;
    const bool hadCache = fs::exists(fs::symlink_status(cache, ec));
    shell::RunHelper(tool, {shell::DataHome() + "/applications"}, std::chrono::seconds(20));
    // Only a cache this run created is recorded, and only once; one that already existed is not
    // recorded.
    if (!hadCache && fs::is_regular_file(fs::symlink_status(cache, ec))) {
      bool known = false;
      for (const std::string& c : manifest_.caches) known = known || c == cache;
      if (!known) manifest_.caches.push_back(cache);
    }
  }
  return 0;
}

// The same launcher fields serve the desktop and the applications folder, each written only when
// chosen; an unknown desktop folder skips the desktop copy without failing.
int CInstallOperations::CreateShortcuts() {
  if (!IsExecutableFile(ExplorerPath())) return 0;
  std::vector<std::pair<std::string, std::string>> fields = {
      {"Type", "Application"},
      {"Name", kExplorerLauncher},
      {"Exec", shell::BuildExecValue({ExplorerPath()})},
      {"StartupWMClass", kExplorer},
      {"Categories", "Utility;Archiving;"}};
  if (const std::string icon = IconFor(kExplorer); !icon.empty()) fields.push_back({"Icon", icon});
  const std::string name = std::string(kExplorerLauncher) + ".desktop";
  if (choices_.desktopShortcut) {
    const std::string desktop = shell::SpecialFolderPath(shell::SpecialFolder::Desktop);
    if (!desktop.empty() && WriteLauncher(desktop + "/" + name, fields) != 0) return 1;
  }
  if (choices_.startMenuShortcut &&
      WriteLauncher(shell::DataHome() + "/applications/" + name, fields) != 0)
    return 1;
  return 0;
}

// One launcher per installed program, id kGroupId-program.desktop, then a .directory file naming
// the group and a merged .menu file that places those ids in a submenu of Applications. Programs
// not executable in the folder are left out of both.
int CInstallOperations::CreateProgramGroups() {
  if (!choices_.programGroup) return 0;
  struct Member {
    const char* program;
    const char* launcher;
  };
  const Member members[] = {{kExplorer, kExplorerLauncher},
                            {kSearchZips, kSearchLauncher},
                            {kWizard, kWizardLauncher}};
  const std::string applications = shell::DataHome() + "/applications/";
  std::string includes;
  for (const Member& m : members) {
    const std::string program = choices_.folder + m.program;
    if (!IsExecutableFile(program)) continue;
    const std::string id = std::string(kGroupId) + "-" + m.program + ".desktop";
    std::vector<std::pair<std::string, std::string>> fields = {
        {"Type", "Application"},
        {"Name", m.launcher},
        {"Comment", m.program},
        {"Exec", shell::BuildExecValue({program})},
        {"StartupWMClass", m.program},
        {"Categories", "Utility;Archiving;X-Brontal-Explorer;"}};
    if (const std::string icon = IconFor(m.program); !icon.empty()) fields.push_back({"Icon", icon});
    if (WriteLauncher(applications + id, fields) != 0) return 1;
    // Collected as <Filename> lines for the menu's Include block.
    includes += "      <Filename>" + id + "</Filename>\n";
  }
  // With no launcher written, neither the directory nor the menu file is made, so no empty submenu
  // appears.
  if (includes.empty()) return 0;
  const std::string directoryFile = std::string(kGroupId) + ".directory";
  // The group name is escaped for the key file; the menu file takes it as given.
  if (WriteMenuFile(shell::DataHome() + "/desktop-directories/" + directoryFile,
                    "[Desktop Entry]\nType=Directory\nName=" + KeyFileValue(kProgramGroup) + "\n") != 0)
    return 1;
  return WriteMenuFile(
      shell::ConfigHome() + "/menus/applications-merged/" + kGroupId + ".menu",
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + std::string(kProgramGroup) +
          "</Name>\n    <Directory>" + directoryFile + "</Directory>\n    <Include>\n" + includes +
          "    </Include>\n  </Menu>\n</Menu>\n");
}

int CInstallOperations::RegisterServers() {
  const std::string launcher = choices_.folder + kContextMenuLauncher;
  // Unlike the other steps, a missing context-menu launcher is a failure, not a skip.
  if (!IsExecutableFile(launcher))
    return Fail("Cannot register the context menu: " + launcher + " was not installed.");
  const ContextMenuOptions options = ReadContextMenuOptions();
  // The folders the file managers' action files go in, so the uninstall can
  // take away the ones made for them.
  std::vector<std::string> newFolders;
  // The action-file folders are probed before registering, so afterwards only those the
  // registration made are recorded; symlink_status keeps a link to a folder from being recorded.
  for (const std::string& folder : {DolphinFolder(), NemoFolder(),
                                    fs::path(ThunarActionsFile()).parent_path().string(),
                                    fs::path(NautilusExtensionFile()).parent_path().string()})
    for (const std::string& missing : MissingFolders(folder)) newFolders.push_back(missing);
  const RegistrationReport report = RegisterContextMenu(options, ContextForLauncher(launcher, options));
  for (const std::string& folder : newFolders)
    if (fs::is_directory(fs::symlink_status(folder))) RecordFolder(folder);
  // Files the registration listed are recorded even when it failed, so a partial registration is
  // still in the manifest.
  for (const WrittenFile& file : ReadRegistrationManifest().files)
    manifest_.contextMenuFiles.push_back(file.path);
  if (!report.ok) {
    std::string reason = "Cannot register the context menu.";
    // Each report line follows the headline on its own line.
    for (const auto& line : report.lines) reason += "\n" + line;
    return Fail(reason);
  }
  return 0;
}
