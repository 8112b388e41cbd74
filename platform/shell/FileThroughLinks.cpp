/*
 * Finds the file that a path reaches through symbolic links and rewrites that file rather than the
 * link. ThroughLinks resolves the chain one hop at a time. ReplaceThroughLinks uses the result to
 * create any missing folders, carry over the existing mode and swap in the new text through a
 * synced temporary in the same folder.
 */
#include "FileThroughLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "WholeBytes.h"

namespace shell {

std::string ThroughLinks(const std::string& path) {
  std::string current = path;
  // As many hops as the kernel follows; a longer chain fails when it is written.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    // A path that is not a link, or does not exist, ends the chain; a dangling link therefore
    // yields its target, which ReplaceThroughLinks then creates.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(4096, '\0');
    const ssize_t size = ::readlink(current.c_str(), target.data(), target.size());
    // A target that fills the whole 4096-byte buffer may be cut short, so the walk stops at the
    // link itself.
    if (size <= 0 || static_cast<size_t>(size) >= target.size()) return current;
    target.resize(static_cast<size_t>(size));
    // A relative target is taken from the link's folder: dotfiles/m.list at
    // /home/u/.config/mimeapps.list gives /home/u/.config/dotfiles/m.list.
    current = target.front() == '/' ? target : (std::filesystem::path(current).parent_path() / target).string();
  }
  return current;
}

int ReplaceThroughLinks(const std::string& path, std::string_view text, mode_t newMode) {
  const std::string file = ThroughLinks(path);
  // Missing folders are made private, as XDG asks of configuration folders.
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::vector<std::filesystem::path> missing;
  // Walks up until a folder exists, so for /a/b/c with only /a present it collects /a/b/c and then
  // /a/b.
  for (std::filesystem::path at = folder; !at.empty() && at != at.root_path(); at = at.parent_path()) {
    struct stat st {};
    if (::stat(at.c_str(), &st) == 0) break;
    missing.push_back(at);
  }
  // Folders are created from the outermost inward, and EEXIST is accepted in case another process
  // made one first.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st {};
  // Only the permission bits are kept, so an existing 0600 file stays 0600.
  const mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : newMode;
  std::string temporary = file + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  int error = whole_bytes::Write(fd, text.data(), text.size()) ? 0 : errno;
  if (error == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) error = errno;
  // Close errors count as failures because they can report a lost write.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  // On any failure the temporary is removed and the original file is left untouched.
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace shell
