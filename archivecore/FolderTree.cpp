/*
 * Keeps every folder that an archive's entries imply as a node in a deque, where the node's index
 * is its id and the root is id 0. A hash map from (parent id, name) to id finds a child in one
 * lookup. Its name views point into the nodes' own strings, which stay put because a deque's
 * emplace_back never moves existing elements. Add grows the deque and the map together, and
 * FromEntries feeds it each entry's folder part. A copy rebuilds the map so that its views point
 * at its own nodes.
 */
#include "FolderTree.h"

#include <algorithm>
#include <functional>

namespace {

// A "\" left in a listed name is one of its characters.
bool IsTreeSeparator(char c) { return c == '/'; }

// Calls `visit` with each non-empty component of `path`, in order.
template <typename Visit>
bool ForEachComponent(std::string_view path, Visit&& visit) {
  size_t at = 0;
  while (at < path.size()) {
    while (at < path.size() && IsTreeSeparator(path[at])) ++at;
    size_t end = at;
    while (end < path.size() && !IsTreeSeparator(path[end])) ++end;
    // A visit that returns false stops the walk, and the whole call then returns false.
    if (end > at && !visit(path.substr(at, end - at))) return false;
    at = end;
  }
  return true;
}

}  // namespace

size_t FolderTree::ChildKeyHash::operator()(const ChildKey& key) const {
  // Mixes the name's hash with the parent id; keys that hash alike are told apart by ChildKey's
  // operator==.
  return std::hash<std::string_view>()(key.name) * 31 + key.parent;
}

// The root is the only node made here: it has an empty name and parent kRoot, so Path's upward
// walk ends on it.
FolderTree::FolderTree() { nodes_.emplace_back(); }

FolderTree::FolderTree(const FolderTree& other) : nodes_(other.nodes_) { IndexChildren(); }

FolderTree& FolderTree::operator=(const FolderTree& other) {
  if (this != &other) {
    nodes_ = other.nodes_;
    IndexChildren();
  }
  return *this;
}

void FolderTree::IndexChildren() {
  childOf_.clear();
  childOf_.reserve(nodes_.size());
  // Starts at 1 because the root is no one's child and would otherwise be keyed as a child of
  // itself.
  for (Id id = 1; id < nodes_.size(); ++id) childOf_.emplace(ChildKey{nodes_[id].parent, nodes_[id].name}, id);
}

std::optional<FolderTree::Id> FolderTree::FindChild(Id parent, std::string_view name) const {
  const auto found = childOf_.find(ChildKey{parent, name});
  if (found == childOf_.end()) return std::nullopt;
  return found->second;
}

FolderTree::Id FolderTree::Add(Id parent, std::string_view name) {
  if (const auto found = FindChild(parent, name)) return *found;
  const Id id = static_cast<Id>(nodes_.size());
  Node& node = nodes_.emplace_back();
  node.name.assign(name);
  node.parent = parent;
  nodes_[parent].children.push_back(id);
  // The key views node.name, copied above, not the caller's name, which need not outlive the call.
  childOf_.emplace(ChildKey{parent, node.name}, id);
  return id;
}

std::optional<FolderTree::Id> FolderTree::Find(std::string_view path) const {
  Id at = kRoot;
  const bool found = ForEachComponent(path, [&](std::string_view name) {
    const auto child = FindChild(at, name);
    if (child) at = *child;
    return child.has_value();
  });
  if (!found) return std::nullopt;
  return at;
}

std::string FolderTree::Path(Id folder) const {
  std::vector<Id> chain;
  size_t length = 0;
  for (Id at = folder; at != kRoot; at = nodes_[at].parent) {
    chain.push_back(at);
    length += nodes_[at].name.size() + 1;
  }
  std::string path;
  path.reserve(length);
  // Chain runs child to root, so reading it backwards puts the root side first: c under b under a
  // gives "a/b/c/".
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += nodes_[*it].name;
    path += '/';
  }
  return path;
}

std::vector<std::string> FolderTree::Paths() const {
  std::vector<std::string> paths;
  // Add always makes a parent before its child, so ascending id order lists every parent before
  // its children.
  for (Id id = 1; id < nodes_.size(); ++id) paths.push_back(Path(id));
  return paths;
}

FolderTree FolderTree::FromEntries(const EntryTable& entries) {
  FolderTree tree;
  std::string_view lastStored;
  bool first = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = entries.name(i);
    // A file is an entry not flagged as a folder whose name is non-empty and does not end in "/";
    // any other entry is a folder path as a whole.
    const bool file = !entries.isFolder(i) && !name.empty() && !IsTreeSeparator(name.back());
    // The folder part as stored: a file's last component is no folder.
    std::string_view stored = name;
    if (file) {
      const size_t slash = name.find_last_of('/');
      // "a/b/c.txt" keeps "a/b/", while a top-level "c.txt" keeps "" and adds nothing below the
      // root.
      stored = name.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
    }
    // Entries come folder by folder: the same folder again adds nothing.
    if (!first && stored == lastStored) continue;
    first = false;
    lastStored = stored;
    Id at = kRoot;
    ForEachComponent(stored, [&](std::string_view part) {
      at = tree.Add(at, part);
      return true;
    });
  }
  return tree;
}
