#include "NewArchiveCopy.h"

#include "DiscardedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr std::string_view kMark = ".brontal-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// This host's name, letters and digits only: it separates nothing in the pattern.
const std::string& HostTag() {
  static const std::string tag = [] {
    char name[HOST_NAME_MAX + 1] = {};
    std::string out;
    if (gethostname(name, sizeof name - 1) == 0)
      for (const char* c = name; *c != '\0' && out.size() < 32; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) out += *c;
    return out.empty() ? std::string("host") : out;
  }();
  return tag;
}

// The writer's process id when `name` is a copy of the pattern made on this
// host: ".X.brontal-HOST-PID-XXXXXX", perhaps followed by ".ext".
pid_t WriterOf(std::string_view name) {
  if (name.empty() || name[0] != '.') return 0;
  const size_t at = name.rfind(kMark);
  if (at == std::string_view::npos) return 0;
  std::string_view rest = name.substr(at + kMark.size());
  const std::string& host = HostTag();
  if (rest.substr(0, host.size()) != host || rest.size() <= host.size() || rest[host.size()] != '-') return 0;
  rest.remove_prefix(host.size() + 1);
  size_t digits = 0;
  while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
  if (digits == 0 || digits > 9 || digits >= rest.size() || rest[digits] != '-') return 0;
  const pid_t pid = static_cast<pid_t>(std::atol(std::string(rest.substr(0, digits)).c_str()));
  std::string_view unique = rest.substr(digits + 1);
  if (unique.size() < 6) return 0;
  for (size_t i = 0; i < 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(unique[i]))) return 0;
  unique.remove_prefix(6);
  if (!unique.empty()) {
    if (unique[0] != '.' || unique.size() < 2) return 0;
    for (const char c : unique.substr(1))
      if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  }
  return pid;
}

}  // namespace

std::string NewCopyTemplate(const std::string& archivePath, std::string_view suffix) {
  const size_t slash = archivePath.rfind('/');
  const std::string name = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
  return FolderOf(archivePath) + "/." + name + std::string(kMark) + HostTag() + "-" +
         std::to_string(getpid()) + "-XXXXXX" + std::string(suffix);
}

void RemoveLeftoverCopies(const std::string& folder) {
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const pid_t pid = WriterOf(entry->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    // A process that still runs (or that this user may not signal) keeps its copy.
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    unlinkat(dirFd, entry->d_name, 0);
  }
  closedir(dir);
}

int NewArchiveCopy::Open(const std::string& archivePath) {
  Discard();
  const std::string folder = FolderOf(archivePath);
  fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return 0;
  std::string name = NewCopyTemplate(archivePath);
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return errno;
  named_ = std::move(name);
  return 0;
}

int NewArchiveCopy::Publish(const std::string& archivePath) {
  if (fd_ < 0) return EBADF;
  int error = 0;
  if (named_.empty()) {
    // Linked under a name of the pattern first: a kill before the rename leaves
    // a copy the next change in this folder removes.
    std::string name = NewCopyTemplate(archivePath);
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100 && named_.empty(); ++attempt) {
      std::string candidate = name;
      const int probe = mkostemp(candidate.data(), O_CLOEXEC);  // a free name of the pattern
      if (probe < 0) {
        error = errno;
        break;
      }
      close(probe);
      unlink(candidate.c_str());
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
        named_ = candidate;
      else if (errno != EEXIST)
        error = errno;
      if (error != 0) break;
    }
    if (named_.empty() && error == 0) error = EEXIST;
  }
  if (close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && rename(named_.c_str(), archivePath.c_str()) != 0) error = errno;
  if (error == 0) named_.clear();
  Discard();
  return error;
}

void NewArchiveCopy::Discard() {
  // The name goes at once, the file when it is closed (off the caller's thread when big).
  if (!named_.empty()) unlink(named_.c_str());
  named_.clear();
  if (fd_ >= 0) CloseDiscardedFile(fd_);
  fd_ = -1;
}
