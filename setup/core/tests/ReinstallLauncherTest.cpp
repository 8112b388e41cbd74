// The reinstall launcher: only for a setup file that lasts, recorded in the
// manifest, and removed by the next uninstall.
#include "ReinstallLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DesktopEntry.h"
#include "InstallManifest.h"
#include "InstallOperations.h"
#include "ProductDetection.h"
#include "Registry.h"
#include "TemporaryHome.h"
#include "UninstallOperations.h"

namespace fs = std::filesystem;
using namespace install_names;

namespace {

// A receiver that ignores steps, products and waits and keeps only the detail lines, which are
// printed when the removal fails.
class SilentPage : public CRemovalReceiver {
 public:
  void Step(int, const std::string&) override {}
  void Detail(int, const std::string& text) override { details += text + "\n"; }
  void BeginProduct(const std::string&) override {}
  void EndProduct(const std::string&, int) override {}
  // Returns at once, so the removal never sleeps in the test.
  void Wait(std::chrono::milliseconds) override {}
  std::string details;
};

TEST(ReinstallLauncherTest, PointsAtALastingSetupFileAndGoesWithTheNextUninstall) {
  TemporaryHome home("reinstall");
  // Where the launcher is expected: a .desktop file named kReinstallLauncherName in the home's
  // applications folder.
  const std::string launcher =
      (home.path() / ".local/share/applications" / (std::string(kReinstallLauncherName) + ".desktop")).string();

  // A setup file in a temporary folder, or one already deleted, gets none.
  const std::vector<std::string> temporaryFolders = {(home.path() / "tmp").string()};
  // This file lies inside one of the temporaryFolders, so it does not last and must get no
  // launcher.
  const fs::path temporary = home.path() / "tmp/BrontalInstaller";
  fs::create_directories(temporary.parent_path());
  std::ofstream(temporary) << "setup";
  // -1 for a file in a temporary folder, a path that does not exist and an empty path; none of the
  // three writes the launcher.
  EXPECT_EQ(CreateReinstallLauncher(temporary.string(), temporaryFolders), -1);
  EXPECT_EQ(CreateReinstallLauncher((home.path() / "gone").string(), temporaryFolders), -1);
  EXPECT_EQ(CreateReinstallLauncher("", temporaryFolders), -1);
  EXPECT_FALSE(fs::exists(launcher));

  const fs::path lasting = home.path() / "Downloads/Brontal Setup";
  fs::create_directories(lasting.parent_path());
  std::ofstream(lasting) << "setup";
  // 0 for a file outside the temporary folders. The launcher's Exec runs that file, its Name is
  // the launcher name, and the manifest lists it as its only menu file.
  ASSERT_EQ(CreateReinstallLauncher(lasting.string(), temporaryFolders), 0);
  EXPECT_EQ(shell::ReadDesktopEntryValue(launcher, "Exec"), shell::BuildExecValue({lasting.string()}));
  EXPECT_EQ(shell::ReadDesktopEntryValue(launcher, "Name"), kReinstallLauncherName);
  InstallManifest manifest;
  ASSERT_TRUE(LoadInstallManifest(kProductKey, &manifest));
  EXPECT_EQ(manifest.menuFiles, std::vector<std::string>{launcher});

  HKEY key = nullptr;
  // Setting CurrentVersion marks the version installed, so detection gives RemoveFoundProducts a
  // record; the launcher and the manifest must go with that removal.
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kProductValuesKey, &key), ERROR_SUCCESS);
  RegSetString(key, "CurrentVersion", kVersion);
  RegCloseKey(key);
  CInstalledProducts products;
  products.DetectInstalledProducts();
  CRunningPrograms closer;
  SilentPage page;
  // {} passes default UninstallOptions.
  EXPECT_EQ(RemoveFoundProducts(page, products.records(), {}, closer), 0) << page.details;
  EXPECT_FALSE(fs::exists(launcher));
  EXPECT_FALSE(fs::exists(InstallManifestPath(kProductKey)));
}

}  // namespace
