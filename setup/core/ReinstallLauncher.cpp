#include "ReinstallLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "DesktopEntry.h"
#include "FileText.h"
#include "InstallManifest.h"
#include "InstallOperations.h"
#include "XdgFolders.h"

namespace fs = std::filesystem;

namespace {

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
  if (lstat(self.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return self.string();
}

std::vector<std::string> TemporaryFolders() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::vector<std::string> folders = {"/tmp", "/var/tmp"};
  if (tmpdir != nullptr && *tmpdir != '\0') folders.emplace_back(tmpdir);
  return folders;
}

bool SetupFileLasts(const std::string& setupFile, const std::vector<std::string>& temporaryFolders) {
  struct stat st;
  if (setupFile.empty() || setupFile.front() != '/' || stat(setupFile.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    return false;
  std::error_code ec;
  const std::string real = fs::weakly_canonical(setupFile, ec).string();
  for (const std::string& temporary : temporaryFolders)
    if (Below(real, temporary)) return false;
  return true;
}

int CreateReinstallLauncher(const std::string& setupFile, const std::vector<std::string>& temporaryFolders) {
  if (!SetupFileLasts(setupFile, temporaryFolders)) return -1;
  const std::string path = shell::DataHome() + "/applications/" + kReinstallLauncherName + ".desktop";
  const std::string text = std::string("[Desktop Entry]\nType=Application\nName=")
                               .append(kReinstallLauncherName)
                               .append("\nComment=")
                               .append(install_names::kSetupProgram)
                               .append("\nExec=")
                               .append(shell::BuildExecValue({setupFile}))
                               .append("\nStartupWMClass=")
                               .append(install_names::kSetupProgram)
                               .append("\nCategories=Utility;\n");
  if (const int rc = WriteFileAtomically(path, text, 0755); rc != 0) return rc;
  InstallManifest manifest;
  LoadInstallManifest(install_names::kProductKey, &manifest);
  for (const std::string& known : manifest.menuFiles)
    if (known == path) return 0;
  manifest.menuFiles.push_back(path);
  return SaveInstallManifest(install_names::kProductKey, manifest);
}
