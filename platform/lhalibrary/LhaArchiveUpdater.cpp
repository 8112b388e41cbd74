/*
 * Adds files to an LHA archive or deletes members from it by writing a whole new archive into a
 * nameless copy that replaces the file at the archive's path only at the end. PlanItems, with
 * PlanFolder for folder contents, turns the command's names, wildcards and folders into a list of
 * planned members. LoadOld scans the existing archive. Rewrite then copies the bytes before the
 * first header, copies each kept member raw, writes a planned member in the place of an old one
 * with the same comparable name, and appends the remaining planned members. Commit sets the mode,
 * syncs, checks the path still holds what was read, and publishes; Delete runs the same Rewrite
 * with an empty plan.
 */
#include "LhaArchiveUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "ArchiveBehindLinks.h"
#include "ArchiveWriteLock.h"
#include "LhaArchiveReader.h"
#include "NewArchiveCopy.h"
#include "LhaArchiveWriter.h"
#include "ProcessUmask.h"
#include "ResultCodes.h"
#include "StoppableSync.h"
#include "UnLha32.h"
#include "Wildcard.h"

namespace fs = std::filesystem;

namespace {

// For a file only name and sourcePath are set; folder, modified and mode are filled in for folder
// entries and links.
struct PlannedMember {
  std::string name;
  std::string sourcePath;
  bool folder = false;
  int64_t modified = 0;
  uint32_t mode = 0;
  bool symlink = false;
  std::string linkTarget = {};
};

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// The archive being written is never added to itself.
struct FileId {
  // Identifies the archive by device and inode; inode 0 means no archive existed, and then Is
  // matches nothing.
  dev_t device = 0;
  ino_t inode = 0;
  bool Is(const fs::path& path) const {
    struct stat st {};
    // stat follows links, so a named path that is a link to the archive is recognised as the
    // archive too.
    return inode != 0 && ::stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
  }
};

// Why a file that is no regular file, folder or link is left out.
std::string NotStorable(const fs::path& path, const struct stat& st) {
  // Callers pass only what is not a regular file, folder or link, so every other kind is reported
  // as a device.
  const char* kind = S_ISFIFO(st.st_mode)   ? "a named pipe (FIFO)"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a device";
  return path.string() + ": " + kind + ", not stored";
}

// Lists `folder` and appends each entry that matches `pattern` under `prefix`; subfolders are
// entered only with command.recurse. A failed listing sets *rc (ENOENT as UNLHA_ERROR_SOURCE,
// anything else as a system error) and returns.
void PlanFolder(const fs::path& folder, const std::string& prefix, std::string_view pattern,
                const LhaCommand& command, const FileId& archive, std::vector<PlannedMember>& plan,
                std::vector<std::string>& leftOut, int* rc) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  if (ec) {
    *rc = ec.value() == ENOENT ? UNLHA_ERROR_SOURCE : UNLHA_ERROR_SYSTEM | ReadFailureCode(ec.value());
    return;
  }
  // Sorted by leaf name, so members are planned in the same order whatever order the directory
  // returns them in.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& entry : entries) {
    const std::string leaf = entry.path().filename().string();
    const fs::file_status status = entry.symlink_status(ec);
    // An entry that vanished or cannot be inspected is passed over without a report.
    if (ec) continue;
    if (fs::is_symlink(status)) {
      // Stored as the link it is, never followed. "|" ends the name in the
      // header, so a link whose name or target holds one is left out.
      if (!WildcardMatch(leaf, pattern, false)) continue;
      struct stat st {};
      const fs::path target = fs::read_symlink(entry.path(), ec);
      if (ec || ::lstat(entry.path().c_str(), &st) != 0) {
        *rc = UNLHA_ERROR_SOURCE;
        return;
      }
      const std::string name = prefix + leaf;
      if (name.find('|') != std::string::npos || target.string().find('|') != std::string::npos) {
        leftOut.push_back(entry.path().string() +
                          ": a link whose name or target holds \"|\", which an LHA header cannot hold");
        continue;
      }
      PlannedMember link{name, {}, false, st.st_mtim.tv_sec, 0777};
      link.symlink = true;
      link.linkTarget = target.string();
      plan.push_back(std::move(link));
      continue;
    }
    if (fs::is_directory(status)) {
      if (!command.recurse) continue;
      // With namesOnly a subfolder adds no path part: under prefix "docs/", folder "sub" gives
      // "docs/sub/" normally but keeps "docs/" with namesOnly.
      const std::string name = command.namesOnly ? prefix : prefix + leaf + "/";
      if (command.folderEntries && !command.namesOnly) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        plan.push_back({name, {}, true, st.st_mtim.tv_sec, st.st_mode & 07777u});
      }
      // Subfolders are entered whatever the pattern; the pattern filters leaves only.
      PlanFolder(entry.path(), name, pattern, command, archive, plan, leftOut, rc);
    } else if (fs::is_regular_file(status) && WildcardMatch(leaf, pattern, false) &&
               !archive.Is(entry.path())) {
      plan.push_back({prefix + leaf, entry.path().string()});
    } else if (!fs::is_regular_file(status) && WildcardMatch(leaf, pattern, false)) {
      struct stat st {};
      if (::lstat(entry.path().c_str(), &st) == 0) leftOut.push_back(NotStorable(entry.path(), st));
    }
  }
}

