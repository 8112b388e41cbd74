#include "ArchivePathKind.h"

#include <sys/stat.h>

#include "ResultCodes.h"

int RefuseNonFileArchivePath(const std::string& path) {
  struct stat st {};
  // Missing, or not to be looked at: the operation's own open says why.
  if (path.empty() || stat(path.c_str(), &st) != 0) return AR_OK;
  if (S_ISREG(st.st_mode)) return AR_OK;
  if (S_ISDIR(st.st_mode)) return AR_PATH_IS_FOLDER;
  if (S_ISFIFO(st.st_mode)) return AR_PATH_IS_PIPE;
  if (S_ISSOCK(st.st_mode)) return AR_PATH_IS_SOCKET;
  return AR_PATH_IS_DEVICE;
}
