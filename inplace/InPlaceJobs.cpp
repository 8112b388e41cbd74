/*
 * Works out what an in-place zip or unzip sends to the dispatcher, and what becomes of the files
 * around it. Destinations, requests, archive names and base folders come from the paths alone.
 * After a zip, PlanOriginalsDeletion matches each listed regular file to the entry of its stored
 * name by size and CRC, and DeleteUnchangedOriginals checks each file again just before unlinking
 * it. The text functions turn kept files and skipped entries into messages.
 */
#include "InPlaceJobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "FileDigest.h"
#include "PathTexts.h"
#include "ResultCodes.h"
#include "TextCodec.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name the zip stores a file under, as the kit names it.
std::string StoredName(const ZipJob& job, const std::string& path) {
  // With relative paths the name is the path below the base, so base /home/u/ with
  // /home/u/docs/a.txt gives docs/a.txt; a file outside the base keeps only its last component.
  const std::string name = LastComponent(path);
  if (job.relativePaths && !job.baseFolder.empty()) {
    const std::string base = WithoutTrailingSlash(job.baseFolder);
    if (base != "/") {
      if (path.compare(0, base.size() + 1, base + "/") == 0) return path.substr(base.size() + 1);
      return name;
    }
  }
  // realpath resolves links in the folder; if it fails, the stored text becomes "/" plus the name,
  // and stripping leaves just the name.
  char* real = realpath(FolderOf(path).c_str(), nullptr);
  std::string stored = real != nullptr ? std::string(real) : std::string();
  free(real);
  stored = stored == "/" ? name : stored + "/" + name;
  while (!stored.empty() && stored.front() == '/') stored.erase(0, 1);
  return stored;
}

constexpr char kNotUtf8[] =
    "its name is not valid UTF-8, so the archive lists it under another name and it cannot be matched "
    "to its entry";
constexpr char kNoEntry[] = "the archive holds no entry of its name";
constexpr char kChanged[] = "it no longer holds what the archive holds (changed since it was zipped)";

}  // namespace

std::string UnzipDestination(const std::string& archive, int number) {
  if (number == 1) return path_text::GetFolderPart(archive);
  if (number == 2)
    return path_text::GetFolderPart(archive) + path_text::GetFileNamePart(archive, false) + "/";
  return {};
}

ExtractRequest MakeUnzipArgs(const std::string& archive, const std::string& destination,
                          bool recreateFolders, bool overwrite) {
  ExtractRequest args;
  args.type = ARCHIVE_ZIP;
  args.archivePath = archive;
  args.itemList = "*.*";
  args.destination = destination;
  args.recurse = true;
  args.useFolderNames = recreateFolders;
  args.overwriteMode = overwrite ? 3 : 0;
  return args;
}

std::string ArchiveNameForItem(const std::string& path) {
  std::string name = WithoutTrailingSlash(path);
  path_text::ChangeExtension(name, ".zip");
  return name;
}

std::string FolderOf(const std::string& path) {
  return path_text::GetFolderPart(WithoutTrailingSlash(path));
}

ListNames NamesForList(const std::vector<std::string>& paths) {
  std::string basePath;
  // The last folder in the list wins; with no folder, the last path decides.
  for (const std::string& path : paths)
    if (IsFolder(path)) basePath = path;
  if (basePath.empty() && !paths.empty()) basePath = paths.back();
  ListNames names;
  names.baseFolder = FolderOf(basePath);
  const std::string folder = WithoutTrailingSlash(names.baseFolder);
  if (folder.empty() || folder == "/") {
    names.archiveName = "/NewZIP.zip";
    return names;
  }
  const std::string last = LastComponent(folder);
  const size_t dot = last.rfind('.');
  const std::string namePart = dot == std::string::npos ? last : last.substr(0, dot);
  // For example, listed /home/u/proj gives base /home/u/ and archive /home/u/u.zip; a base named
  // ".cfg" has an empty name part, so the archive is /home/.cfg.zip.
  names.archiveName = folder + (namePart.empty() ? "" : "/" + namePart) + ".zip";
  return names;
}

