// Where the hives live: XDG for the user, /var/lib for a machine hive kept by root.
#include <cstdlib>
#include <unistd.h>

#include "Registry.h"
#include "XdgFolders.h"

namespace registry {

std::string HiveFolder(HKEY root) {
  if (const char* dir = std::getenv("BRONTAL_HIVE_DIR"); dir && *dir) {
    std::string folder(dir);
    return folder.back() == '/' ? folder : folder + '/';
  }
  if (root == HKEY_LOCAL_MACHINE && geteuid() == 0) return "/var/lib/brontal/";
  return shell::ConfigHome() + "/brontal/";
}

std::string HiveFile(HKEY root) {
  if (root == HKEY_CURRENT_USER) return HiveFolder(root) + "user.hive";
  if (root == HKEY_LOCAL_MACHINE) return HiveFolder(root) + "machine.hive";
  return {};
}

}  // namespace registry
