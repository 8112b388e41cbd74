#include "ReinstallLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "DesktopEntry.h"
#include "FileText.h"
#include "InstallManifest.h"
#include "InstallOperations.h"
#include "XdgFolders.h"

namespace fs = std::filesystem;

namespace {

// Whether `path` lies strictly inside `folder`. The folder is canonicalized when it can be and its
// trailing slashes are dropped, so "/tmp/" matches "/tmp/x/setup" but not "/tmp" itself or
// "/tmpdata/setup". `path` is compared as given.
bool Below(const std::string& path, std::string folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(folder, ec);
  if (!ec) folder = real.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

}  // namespace

std::string RunningSetupFile() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  struct stat st;
  // The link's target must name an existing regular file; otherwise the result is empty.
  if (lstat(self.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return self.string();
}

std::vector<std::string> TemporaryFolders() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::vector<std::string> folders = {"/tmp", "/var/tmp"};
  // TMPDIR is added after /tmp and /var/tmp, and only when it is set and not empty.
  if (tmpdir != nullptr && *tmpdir != '\0') folders.emplace_back(tmpdir);
  return folders;
}

bool SetupFileLasts(const std::string& setupFile, const std::vector<std::string>& temporaryFolders) {
  struct stat st;
  // Only an absolute path to a regular file (stat follows links) qualifies. It is canonicalized
  // before being compared with the temporary folders, so a link into /tmp is judged by where it
  // leads.
  if (setupFile.empty() || setupFile.front() != '/' || stat(setupFile.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    return false;
  std::error_code ec;
  const std::string real = fs::weakly_canonical(setupFile, ec).string();
  for (const std::string& temporary : temporaryFolders)
    if (Below(real, temporary)) return false;
  return true;
}

std::string ReinstallLauncherPath() {
  return shell::DataHome() + "/applications/" + kReinstallLauncherName + ".desktop";
}

bool RemoveReinstallLauncher() {
  const std::string path = ReinstallLauncherPath();
  struct stat st;
  // Nothing there already meets the goal of no launcher being left.
  if (lstat(path.c_str(), &st) != 0) return true;
  // A file of that name the setup did not write (another name, a link) is the user's.
  if (!S_ISREG(st.st_mode) || shell::ReadDesktopEntryValue(path, "Name") != kReinstallLauncherName ||
      shell::ReadDesktopEntryValue(path, "Comment") != install_names::kSetupProgram)
    return false;
  return unlink(path.c_str()) == 0;
}

int CreateReinstallLauncher(const std::string& setupFile, const std::vector<std::string>& temporaryFolders) {
  if (!SetupFileLasts(setupFile, temporaryFolders)) return -1;
  const std::string path = ReinstallLauncherPath();
  // Folders made for the launcher or its manifest are the suite's: the next
  // uninstall takes them away once they are empty again.
  std::vector<std::string> made = MissingFolders(fs::path(path).parent_path().string());
  for (std::string& folder : MissingFolders(fs::path(InstallManifestPath(install_names::kProductKey)).parent_path().string()))
    made.push_back(std::move(folder));
  std::string text = "[Desktop Entry]\nType=Application\nName=";
  text.append(kReinstallLauncherName).append("\nComment=").append(install_names::kSetupProgram);
  // The entry starts the setup file by the path that was checked above.
  text.append("\nExec=").append(shell::BuildExecValue({setupFile}));
  text.append("\nStartupWMClass=").append(install_names::kSetupProgram).append("\nCategories=Utility;\n");
  // A failed write returns before the manifest is touched, so the manifest never lists a launcher
  // that was not written.
  if (const int rc = WriteFileAtomically(path, text, 0755); rc != 0) return rc;
  InstallManifest manifest;
  // The existing manifest is extended: folders already listed are not added twice.
  LoadInstallManifest(install_names::kProductKey, &manifest);
  for (const std::string& folder : made)
    if (std::find(manifest.folders.begin(), manifest.folders.end(), folder) == manifest.folders.end())
      manifest.folders.push_back(folder);
  manifest.RecordMenuFile(path);
  // The result is SaveInstallManifest's, so a launcher written but not recorded is reported as a
  // failure.
  return SaveInstallManifest(install_names::kProductKey, manifest);
}
