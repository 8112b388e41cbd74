/*
 * Finds the files that zipping a list of items would take, and names each one the way the archive
 * stores it. A Walker looks at each item without following links. It hands a regular file or a
 * link to a sink, reads a folder recursively, and drops anything else, along with any entry
 * matching the excluded file's device and inode. WalkZipItems pairs that walk with StoredNames,
 * which caches each folder's real path, and collects each path, stored name and stat result.
 * CountFilesToDelete runs the same walk to count only the regular files and the items that are
 * folders.
 */
#include "ZipItemWalk.h"

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>

#include "ResultCodes.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Join(const std::string& folder, const std::string& name) {
  // Adds a slash only when one is needed: ("/a", "b") gives "/a/b", ("/a/", "b") gives "/a/b", and
  // ("", "b") gives "b".
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Drops trailing slashes but keeps a lone root, so "/a//" becomes "/a" and "/" stays "/".
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Hands each file and link below the items to `sink`.
class Walker {
 public:
  using Sink = std::function<void(const std::string& path, const struct stat& st)>;
  Walker(const struct stat* exclude, Sink sink) : exclude_(exclude), sink_(std::move(sink)) {}

  int Item(const std::string& item) {
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder is taken as a link rather than walked
    // into.
    if (::lstat(item.c_str(), &st) != 0) return ReadFailureCode(errno);
    if (S_ISDIR(st.st_mode)) return Folder(Trimmed(item));
    Take(item, st);
    return AR_OK;
  }

 private:
  // Takes a folder's own files before walking any of its subfolders. The first subfolder that
  // cannot be opened ends the walk with its code, so entries in later subfolders are never
  // visited.
  int Folder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return ReadFailureCode(errno);
    std::vector<std::string> subfolders;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = Join(folder, name);
      struct stat st {};
      // An entry that vanishes or cannot be looked at between readdir and lstat is skipped without
      // error.
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode))
        subfolders.push_back(path);
      else
        Take(path, st);
    }
    ::closedir(dir);
    for (const std::string& sub : subfolders) {
      const int rc = Folder(sub);
      if (rc != AR_OK) return rc;
    }
    return AR_OK;
  }

  void Take(const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
    // The same file is recognized under any path or hard link, because the comparison uses device
    // and inode, not the name.
    if (exclude_ != nullptr && SameFile(st, *exclude_)) return;
    sink_(path, st);
  }

  const struct stat* exclude_;
  Sink sink_;
};

// The name the zip kit stores a file under: its folder's real path, less the leading "/".
class StoredNames {
 public:
  std::string Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A path with no slash takes its folder as ".", meaning the current folder. Otherwise the
    // folder keeps its trailing slash, so "/x" uses folder "/".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    auto it = realFolders_.find(folder);
    if (it == realFolders_.end()) {
      char* real = ::realpath(folder.c_str(), nullptr);
      // A folder whose real path cannot be found is cached as "", so its files are stored under
      // their bare names.
      it = realFolders_.emplace(folder, real != nullptr ? real : "").first;
      std::free(real);
    }
    std::string name = Join(it->second, path.substr(slash == std::string::npos ? 0 : slash + 1));
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
    return name;
  }

 private:
  std::map<std::string, std::string> realFolders_;
};

}  // namespace

int WalkZipItems(const std::vector<std::string>& items, const struct stat* exclude,
                 std::vector<WalkedFile>* files) {
  StoredNames names;
  Walker walker(exclude, [&](const std::string& path, const struct stat& st) {
    files->push_back({path, names.Of(path), st});
  });
  for (const std::string& item : items) {
    const int rc = walker.Item(item);
    if (rc != AR_OK) return rc;
  }
  return AR_OK;
}

DeletionCount CountFilesToDelete(const std::vector<std::string>& items, const struct stat* exclude,
                                 const std::function<void()>& now_and_then) {
  DeletionCount count;
  Walker walker(exclude, [&](const std::string&, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return;
    // Only regular files are counted, and the callback fires at the 4096th, 8192nd and later
    // multiples.
    if (++count.files % 4096 == 0 && now_and_then) now_and_then();
  });
  for (const std::string& item : items) {
    struct stat st {};
    // An item counts as a folder only if lstat sees a folder, so a link to a folder is not
    // counted.
    if (::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ++count.folders;
    // What cannot be read now is not counted: a run that meets it deletes nothing.
    walker.Item(item);
  }
  return count;
}
