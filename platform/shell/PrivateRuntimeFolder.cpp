/*
 * Picks the user's private runtime folder: below XDG_RUNTIME_DIR when that names an existing
 * folder, otherwise two levels below the cache home. Every returned path has passed an lstat check
 * for a real folder owned by the effective user, so a link or a folder of another user gives an
 * empty string instead.
 */
#include "PrivateRuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "XdgFolders.h"

namespace shell {

namespace {

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

bool IsFolderOfOurs(const std::string& path, mode_t forbidden) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & forbidden) == 0;
}

// `parent` must exist and be ours; the folder below it is made private.
std::string PrivateFolderIn(const std::string& parent, const std::string& name, bool create) {
  const std::string folder = parent + "/" + name;
  if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsFolderOfOurs(folder, S_IRWXG | S_IRWXO) ? folder : std::string();
}

}  // namespace

std::string PrivateRuntimeFolder(bool create) {
  const std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (!runtime.empty() && stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return PrivateFolderIn(runtime, "brontal", create);
  std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
  if (cache.empty()) cache = HomeFolder() + "/.cache";
  if (create) mkdir(cache.c_str(), 0700);
  const std::string brontal = cache + "/brontal";
  if (create) mkdir(brontal.c_str(), 0700);
  // The middle cache folder may be readable by others but not writable by them; the final folder
  // below it must grant group and others nothing at all.
  if (!IsFolderOfOurs(brontal, S_IWGRP | S_IWOTH)) return {};
  return PrivateFolderIn(brontal, "runtime", create);
}

}  // namespace shell
