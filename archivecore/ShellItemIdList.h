// One file or folder as the desktop's drag and drop names it: the folder it
// lies in and its name there, its absolute path and its file:// URI.
#pragma once

#include <string>
#include <vector>

class CShellItemIdList {
 public:
  CShellItemIdList() = default;
  // From an absolute path: the folder is its parent, the name its last part.
  explicit CShellItemIdList(const std::string& path);
  // A name (it may hold "/") inside `folder`.
  CShellItemIdList(const std::string& name, const CShellItemIdList& folder);

  bool empty() const { return folder_.empty() && relative_.empty(); }
  // The folder the item lies in, with a trailing "/" ("/" for "/p").
  const std::string& GetFolder() const { return folder_; }
  // The item's name inside its folder.
  const std::string& GetRelative() const { return relative_; }
  std::string GetAbsolute() const;
  // "file://" and the absolute path, percent-encoded byte by byte.
  std::string GetUri() const;
  // The folder the item lies in, as an item of its own.
  CShellItemIdList CopyParentList() const;
  // The last part of the item's name.
  std::string CopyLastItem() const;
  // The name for showing: valid UTF-8 as it is, other bytes as U+FFFD.
  std::string GetDisplayName() const;

 private:
  std::string folder_;
  std::string relative_;
};

// "file://" followed by `absolutePath` percent-encoded (unreserved bytes and "/" kept).
std::string FileUri(const std::string& absolutePath);
// A text/uri-list: one URI per line, each ended by CRLF.
std::string WriteUriList(const std::vector<CShellItemIdList>& items);
