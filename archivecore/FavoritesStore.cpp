/*
 * Keeps up to 40 favourite archive paths as numbered values in the "Favorites" section of the
 * explorer's profile. The values are reached through the FavoriteValues interface, so the store
 * can be given another backing. Load reads numbers 0 to 39 and skips empty, missing and duplicate
 * paths. Save writes the rows from number 0 on and then deletes the numbers after them.
 */
#include "FavoritesStore.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "ArchiveRecords.h"
#include "ProgramProfile.h"

namespace {

constexpr char kFavoritesSection[] = "Favorites";

const CProgramProfile& ExplorerKey() {
  static const CProgramProfile profile(kExplorerProfileTitle);
  return profile;
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<std::string> RegistryFavoriteValues::Read(int number) const {
  const std::string path = ExplorerKey().GetString(kFavoritesSection, FavoritesStore::ValueName(number));
  // An empty stored value counts as no value.
  if (path.empty()) return std::nullopt;
  return path;
}

bool RegistryFavoriteValues::Write(int number, const std::string& path) {
  return ExplorerKey().WriteString(kFavoritesSection, FavoritesStore::ValueName(number), path);
}

bool RegistryFavoriteValues::Delete(int number) {
  return ExplorerKey().DeleteEntry(kFavoritesSection, FavoritesStore::ValueName(number));
}

FavoritesStore::FavoritesStore(FavoriteValues& values, std::function<bool(const std::string&)> fileExists)
    : values_(values), fileExists_(fileExists ? std::move(fileExists) : IsFile) {}

std::string FavoritesStore::ValueName(int number) { return "Favorite" + std::to_string(number); }

FavoritesStore::Loaded FavoritesStore::Load(const std::string& initialPath) const {
  Loaded loaded;
  for (int i = 0; i < kCapacity; ++i) {
    const std::optional<std::string> path = values_.Read(i);
    // Gaps and missing files are skipped, so rows do not keep their value numbers.
    if (!path || path->empty() || !fileExists_(*path)) continue;
    // `found` is set even when this path repeats an earlier row.
    if (!initialPath.empty() && *path == initialPath) loaded.found = true;
    if (std::find(loaded.rows.begin(), loaded.rows.end(), *path) == loaded.rows.end())
      loaded.rows.push_back(*path);
  }
  return loaded;
}

FavoritesStore::SaveResult FavoritesStore::Save(const std::vector<std::string>& rows) {
  // An oversized list is refused before anything is written.
  if (rows.size() > static_cast<size_t>(kCapacity)) return kCapacity;
  int number = 0;
  for (const std::string& path : rows) {
    // Empty rows are skipped, so the numbers stay contiguous. For example, rows {"a", "", "b"}
    // write Favorite0=a and Favorite1=b, and deletion starts at 2.
    if (path.empty()) continue;
    if (!values_.Write(number, path)) return number;
    ++number;
  }
  for (int i = number; i < kCapacity; ++i)
    if (values_.Read(i) && !values_.Delete(i)) return i;
  return -1;
}

std::string FavoritesStore::WithFilterExtension(const std::string& path, int filterIndex) {
  const ArchiveTypeRow* kind = FindArchiveTypeByFilterIndex(filterIndex);
  if (kind == nullptr) return path;
  // Matches case-blind anywhere in the path, not only at the end. For example, with the extension
  // ".zip", the path "x.ZIP.bak" is returned unchanged.
  if (Upper(path).find(Upper(kind->extension)) != std::string::npos) return path;
  return path + kind->extension;
}