AddRequest MakeZipArgs(const ZipJob& job) {
  AddRequest args;
  args.type = ARCHIVE_ZIP;
  args.archivePath = job.archive;
  args.files = job.items;
  args.addAction = ARCHIVE_ADD_UPDATE;
  args.level = 7;
  args.encryption = 0;
  bool folderListed = false;
  // Recursion needs a listed folder, so a list of files only never recurses.
  for (const std::string& item : job.items) folderListed = folderListed || IsFolder(item);
  args.recurse = job.recurse && folderListed;
  if (job.relativePaths && !job.baseFolder.empty()) {
    args.pathMode = ARCHIVE_PATHS_RELATIVE;
    args.baseFolder = job.baseFolder;
    const std::string base = WithoutTrailingSlash(job.baseFolder);
    for (const std::string& item : job.items) {
      // Items outside the base, or every item when the base is "/", keep their full path.
      const bool below = base != "/" && item.compare(0, base.size() + 1, base + "/") == 0;
      args.relativeFiles.push_back(below ? item.substr(base.size() + 1) : item);
    }
  } else {
    args.pathMode = ARCHIVE_PATHS_FULL;
  }
  return args;
}

OriginalsPlan PlanOriginalsDeletion(const ZipJob& job, const std::vector<ArchiveItem>& entries) {
  std::unordered_map<std::string, const ArchiveItem*> byName;
  for (const ArchiveItem& entry : entries)
    if (!entry.isFolder) byName.emplace(entry.name, &entry);
  struct stat archive {};
  const bool archiveKnown = stat(job.archive.c_str(), &archive) == 0;
  OriginalsPlan plan;
  for (const std::string& item : job.items) {
    struct stat st {};
    // lstat with S_ISREG leaves out folders, symbolic links and missing paths.
    if (lstat(item.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The same device and inode means this is the archive itself, which is never deleted.
    if (archiveKnown && st.st_dev == archive.st_dev && st.st_ino == archive.st_ino) continue;
    const auto found = byName.find(StoredName(job, item));
    if (found == byName.end()) {
      plan.kept.push_back({item, IsValidUtf8(item) ? kNoEntry : kNotUtf8});
      continue;
    }
    const ArchiveItem& entry = *found->second;
    // The CRC arrives as hexadecimal text; text with no digits reads as 0.
    const auto crc = static_cast<uint32_t>(std::strtoul(entry.crc.c_str(), nullptr, 16));
    if (!FileHoldsEntry(item, entry.originalSize, crc)) {
      plan.kept.push_back({item, kChanged});
      continue;
    }
    plan.deletable.push_back({item, entry.originalSize, crc});
  }
  return plan;
}

size_t DeleteUnchangedOriginals(const std::vector<OriginalToDelete>& deletable,
                                std::vector<KeptOriginal>* kept) {
  size_t deleted = 0;
  for (const OriginalToDelete& file : deletable) {
    // Read again at the moment of deletion: a save while the question was open keeps the file.
    const std::optional<FileDigest> now = ReadFileDigest(file.path);
    // A file that cannot be read, has changed size or CRC, or fails FileStillAsRead is kept as
    // changed.
    if (!now || now->size != file.size || now->crc32 != file.crc32 || !FileStillAsRead(file.path, *now)) {
      kept->push_back({file.path, kChanged});
      continue;
    }
    // A failed unlink records the system's reason and goes on to the next file.
    if (::unlink(file.path.c_str()) != 0) {
      kept->push_back({file.path, std::string("it could not be deleted: ") + std::strerror(errno)});
      continue;
    }
    ++deleted;
  }
  return deleted;
}

std::string KeptOriginalsText(const std::vector<KeptOriginal>& kept) {
  constexpr size_t kShown = 10;
  std::string text = "These original file(s) were not deleted:";
  for (size_t i = 0; i < kept.size() && i < kShown; ++i)
    text += "\n'" + kept[i].path + "': " + kept[i].why;
  // For example, 13 kept files list the first 10 and end with "... and 3 more".
  if (kept.size() > kShown) text += "\n... and " + std::to_string(kept.size() - kShown) + " more";
  return text;
}

std::string KeptArchiveText(const std::string& archive, size_t skipped, const std::string& firstKept) {
  const std::string count = skipped == 1 ? "1 entry was" : std::to_string(skipped) + " entries were";
  return "The ZIP file '" + archive + "' was not deleted: " + count +
         " not unzipped, as the existing file was kept (the first: '" + firstKept +
         "'), so the archive still holds what is nowhere else.";
}

bool IsCancelResult(int rc) { return rc == AR_APP_CANCELLED || rc == AR_CANCELLED; }

std::vector<std::string> MissingFolders(const std::string& folder) {
  std::vector<std::string> missing;
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  // With only /a present, /a/b/c gives /a/b/c, then /a/b; any error other than ENOENT stops the
  // walk.
  while (!path.empty() && path != "/" && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    missing.push_back(path);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) break;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return missing;
}

void RemoveEmptyFolders(const std::vector<std::string>& deepestFirst) {
  for (const std::string& folder : deepestFirst)
    if (::rmdir(folder.c_str()) != 0) break;
}
