/*
 * Serializes a list of absolute paths into a small binary file in the user's private runtime
 * folder, and reads it back once. Write encodes the list with Encode and creates a uniquely named
 * file with mkstemps. ReadAndDelete first checks, through OpenList and IsListFile, that the path
 * is such a file owned by this user; then it reads, deletes and decodes it. The name pattern, the
 * folder and the ownership checks together decide what counts as a list. A path that fails any of
 * them is neither read nor deleted.
 */
#include "InPlaceListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "LittleEndian.h"
#include "PrivateRuntimeFolder.h"
#include "WholeBytes.h"

namespace inplace_list {

namespace {

constexpr char kPrefix[] = "_brontal_inplace_list-";
constexpr char kSuffix[] = ".ctx";
constexpr size_t kRandomLength = 6;  // mkstemps' XXXXXX
// Far above what a selection holds; a larger file is not one we wrote.
constexpr off_t kMaxListBytes = 64 << 20;

void PutInt32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool GetInt32(std::span<const uint8_t> bytes, size_t* at, int32_t* value) {
  // The subtraction cannot wrap, because at never moves past the end of bytes.
  if (bytes.size() - *at < 4) return false;
  *value = static_cast<int32_t>(GetLe32(bytes.data() + *at));
  *at += 4;
  return true;
}

bool HasInPlaceListName(const std::string& name) {
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  // The name must be exactly the prefix, six characters and ".ctx", and those six must be ASCII
  // letters or digits.
  if (name.size() != prefix + kRandomLength + suffix) return false;
  if (name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(prefix + kRandomLength, suffix, kSuffix) != 0)
    return false;
  for (size_t i = prefix; i < prefix + kRandomLength; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool IsOurRegularFile(const struct stat& st) {
  // Owned by the effective user and writable by neither group nor others, so a file that another
  // account made or could change is refused.
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens a list without following a link; -1 when `path` is not one.
int OpenList(const std::string& path) {
  if (!IsListFile(path)) return -1;
  // O_NOFOLLOW refuses a link in the last component, and O_NONBLOCK keeps a FIFO placed there from
  // blocking the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  // The checks run again on the opened descriptor, because the file behind the name may have
  // changed since IsListFile looked at it.
  if (fstat(fd, &st) != 0 || !IsOurRegularFile(st)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Kind 1 with the single path "/a" encodes to 14 bytes: 1, 1 and 2 as four little-endian bytes
// each, then '/' and 'a'.
std::vector<uint8_t> Encode(const InPlaceList& list) {
  std::vector<uint8_t> out;
  PutInt32(&out, static_cast<uint32_t>(list.kind));
  PutInt32(&out, static_cast<uint32_t>(list.paths.size()));
  for (const std::string& path : list.paths) {
    PutInt32(&out, static_cast<uint32_t>(path.size()));
    out.insert(out.end(), path.begin(), path.end());
  }
  return out;
}

std::optional<InPlaceList> Decode(std::span<const uint8_t> bytes) {
  InPlaceList list;
  size_t at = 0;
  int32_t count = 0;
  // A count of zero or less is damage, since a list always holds at least one path.
  if (!GetInt32(bytes, &at, &list.kind) || !GetInt32(bytes, &at, &count) || count <= 0)
    return std::nullopt;
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    if (!GetInt32(bytes, &at, &length) || length <= 0 ||
        static_cast<size_t>(length) > kMaxPathLength || bytes.size() - at < static_cast<size_t>(length))
      return std::nullopt;
    std::string path(reinterpret_cast<const char*>(bytes.data() + at), static_cast<size_t>(length));
    at += static_cast<size_t>(length);
    // Every path must be absolute and free of NUL, so it converts to a C string unchanged.
    if (path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    list.paths.push_back(std::move(path));
  }
  if (at != bytes.size()) return std::nullopt;
  return list;
}

std::string ListFolder(bool create) { return shell::PrivateRuntimeFolder(create); }

bool IsListFile(const std::string& path) {
  // lexically_normal folds "." and ".." as text, so "/run/x/../x/name" compares equal to the
  // folder's own form. lstat then examines the name itself, not a link's target.
  const std::filesystem::path given = std::filesystem::path(path).lexically_normal();
  if (!given.is_absolute() || !HasInPlaceListName(given.filename().string())) return false;
  const std::string folder = ListFolder(false);
  if (folder.empty() ||
      given.parent_path() != std::filesystem::path(folder).lexically_normal())
    return false;
  struct stat st {};
  return lstat(given.c_str(), &st) == 0 && IsOurRegularFile(st);
}

std::string Write(const InPlaceList& list) {
  const std::string folder = ListFolder(true);
  if (folder.empty()) return {};
  std::string path = folder + "/" + kPrefix + "XXXXXX" + kSuffix;
  // The suffix length tells mkstemps to keep ".ctx" and replace the six X before it; the file is
  // created exclusively.
  const int fd = mkstemps(path.data(), static_cast<int>(sizeof kSuffix - 1));
  if (fd < 0) return {};
  const std::vector<uint8_t> bytes = Encode(list);
  const bool written = whole_bytes::Write(fd, bytes.data(), bytes.size());
  const bool closed = close(fd) == 0;
  // A failed write or close removes the partial file, so no truncated list is left for a reader.
  if (!written || !closed) {
    unlink(path.c_str());
    return {};
  }
  return path;
}

ReadResult ReadAndDelete(const std::string& path, InPlaceList* list) {
  const int fd = OpenList(path);
  if (fd < 0) return ReadResult::kNotAList;
  std::vector<uint8_t> bytes;
  struct stat st {};
  bool complete = fstat(fd, &st) == 0 && st.st_size <= kMaxListBytes;
  if (complete) {
    bytes.resize(static_cast<size_t>(st.st_size));
    complete = whole_bytes::Read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  close(fd);
  // Once the file has passed OpenList it is deleted, even when damaged, so a bad list is not tried
  // again.
  unlink(path.c_str());
  std::optional<InPlaceList> decoded = complete ? Decode(bytes) : std::nullopt;
  if (!decoded) return ReadResult::kDamaged;
  if (list != nullptr) *list = std::move(*decoded);
  return ReadResult::kRead;
}

}  // namespace inplace_list