// The folders of an item as stored with -x1: "docs/sub/" for "./docs/sub/a.txt".
std::string StoredFolders(const fs::path& item) {
  std::string prefix;
  // Root, "." and ".." parts are dropped, so "../up/a.txt" stores "up/" and a stored name never
  // climbs out.
  for (const fs::path& part : item.parent_path()) {
    const std::string text = part.string();
    if (text.empty() || text == "/" || text == "." || text == "..") continue;
    prefix += text + "/";
  }
  return prefix;
}

int PlanItems(const LhaCommand& command, std::vector<PlannedMember>& plan,
              std::vector<std::string>& leftOut) {
  int rc = UNLHA_OK;
  FileId archive;
  // Read before planning so the archive cannot be planned as one of its own members.
  if (struct stat st {}; ::stat(command.archive.c_str(), &st) == 0) archive = {st.st_dev, st.st_ino};
  for (const std::string& item : command.names) {
    const fs::path named(item);
    // Relative names are found under workFolder, but stored folders come from the name as written.
    const fs::path path = command.workFolder.empty() || named.is_absolute()
                              ? named
                              : fs::path(command.workFolder) / named;
    const std::string leaf = path.filename().string();
    const std::string folders = command.keepPaths ? StoredFolders(named.lexically_normal()) : "";
    std::error_code ec;
    if (HasWildcard(leaf)) {
      // A wildcard is honoured only in the last part; its parent must be a folder.
      const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
      if (!fs::is_directory(folder, ec)) return UNLHA_ERROR_SOURCE;
      // "docs/*.*" stores the folder's own entry too, as the other writers do.
      if (command.folderEntries && !folders.empty() && (leaf == "*.*" || leaf == "*")) {
        struct stat st {};
        ::stat(folder.c_str(), &st);
        plan.push_back({folders, {}, true, st.st_mtim.tv_sec, st.st_mode & 07777u});
      }
      PlanFolder(folder, folders, leaf, command, archive, plan, leftOut, &rc);
    } else if (fs::is_directory(path, ec)) {
      fs::path folder = path.lexically_normal();
      // "docs/" normalizes to a path with an empty filename, so the parent gives "docs"; a path
      // such as "/" still has none and is refused.
      if (folder.filename().empty()) folder = folder.parent_path();
      if (folder.filename().empty()) return UNLHA_ERROR_SOURCE;
      std::string stored = command.namesOnly ? std::string() : folder.filename().string() + "/";
      if (command.keepPaths) {
        // The "x" makes StoredFolders keep the folder's own last part: "a/b" gives "a/b/".
        const std::string kept = StoredFolders(named.lexically_normal() / "x");
        if (!kept.empty()) stored = kept;
      }
      if (command.folderEntries && !stored.empty()) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        plan.push_back({stored, {}, true, st.st_mtim.tv_sec, st.st_mode & 07777u});
      }
      PlanFolder(path, stored, "*", command, archive, plan, leftOut, &rc);
    } else if (fs::is_regular_file(path, ec) && !archive.Is(path)) {
      plan.push_back({folders + leaf, path.string()});
    } else if (struct stat st {}; ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
                                  !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) {
      leftOut.push_back(NotStorable(path, st));
    } else if (struct stat st {}; ::lstat(path.c_str(), &st) != 0) {
      // Not there (or not reachable): named, and the rest is written, as zip does.
      leftOut.push_back(path.string() + ": " + std::strerror(errno));
    } else {
      // Reached by a path that exists yet was not taken above, such as the archive itself or a
      // link whose target is missing.
      return UNLHA_ERROR_SOURCE;
    }
    // A listing failure inside PlanFolder ends planning after the item.
    if (rc != UNLHA_OK) return rc;
  }
  // A name added twice keeps its last source.
  std::map<std::string, size_t> last;
  // For "a.txt" at 0 and "A.TXT" at 3 the map keeps 3, so only the entry at 3 survives, and
  // survivors keep their planned order.
  for (size_t i = 0; i < plan.size(); ++i) last[LhaComparableName(plan[i].name)] = i;
  std::vector<PlannedMember> unique;
  for (size_t i = 0; i < plan.size(); ++i)
    if (last[LhaComparableName(plan[i].name)] == i) unique.push_back(std::move(plan[i]));
  plan = std::move(unique);
  // An empty plan is UNLHA_ERROR_NO_MATCH only when nothing named was left out either.
  if (plan.empty()) return leftOut.empty() ? UNLHA_ERROR_NO_MATCH : UNLHA_ERROR_LEFT_OUT;
  return UNLHA_OK;
}

