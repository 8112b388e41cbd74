// The temporary files and folders a utility object (or a program) made; they are
// deleted when the list is destroyed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
  // recorded as. Entries stay listed. False when the list is empty.
  bool DeleteAll();
  const std::vector<TempFileEntry>& entries() const { return entries_; }

 private:
  std::vector<TempFileEntry> entries_;
};
