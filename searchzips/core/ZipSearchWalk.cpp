/*
 * Walks folders depth-first from an explicit stack of pending paths, listing one open folder at a
 * time, so Step can stop after any entry and resume on the next call. OpenNextFolder pops the
 * stack, HandleEntry queues subfolders and filters entries by type and name, and ConsiderFile
 * applies the size and contents tests and records matches. A set of device and inode pairs keeps
 * any folder from being listed twice.
 */
#include "ZipSearchWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PathTexts.h"
#include "ZipContainsTest.h"

ZipSearchWalk::ZipSearchWalk(ZipSearchCriteria criteria) : criteria_(std::move(criteria)) {
  std::string start = criteria_.startFolder;
  // Every stored folder path ends in '/', so entry names are appended directly. An empty start
  // folder leaves nothing pending, and the first Step finishes.
  if (!start.empty() && start.back() != '/') start += '/';
  if (!start.empty()) pending_.push_back(std::move(start));
}

ZipSearchWalk::~ZipSearchWalk() { CloseFolder(); }

bool ZipSearchWalk::TakeFolderChange() {
  const bool changed = folderChanged_;
  folderChanged_ = false;
  return changed;
}

void ZipSearchWalk::CloseFolder() {
  if (folder_ != nullptr) closedir(folder_);
  folder_ = nullptr;
}

// Opens the next pending folder that can be listed and was not seen before;
// false when none is left.
bool ZipSearchWalk::OpenNextFolder() {
  while (!pending_.empty()) {
    // Taking from the back makes the walk go depth-first into the most recently queued subfolder.
    std::string path = std::move(pending_.back());
    pending_.pop_back();
    // The start folder may be a symlink the user chose; below it none is followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (startFolderOpened_ ? O_NOFOLLOW : 0);
    const bool isStart = !startFolderOpened_;
    startFolderOpened_ = true;
    const int fd = open(path.c_str(), flags);
    if (fd < 0) continue;  // unreadable folders are skipped silently
    struct stat st {};
    // A folder already listed under another path, such as through a bind mount or a loop, is
    // closed and skipped.
    if (fstat(fd, &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second) {
      close(fd);
      continue;
    }
    // On success the directory stream owns fd, and CloseFolder's closedir releases it; on failure
    // fd is closed here.
    folder_ = fdopendir(fd);
    if (folder_ == nullptr) {
      close(fd);
      continue;
    }
    folderPath_ = std::move(path);
    // Drops the trailing '/': /data/zips/ becomes /data/zips, while the root / stays as it is.
    currentFolder_ = folderPath_.size() > 1 ? folderPath_.substr(0, folderPath_.size() - 1)
                                            : folderPath_;
    // Opening the start folder sets no change, so TakeFolderChange reports only subfolders.
    if (!isStart) folderChanged_ = true;
    return true;
  }
  return false;
}

void ZipSearchWalk::ConsiderFile(const std::string& name, const struct stat& st,
                                 std::vector<FoundZipRecord>* found) {
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // An empty file is never reported. For the minimum and maximum, a limit of 0 turns its test off.
  if (size == 0) return;
  if (criteria_.minimumBytes != 0 && size < criteria_.minimumBytes) return;
  if (criteria_.maximumBytes != 0 && size > criteria_.maximumBytes) return;
  if (!criteria_.containsPattern.empty()) {
    const ZipContainsResult contains = ZipContainsFile(folderPath_ + name, criteria_.containsPattern);
    if (contains == ZipContainsResult::Damaged) {
      constexpr size_t kNamedDamaged = 100;  // the rest only counted
      // Every damaged archive is counted, but only the first 100 paths are kept.
      if (++damagedCount_ <= kNamedDamaged) damaged_.push_back(folderPath_ + name);
      return;
    }
    if (contains == ZipContainsResult::NoMatch) return;
  }
  ++foundCount_;
  found->push_back({name, folderPath_, size, static_cast<int64_t>(st.st_mtime)});
}

void ZipSearchWalk::HandleEntry(const dirent& entry, std::vector<FoundZipRecord>* found) {
  const char* name = entry.d_name;
  if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
  const int dirFd = dirfd(folder_);
  unsigned char type = entry.d_type;
  struct stat st {};
  bool haveStat = false;
  // Some file systems give no type in the entry, so the type comes from lstat, which does not
  // follow links.
  if (type == DT_UNKNOWN) {
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    haveStat = true;
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK
                                        : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) {
    // Subfolders are queued only when recursion is on. A symlink never reaches this branch, so
    // linked folders are never walked.
    if (criteria_.includeSubfolders) pending_.push_back(folderPath_ + name + '/');
    return;
  }
  if (type != DT_REG && type != DT_LNK) return;
  // The cheap name test runs before any stat of a file entry.
  if (!path_text::MatchFileSpec(name, criteria_.namePattern)) return;
  // A symlink counts as the file it leads to; one that leads to a folder is never entered.
  if (type == DT_LNK || !haveStat) {
    // Follows a link, or stats a regular file whose type came from the entry, so that size and
    // time are the target's. A broken link fails here and is dropped.
    if (fstatat(dirFd, name, &st, 0) != 0) return;
  }
  if (!S_ISREG(st.st_mode)) return;
  ConsiderFile(name, st, found);
}

ZipSearchWalk::Progress ZipSearchWalk::Step(std::chrono::nanoseconds budget,
                                            std::vector<FoundZipRecord>* found) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  while (true) {
    // Stop is checked before each entry, and the open folder is closed so that no descriptor stays
    // held.
    if (stopRequested_) {
      CloseFolder();
      return Progress::Stopped;
    }
    // Once the walk has finished, later calls return Finished without touching the stack.
    if (finished_) return Progress::Finished;
    if (folder_ == nullptr && !OpenNextFolder()) {
      finished_ = true;
      return Progress::Finished;
    }
    const dirent* entry = readdir(folder_);
    if (entry == nullptr) {
      CloseFolder();
    } else {
      HandleEntry(*entry, found);
    }
    // The deadline is tested after an entry, so each call handles at least one entry even with a
    // zero budget.
    if (std::chrono::steady_clock::now() >= deadline) return Progress::Running;
  }
}

ZipSearchWalk::Progress ZipSearchWalk::Run(std::vector<FoundZipRecord>* found) {
  Progress progress;
  // Steps in 20 ms slices; the loop ends at Finished or Stopped.
  while ((progress = Step(std::chrono::milliseconds(20), found)) == Progress::Running) {
  }
  return progress;
}