// The old archive, when there is one to keep.
struct OldArchive {
  LhaFileSource source;
  LhaScan scan;
  bool exists = false;
  ArchiveIdentity identity;  // what was at the path when it was read
};

int LoadOld(const std::string& path, OldArchive& old, bool mustExist) {
  // Taken before the file is opened, so Commit compares against the state seen at the start.
  old.identity = ArchiveIdentity::Of(path);
  struct stat st {};
  // A missing archive is an error only when it must exist (Delete); Add then creates a new one.
  if (::stat(path.c_str(), &st) != 0) return mustExist ? UNLHA_ERROR_OPEN : UNLHA_OK;
  errno = 0;
  // errno is cleared so a failure that sets none is reported as an open error.
  if (!old.source.Open(path))
    return errno == 0 || errno == ENOENT ? UNLHA_ERROR_OPEN : UNLHA_ERROR_SYSTEM | ReadFailureCode(errno);
  // An archive whose last member was deleted is the end marker alone.
  uint8_t only = 1;
  // Size 0, or a single 0 byte, counts as an archive with no members.
  const bool empty = old.source.Size() == 0 ||
                     (old.source.Size() == 1 && old.source.ReadAt(0, &only, 1) == 1 && only == 0);
  if (empty) return mustExist ? UNLHA_ERROR_NO_MATCH : UNLHA_OK;
  const int rc = LhaArchiveReader::Scan(old.source, old.scan);
  if (rc != UNLHA_OK) return rc;  // never overwrite a file that is not an LHA archive
  if (old.scan.damaged) return UNLHA_ERROR_DAMAGED;  // rewriting would lose the rest
  old.exists = true;
  return UNLHA_OK;
}

class TempArchive {
 public:
  // A failed open shows as fd() < 0, which Rewrite checks before writing.
  explicit TempArchive(const std::string& target) : target_(target) { copy_.Open(target); }
  int fd() const { return copy_.fd(); }

