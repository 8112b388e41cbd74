/*
 * Checks an archive path with stat before any operation opens it. A regular file is then probed
 * with one short read, so that a permission or I/O error surfaces as its own result code.
 */
#include "ArchivePathKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ResultCodes.h"
#include "WholeBytes.h"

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

int RefuseUnreadableArchive(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return AR_OK;
  // O_NONBLOCK keeps the open from waiting should the path have become a pipe since the stat.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? AR_OK : ReadFailureCode(errno);
  char head[512];
  const ssize_t got = whole_bytes::ReadOnce(fd, head, sizeof head);
  // errno is saved before close can overwrite it.
  const int error = errno;
  close(fd);
  return got < 0 ? ReadFailureCode(error) : AR_OK;
}
