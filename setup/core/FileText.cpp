/*
 * Writes a whole file through a temporary file beside it that is renamed over the target.
 */
#include "FileText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

int WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) return ec.value();
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return errno;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // A short write may leave errno at 0, so EIO is reported instead.
  int error = ok ? 0 : (errno != 0 ? errno : EIO);
  close(fd);
  if (ok && rename(temp.c_str(), path.c_str()) != 0) error = errno, ok = false;
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok) unlink(temp.c_str());
  return error;
}
