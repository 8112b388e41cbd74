// Times and permission bits of extracted folders, set once everything inside
// them is written: writing in a folder changes its time, and a folder without
// write permission would take nothing more. Held as a tree of names, so a deep
// path costs each of its names once and setting them needs no path longer than
// one name, nor a descriptor per level.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "EntryTime.h"

class FolderStamps {
 public:
  FolderStamps();

  // The folder at `relative` ("/"-separated, already made safe) gets these once
  // Apply runs; a later note of the same folder replaces an earlier one.
  void Note(std::string_view relative, std::optional<EntryTime> mtime, std::optional<mode_t> mode);

  // Sets every noted folder below `rootFd`, deepest first, and forgets them.
  // A folder that is no longer where it was made (moved, or a link now) is left.
  void Apply(int rootFd);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Node {
    uint32_t parent = kNone;
    uint32_t firstChild = kNone;
    uint32_t nextSibling = kNone;
    std::string name;
    std::optional<EntryTime> mtime;
    std::optional<mode_t> mode;
  };
  uint32_t Child(uint32_t parent, std::string_view name);

  std::vector<Node> nodes_;  // [0] is the destination itself
  std::unordered_map<std::string, uint32_t> children_;  // parent index + "/" + name
};
