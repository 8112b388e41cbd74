// The folder walk of the search program, without a display: it lists folders
// from an explicit stack and hands on every archive that passes the name, size
// and contains tests. The window steps it in short slices, so no event is ever
// handled on the walk's stack; a stop request is read between entries.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct ZipSearchCriteria {
  std::string startFolder;
  bool includeSubfolders = true;
  std::string namePattern;
  std::string containsPattern;  // empty: every archive that passes the other tests
  uint64_t minimumBytes = 0;    // 0: no limit
  uint64_t maximumBytes = 0;    // 0: no limit
};

struct FoundZipRecord {
  std::string name;
  std::string location;  // the archive's folder, ending in "/"
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970, UTC
};

class ZipSearchWalk {
 public:
  enum class Progress { Running, Finished, Stopped };

  explicit ZipSearchWalk(ZipSearchCriteria criteria);
  ~ZipSearchWalk();
  ZipSearchWalk(const ZipSearchWalk&) = delete;
  ZipSearchWalk& operator=(const ZipSearchWalk&) = delete;

  // Handles entries until `budget` has passed or the walk ends; each archive
  // found is appended to `found`.
  Progress Step(std::chrono::nanoseconds budget, std::vector<FoundZipRecord>* found);
  // Runs the walk to its end (or its stop).
  Progress Run(std::vector<FoundZipRecord>* found);
  // The next entry ends the walk with Progress::Stopped.
  void RequestStop() { stopRequested_ = true; }

  uint64_t foundCount() const { return foundCount_; }
  // Archives whose contents could not be read for the contains test: the
  // count, and the first paths.
  uint64_t damagedCount() const { return damagedCount_; }
  const std::vector<std::string>& damaged() const { return damaged_; }
  // The folder being listed, without its trailing "/".
  const std::string& currentFolder() const { return currentFolder_; }
  // True once after the walk entered another subfolder.
  bool TakeFolderChange();

 private:
  bool OpenNextFolder();
  void CloseFolder();
  void HandleEntry(const dirent& entry, std::vector<FoundZipRecord>* found);
  void ConsiderFile(const std::string& name, const struct stat& st,
                    std::vector<FoundZipRecord>* found);

  ZipSearchCriteria criteria_;
  std::vector<std::string> pending_;  // folders still to list, each ending in "/"
  std::set<std::pair<dev_t, ino_t>> visited_;
  DIR* folder_ = nullptr;
  std::string folderPath_;  // of folder_, ending in "/"
  std::string currentFolder_;
  bool folderChanged_ = false;
  bool startFolderOpened_ = false;
  bool stopRequested_ = false;
  bool finished_ = false;
  uint64_t foundCount_ = 0;
  uint64_t damagedCount_ = 0;
  std::vector<std::string> damaged_;
};
