/*
 * Counts, for each path, the entries landing exactly there and the entries landing below it. A
 * path leaves the map once both counts are zero, so empty() means nothing is in flight.
 */
#include "ZipPathsInFlight.h"

ZipPathsInFlight::Count& ZipPathsInFlight::At(std::string_view path) {
  auto it = counts_.find(path);
  if (it == counts_.end()) it = counts_.emplace(std::string(path), Count()).first;
  return it->second;
}

void ZipPathsInFlight::Drop(std::string_view path, uint32_t Count::*which) {
  const auto it = counts_.find(path);
  // Paths never added and counts already at zero are ignored, so a Remove without a matching Add
  // cannot wrap a count.
  if (it == counts_.end() || it->second.*which == 0) return;
  --(it->second.*which);
  if (it->second.exact == 0 && it->second.below == 0) counts_.erase(it);
}

void ZipPathsInFlight::Add(std::string_view path) {
  // For "a/b/c", exact is raised at "a/b/c" and below is raised at "a" and "a/b".
  ++At(path).exact;
  for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
    ++At(path.substr(0, slash)).below;
}

void ZipPathsInFlight::Remove(std::string_view path) {
  Drop(path, &Count::exact);
  for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
    Drop(path.substr(0, slash), &Count::below);
}

bool ZipPathsInFlight::Touches(std::string_view path) const {
  if (counts_.empty()) return false;
  // Any entry in the map means the path is an entry or a folder above one. A prefix with a nonzero
  // exact count means the path lies below an entry.
  if (counts_.find(path) != counts_.end()) return true;
  for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const auto it = counts_.find(path.substr(0, slash));
    if (it != counts_.end() && it->second.exact != 0) return true;
  }
  return false;
}