  // Order matters: the mode and sync come first, a stop during the sync gives UNLHA_ERROR_STOPPED,
  // and the path is checked against `read` just before publishing, so a file replaced meanwhile is
  // not overwritten.
  int Commit(unsigned mode, const ArchiveIdentity& read, const std::function<bool()>& keepGoing) {
    if (::fchmod(copy_.fd(), mode) != 0) return UNLHA_ERROR_SYSTEM | WriteFailureCode(errno);
    if (const int synced = SyncUnlessStopped(copy_.fd(), keepGoing); synced != 0)
      return synced == ECANCELED ? UNLHA_ERROR_STOPPED : UNLHA_ERROR_SYSTEM | WriteFailureCode(synced);
    if (!(ArchiveIdentity::Of(target_) == read)) return UNLHA_ERROR_CHANGED;
    if (const int published = copy_.Publish(target_); published != 0)
      return UNLHA_ERROR_SYSTEM | WriteFailureCode(published);
    return UNLHA_OK;
  }

 private:
  std::string target_;
  NewArchiveCopy copy_;  // nameless until it is published
};

// A new archive gets 0666 less the umask; an old one keeps its mode (see the Commit call).
unsigned NewFileMode() { return 0666u & ~ProcessUmask(); }

// Writes prefix, kept members (with replacements in place), new members, end.
// Files that changed while they were read go to `changed`, "PATH: why" each.
int Rewrite(const std::string& archive, OldArchive& old, const std::set<uint32_t>& dropped,
            const std::vector<PlannedMember>& plan, bool store, const LhaArchiveUpdater::Progress& progress,
            std::vector<std::string>* changed = nullptr) {
  TempArchive temp(archive);
  if (temp.fd() < 0) return UNLHA_ERROR_SYSTEM | WriteFailureCode(errno);
  const fs::path where(archive);
  LhaArchiveWriter writer(temp.fd(), where.has_parent_path() ? where.parent_path().string() : ".");
  std::function<bool()> keepGoing;
  if (progress) {
    // About what the new archive takes: the old one and the new files as they are.
    uint64_t total = old.exists ? old.source.Size() : 0;
    for (const PlannedMember& m : plan) {
      struct stat st {};
      if (!m.folder && !m.symlink && ::stat(m.sourcePath.c_str(), &st) == 0) total += static_cast<uint64_t>(st.st_size);
    }
    writer.SetKeepGoing([&progress, total](uint64_t written) { return progress(written, std::max(total, written)); });
    // During the final sync progress is reported as complete.
    keepGoing = [&progress, total] { return progress(total, total); };
  }

  std::map<std::string, size_t> planned;
  for (size_t i = 0; i < plan.size(); ++i) planned[LhaComparableName(plan[i].name)] = i;
  std::vector<bool> written(plan.size(), false);
  // A planned member is marked as written before writing, so it replaces only the first old member
  // of its name.
  auto writeNew = [&](size_t i) {
    written[i] = true;
    const PlannedMember& m = plan[i];
    if (m.symlink) return writer.AddSymlink(m.name, m.linkTarget, m.modified);
    if (m.folder) return writer.AddFolder(m.name, m.modified, m.mode);
    std::string why;
    const int rc = writer.AddFile(m.name, m.sourcePath, store, &why);
    if (!why.empty() && changed != nullptr) changed->push_back(m.sourcePath + ": " + why);
    return rc;
  };

  int rc = UNLHA_OK;
  if (old.exists) {
    // Bytes before the first header, such as a self-extractor, are copied unchanged.
    rc = writer.CopyRaw(old.source, 0, old.scan.firstHeader);
    for (const LhaMember& member : old.scan.members) {
      if (rc != UNLHA_OK) break;
      if (dropped.count(member.index) != 0) continue;
      const auto it = planned.find(LhaComparableName(member.name));
      // A replaced member takes the old one's position; later old members of the same name are
      // dropped.
      if (it != planned.end()) {
        if (!written[it->second]) rc = writeNew(it->second);
        continue;
      }
      // Header and data copied byte for byte, with no decoding.
      rc = writer.CopyRaw(old.source, member.headerOffset, member.End() - member.headerOffset);
    }
  }
  // Planned members that replaced nothing are appended in plan order.
  for (size_t i = 0; i < plan.size() && rc == UNLHA_OK; ++i)
    if (!written[i]) rc = writeNew(i);
  if (rc == UNLHA_OK) rc = writer.Finish();
  if (rc != UNLHA_OK) return rc;
  return temp.Commit(old.exists ? old.source.Mode() : NewFileMode(), old.identity, keepGoing);
}

