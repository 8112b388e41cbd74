/*
 * Note builds a tree of folder names in nodes_, found through children_ by a "parent/name" key,
 * and stores the time and mode for each node. Apply walks that tree depth-first from the root
 * descriptor, opening one name per step with openat. It stamps each folder after all its children,
 * then resets to the root node alone. Descriptors for up to eight ancestor levels stay open.
 * Higher ones are closed and remembered by device and inode, then reopened through ".." on the way
 * back and checked.
 */
#include "FolderStamps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderStamps::FolderStamps() { nodes_.emplace_back(); }

uint32_t FolderStamps::Child(uint32_t parent, std::string_view name) {
  std::string key = std::to_string(parent);
  key += '/';
  key += name;
  // The new index is offered as nodes_.size() before the push below, so it is exactly where the
  // node lands; new children go to the front of their parent's sibling list.
  const auto [found, added] = children_.try_emplace(std::move(key), static_cast<uint32_t>(nodes_.size()));
  if (!added) return found->second;
  Node node;
  node.parent = parent;
  node.name.assign(name);
  node.nextSibling = nodes_[parent].firstChild;
  nodes_[parent].firstChild = found->second;
  nodes_.push_back(std::move(node));
  return found->second;
}

void FolderStamps::Note(std::string_view relative, std::optional<EntryTime> mtime,
                        std::optional<mode_t> mode) {
  if (!mtime && !mode) return;
  uint32_t at = 0;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    // Empty components are skipped, so "a//b/" reaches the same node as "a/b".
    if (end > start) at = Child(at, relative.substr(start, end - start));
    start = end + 1;
  }
  if (at == 0) return;  // the destination itself is the user's
  nodes_[at].mtime = mtime;
  nodes_[at].mode = mode;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void Stamp(int fd, const std::optional<EntryTime>& mtime, const std::optional<mode_t>& mode) {
  if (mode) fchmod(fd, *mode);
  if (mtime) {
    const struct timespec times[2] = {{mtime->seconds, mtime->nanoseconds},
                                      {mtime->seconds, mtime->nanoseconds}};
    futimens(fd, times);
  }
}

}  // namespace

void FolderStamps::Apply(int rootFd) {
  if (nodes_.size() > 1 && rootFd >= 0) {
    // The first few folders above the one open are held open, so going back up
    // to them costs nothing; above those, ".." is checked to lead back to each.
    constexpr size_t kHeldLevels = 8;
    std::vector<int> held;  // per level above: its descriptor, or -1 when let go
    std::vector<struct stat> above;  // the folders let go, outermost first
    // A duplicate, so closing descriptors during the walk never closes the caller's rootFd.
    int fd = dup(rootFd);
    uint32_t node = 0;
    uint32_t next = nodes_[0].firstChild;  // the child to enter next
    while (fd >= 0) {
      if (next != kNone) {
        // O_NOFOLLOW makes a link standing where a folder was fail to open, so it and everything
        // below it is left unstamped.
        const int child = openat(fd, nodes_[next].name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          next = nodes_[next].nextSibling;
          continue;
        }
        if (held.size() < kHeldLevels) {
          held.push_back(fd);
        } else {
          struct stat here;
          if (fstat(fd, &here) != 0) {
            close(child);
            next = nodes_[next].nextSibling;
            continue;
          }
          above.push_back(here);
          held.push_back(-1);
          close(fd);
        }
        fd = child;
        node = next;
        next = nodes_[node].firstChild;
        continue;
      }
      // The root, with no children left, ends the walk; the destination itself is never stamped.
      if (node == 0) break;
      // The folder is stamped only on the way up, after its children, whose own stamping and
      // writes must not follow its time or mode.
      Stamp(fd, nodes_[node].mtime, nodes_[node].mode);
      const int parent = held.back();
      held.pop_back();
      if (parent >= 0) {
        close(fd);
        fd = parent;
      } else {
        const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat there;
        close(fd);
        fd = up;
        // A ".." that is not the remembered folder (it was moved) stops the walk, leaving all
        // remaining folders unstamped.
        if (up < 0 || fstat(up, &there) != 0 || !SameFile(there, above.back())) break;
        above.pop_back();
      }
      next = nodes_[node].nextSibling;
      node = nodes_[node].parent;
    }
    if (fd >= 0) close(fd);
    // After an early stop, ancestors still held open are closed here.
    for (const int open : held)
      if (open >= 0) close(open);
  }
  // Reset to the root alone, so the object can collect notes for another run.
  nodes_.resize(1);
  nodes_[0] = Node();
  children_.clear();
}
