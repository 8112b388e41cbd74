#include "MultiFileList.h"

#include <algorithm>

#include "AppUtilities.h"

MultiFileList::MultiFileList(std::vector<std::string> files, std::string archivePath)
    : files_(std::move(files)), shown_(files_), archivePath_(std::move(archivePath)) {}

void MultiFileList::Remove(std::vector<int> positions) {
  std::sort(positions.rbegin(), positions.rend());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (const int p : positions)
    if (p >= 0 && p < static_cast<int>(shown_.size())) shown_.erase(shown_.begin() + p);
}

std::string MultiFileList::TargetFolder() const { return CAppUtilities().GetFolderPart(archivePath_); }

void MultiFileList::ChangeTargetFolder(const std::string& folder) {
  if (folder.empty()) return;
  CAppUtilities utilities;
  std::string path = folder;
  utilities.EnsureTrailingBackslash(path);
  archivePath_ = path + utilities.GetFileNamePart(archivePath_, true);
}

std::vector<std::string> MultiFileList::ArchivePaths() const {
  CAppUtilities utilities;
  std::vector<std::string> paths;
  for (const auto& file : shown_)
    paths.push_back(utilities.CombinePath(TargetFolder(), utilities.GetFileNamePart(file, true) + ".gz"));
  return paths;
}