// With recurse, "docs" also selects "docs/a.txt" but not "docsx/a.txt".
bool Selects(const LhaMember& member, const std::string& pattern, bool exact, bool recurse) {
  const std::string name = LhaComparableName(member.name);
  if (exact ? name == pattern : WildcardMatch(name, pattern, true)) return true;
  return recurse && name.size() > pattern.size() && name.compare(0, pattern.size(), pattern) == 0 &&
         name[pattern.size()] == '/';
}

}  // namespace

int LhaArchiveUpdater::Add(const LhaCommand& command, std::vector<std::string>* named, const Progress& progress) {
  std::vector<PlannedMember> plan;
  std::vector<std::string> notStored;
  const int planned = PlanItems(command, plan, notStored);
  // Set before the result is checked, so the caller sees what was left out even when planning
  // fails.
  if (named != nullptr) *named = notStored;
  if (planned != UNLHA_OK) return planned;
  const std::string archive = ArchiveBehindLinks(command.archive);
  OldArchive old;
  if (const int rc = LoadOld(archive, old, false); rc != UNLHA_OK) return rc;
  std::vector<std::string> changed;
  const int rc = Rewrite(archive, old, {}, plan, command.store, progress, &changed);
  if (rc != UNLHA_OK) return rc;
  // Told only once the archive holds them as read.
  if (named != nullptr) named->insert(named->end(), changed.begin(), changed.end());
  // Left-out files outrank changed ones in the result; both lists are in *named.
  return !notStored.empty() ? UNLHA_ERROR_LEFT_OUT : !changed.empty() ? UNLHA_ERROR_SOURCE_CHANGED : UNLHA_OK;
}

int LhaArchiveUpdater::Delete(const LhaCommand& command, std::vector<std::string>* unmatched,
                              const Progress& progress) {
  const std::string archive = ArchiveBehindLinks(command.archive);
  OldArchive old;
  if (const int rc = LoadOld(archive, old, true); rc != UNLHA_OK) return rc;
  std::set<uint32_t> dropped;
  std::vector<std::string> selectedNothing;
  for (const std::string& raw : command.names) {
    const std::string pattern = LhaComparableName(raw);
    // When a member's name equals the pattern, it is compared exactly, so a name holding "*" or
    // "?" deletes only itself.
    const bool exact = std::any_of(old.scan.members.begin(), old.scan.members.end(),
                                   [&](const LhaMember& m) { return LhaComparableName(m.name) == pattern; });
    bool selected = false;
    for (const LhaMember& member : old.scan.members) {
      if (Selects(member, pattern, exact || !HasWildcard(pattern), command.recurse)) {
        dropped.insert(member.index);
        selected = true;
      }
    }
    if (!selected) selectedNothing.push_back(raw);
  }
  // When nothing is selected the archive is not rewritten.
  if (dropped.empty()) return UNLHA_ERROR_NO_MATCH;
  const int rc = Rewrite(archive, old, dropped, {}, false, progress);
  if (rc != UNLHA_OK || selectedNothing.empty()) return rc;
  if (unmatched != nullptr) *unmatched = std::move(selectedNothing);
  // Some names matched and were deleted; the rest are returned to the caller.
  return UNLHA_NAMES_NOT_MATCHED;
}
