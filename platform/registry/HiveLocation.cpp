// Where the hives live: XDG for the user, /var/lib for a machine hive kept by root.
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "Hive.h"
#include "Registry.h"

namespace registry {
namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string UserConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return WithSlash(config);
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir;
  }
  return WithSlash(home && *home ? home : "/tmp") + ".config/";
}

}  // namespace

std::string HiveFolder(HKEY root) {
  if (const char* dir = std::getenv("BRONTAL_HIVE_DIR"); dir && *dir) return WithSlash(dir);
  if (root == HKEY_LOCAL_MACHINE && geteuid() == 0) return "/var/lib/brontal/";
  return UserConfigHome() + "brontal/";
}

std::string HiveFile(HKEY root) {
  if (root == HKEY_CURRENT_USER) return HiveFolder(root) + "user.hive";
  if (root == HKEY_LOCAL_MACHINE) return HiveFolder(root) + "machine.hive";
  return {};
}

}  // namespace registry
