// The GZIP multi-file list: a GZIP archive holds one file, so adding several
// makes one archive per file. The user may drop some, bring them all back and
// choose the folder the archives go to.
#pragma once

#include <string>
#include <vector>

class MultiFileList {
 public:
  MultiFileList(std::vector<std::string> files, std::string archivePath);

  const std::vector<std::string>& shown() const { return shown_; }
  // Removes the shown items at these positions.
  void Remove(std::vector<int> positions);
  void Reload() { shown_ = files_; }
  bool CanReload() const { return shown_.size() != files_.size(); }
  bool OkEnabled() const { return !shown_.empty(); }
  // The folder where the archives are made; "&Change" sets it.
  std::string TargetFolder() const;
  void ChangeTargetFolder(const std::string& folder);
  const std::string& archivePath() const { return archivePath_; }
  // The files that stay, in list order.
  std::vector<std::string> Result() const { return shown_; }
  // One archive path per file: the file's name with ".gz" in the target folder.
  std::vector<std::string> ArchivePaths() const;

 private:
  std::vector<std::string> files_;
  std::vector<std::string> shown_;
  std::string archivePath_;
};
