/*
 * Records the copies a view opened, keyed by the copy's file path, and stages a changed copy so it
 * can be added back under its entry name. Add replaces an earlier record for the same file instead
 * of duplicating it, and Find scans the list in order.
 */
#include "ViewedCopies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "PathTexts.h"

void ViewedCopies::Add(ViewedCopy copy) {
  for (ViewedCopy& known : copies_) {
    if (known.file == copy.file) {
      known = std::move(copy);
      return;
    }
  }
  copies_.push_back(std::move(copy));
}

const ViewedCopy* ViewedCopies::Find(const std::string& file) const {
  for (const ViewedCopy& copy : copies_)
    if (copy.file == file) return &copy;
  return nullptr;
}

std::string ViewedEntryName(const EntrySpecification& spec) {
  for (const auto& item : spec.selection) {
    const std::string name = path_text::GetFileNamePart(item.path, true);
    if (name.empty() || name == "*.*") continue;
    return item.path;
  }
  return {};
}

AddSelection PutBackSelection(const ViewedCopy& copy, const std::string& staging) {
  namespace fs = std::filesystem;
  // Only a name that stays inside the staging folder is staged.
  std::string relative = copy.entryName;
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  const fs::path inside = fs::path(relative).lexically_normal();
  // Leading slashes are stripped first. Then a path that normalises to empty, absolute, starting
  // with "..", or with no file name is refused; for example "a/../../x" normalises to "../x" and
  // is refused.
  if (relative.empty() || inside.is_absolute() || *inside.begin() == ".." || !inside.has_filename())
    return {};
  const fs::path target = fs::path(staging) / inside;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return {};
  // A hard link is tried first. A copy is made only if linking fails, and copy_options::none makes
  // the copy fail if the target already exists.
  if (::link(copy.file.c_str(), target.c_str()) != 0 &&
      !fs::copy_file(copy.file, target, fs::copy_options::none, ec))
    return {};
  return BuildAddSelection(staging, {target.string()});
}
