// The temporary files and folders a utility object (or a program) made; they are
// deleted when the list is destroyed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FileDigest.h"

struct TempFileEntry {
  int kind;  // 0 a file, 1 a folder with everything below it
  int flag;
  std::string path;
};

class CTempFileList {
 public:
  enum Kind { kFile = 0, kFolder = 1 };

  CTempFileList() = default;
  ~CTempFileList() { DeleteAll(); }
  CTempFileList(const CTempFileList&) = delete;
  CTempFileList& operator=(const CTempFileList&) = delete;

  void Add(std::string_view path, int kind, int flag = 1);
  // Deletes every recorded file and folder that is still there as the kind it was
  // recorded as. Entries stay listed. A watched file that was changed is never
  // deleted: it is moved to the kept copies' folder first (keptFiles() names
  // it there). False when the list is empty.
  bool DeleteAll();
  const std::vector<TempFileEntry>& entries() const { return entries_; }

  // A file in a listed folder the user may change (a viewed copy): what it
  // holds now is what DeleteAll compares with.
  void Watch(const std::string& file);
  void Unwatch(const std::string& file);
  // The watched files still there whose bytes differ from when they were watched.
  std::vector<std::string> ChangedFiles() const;
  // Where DeleteAll moved the changed files it kept.
  const std::vector<std::string>& keptFiles() const { return kept_; }

 private:
  struct WatchedFile {
    std::string path;
    FileDigest digest;
  };
  std::vector<TempFileEntry> entries_;
  std::vector<WatchedFile> watched_;
  std::vector<std::string> kept_;
};
