/*
 * Keeps the full file list and an editable shown copy. Remove and Reload change only the copy.
 * archivePath_ supplies the target folder from which each file's ".gz" path is made.
 */
#include "MultiFileList.h"

#include <algorithm>

#include "PathTexts.h"

MultiFileList::MultiFileList(std::vector<std::string> files, std::string archivePath)
    : files_(std::move(files)), shown_(files_), archivePath_(std::move(archivePath)) {}

void MultiFileList::Remove(std::vector<int> positions) {
  // Sorted from high to low and with duplicates removed, so each erase leaves the positions still
  // to come unshifted. For example, {1,3,1} becomes {3,1}. Out-of-range positions are skipped.
  std::sort(positions.rbegin(), positions.rend());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (const int p : positions)
    if (p >= 0 && p < static_cast<int>(shown_.size())) shown_.erase(shown_.begin() + p);
}

std::string MultiFileList::TargetFolder() const { return path_text::GetFolderPart(archivePath_); }

void MultiFileList::ChangeTargetFolder(const std::string& folder) {
  // An empty folder leaves the target unchanged.
  if (folder.empty()) return;
  std::string path = folder;
  path_text::EnsureTrailingBackslash(path);
  archivePath_ = path + path_text::GetFileNamePart(archivePath_, true);
}

std::vector<std::string> MultiFileList::ArchivePaths() const {
  std::vector<std::string> paths;
  for (const auto& file : shown_)
    paths.push_back(path_text::CombinePath(TargetFolder(), path_text::GetFileNamePart(file, true) + ".gz"));
  return paths;
}
