// Removing what a manifest names, and only inside the places an installation
// writes to. A manifest is a file in the user's data folder, so anything may
// stand in it: a path must be absolute and plain (no "." or ".." parts), lie
// below one of the roots and not be a root, "/" or the home folder. Below a
// root no symlink is followed: a folder replaced by a link is not entered, and
// a link in a file's place is unlinked, never its target. A file whose size or
// SHA-256 differs from the record was changed by someone else and stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Removal {
  kRemoved,
  kGone,      // nothing there: nothing to do
  kChanged,   // differs from the record: kept
  kNotEmpty,  // a folder with something in it: kept
  kRefused,   // outside the roots or not a plain path
  kFailed,
};

class CConfinedRemoval {
 public:
  // `installFolder` may be empty (a manifest without one); it is a root only
  // when it is absolute and neither "/" nor the home folder. The user's data,
  // config and desktop folders are roots too.
  explicit CConfinedRemoval(const std::string& installFolder);

  // A file of the installation. With an empty `sha256` (a link, a launcher)
  // it goes without a check.
  Removal RemoveFile(const std::string& path, uint64_t size, const std::string& sha256,
                     std::string* why);
  Removal RemoveEmptyFolder(const std::string& path, std::string* why);

  // Whether `path` may be touched at all, and the folder it is reached from.
  // A root itself, or a folder above one inside the home folder, may only be
  // removed as an empty folder.
  bool Allowed(const std::string& path, std::string* base = nullptr, bool folder = false) const;

  const std::vector<std::string>& roots() const { return roots_; }

 private:
  // The folder holding `path`, opened from its root without following links;
  // -1 with `why` set when it cannot be reached.
  int OpenParent(const std::string& path, bool folder, std::string* leaf, std::string* why) const;

  std::vector<std::string> roots_;      // without a trailing "/"
  std::string installFolder_;           // empty when not usable
  std::vector<std::string> folderOnly_;  // the roots and the folders above them, below home
  std::string home_;
};

// Text for a result other than kRemoved and kGone.
std::string RemovalText(Removal removal);
