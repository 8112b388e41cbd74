// The folders an archive's entries imply. Each folder keeps its own name and
// its parent's number, so a path thousands of folders deep costs its names
// once, not once for every level above it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "EntryTable.h"

class FolderTree {
 public:
  using Id = uint32_t;
  static constexpr Id kRoot = 0;

  FolderTree();
  // A copy's keys point at its own names.
  FolderTree(const FolderTree& other);
  FolderTree& operator=(const FolderTree& other);
  FolderTree(FolderTree&&) = default;
  FolderTree& operator=(FolderTree&&) = default;

  // Every folder the entries name or imply, in first-seen order.
  static FolderTree FromEntries(const EntryTable& entries);

  // Folders, the root included.
  size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.size() <= 1; }
  const std::string& name(Id folder) const { return nodes_[folder].name; }
  Id parent(Id folder) const { return nodes_[folder].parent; }
  const std::vector<Id>& children(Id folder) const { return nodes_[folder].children; }
  // The folder's path in the list's form, "a/b/" (empty for the root).
  std::string Path(Id folder) const;
  // The folder of `path` ("/" between folders, leading, doubled or trailing ones or not).
  std::optional<Id> Find(std::string_view path) const;
  // The child `name` of `parent`, made when it is new.
  Id Add(Id parent, std::string_view name);
  // Every folder's path, parents before children, in first-seen order (the root left out).
  std::vector<std::string> Paths() const;

 private:
  struct Node {
    std::string name;
    Id parent = kRoot;
    std::vector<Id> children;
  };
  struct ChildKey {
    Id parent;
    std::string_view name;  // into the node's own name: nodes never move
    bool operator==(const ChildKey&) const = default;
  };
  struct ChildKeyHash {
    size_t operator()(const ChildKey& key) const;
  };
  std::optional<Id> FindChild(Id parent, std::string_view name) const;
  void IndexChildren();

  std::deque<Node> nodes_;
  std::unordered_map<ChildKey, Id, ChildKeyHash> childOf_;
};
