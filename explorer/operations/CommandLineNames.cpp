/*
 * Derives archive names for paths handed to the explorer and decides whether a path opens as an
 * archive. The extension checks come first. Only a kind whose name alone is not enough has the
 * file's leading bytes read and compared with that kind's signature. NewZipNameFor probes the disk
 * for a free name; the other name helpers work on the text alone.
 */
#include "CommandLineNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "ArchiveKinds.h"
#include "FileFacts.h"
#include "PathTexts.h"

namespace {

bool StartsWith(const std::string& path, const char* signature) {
  const size_t size = std::strlen(signature);
  std::string head(size, '\0');
  // O_NONBLOCK keeps a FIFO under an archive's name from blocking the open; a failed or short read
  // counts as no match.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const ssize_t got = ::read(fd, head.data(), size);
  ::close(fd);
  return got == static_cast<ssize_t>(size) && std::memcmp(head.data(), signature, size) == 0;
}

}  // namespace

bool OpensAsArchive(const std::string& path) {
  if (IsSupportedArchiveExtension(path)) return true;
  const ArchiveTypeRow* kind = FindArchiveTypeReadAs(std::filesystem::path(path).extension().string());
  if (kind == nullptr || kind->signature == nullptr) return false;
  // Anything that is not a regular file, a folder or a missing path, is opened anyway; a regular
  // file must start with the signature.
  return file_facts::ClassifyPath(path) != PATH_FILE || StartsWith(path, kind->signature);
}

std::string ProposedArchiveName(const std::string& path) {
  // A ".zip" anywhere in the path, not only at its end, gives no proposal: "/a.zip/b.txt" yields
  // an empty string.
  if (path.empty() || path.find(".zip") != std::string::npos) return {};
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // Taken as it stands: a name may hold quotes, so nothing is stripped.
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The dot must lie after the last slash, so "/p.d/file" keeps "file" whole and becomes
  // "/p.d/file.zip".
  if (dot != std::string::npos && dot > nameStart) name.resize(dot);
  return name + ".zip";
}

std::string NewZipNameFor(const std::string& file) {
  std::string base = file;
  const size_t slash = base.rfind('/');
  const size_t dot = base.rfind('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > nameStart) base.resize(dot);
  struct stat st {};
  std::string name = base + ".zip";
  // lstat makes a dangling link count as taken too; numbering starts at 2 and climbs until no
  // entry of that name exists.
  for (int n = 2; lstat(name.c_str(), &st) == 0; ++n) name = base + " (" + std::to_string(n) + ").zip";
  return name;
}

ListedPathNames NamesForListedPaths(const std::string& lastPath) {
  std::string trimmed = lastPath;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  ListedPathNames names;
  names.baseFolder = path_text::GetFolderPart(trimmed);
  // A path with no folder part is treated as lying in the root.
  if (names.baseFolder.empty()) names.baseFolder = "/";
  std::string folder = names.baseFolder;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty()) {
    names.archivePath = "/NewZIP.zip";
  } else {
    names.archivePath = folder + "/" + path_text::GetFileNamePart(folder, true) + ".zip";
  }
  return names;
}
