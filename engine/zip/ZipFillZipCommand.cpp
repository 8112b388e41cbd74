// The zip side of the command object: adding, deleting, comments.
#include <sys/stat.h>

#include <cctype>

#include "DynaZipCommand.h"
#include "ResultCodes.h"
#include "VolumeSize.h"
#include "ZipCallbackTranslators.h"
#include "ZipEntryNames.h"
#include "ZipFileSpec.h"

namespace {
std::string Text(const char* text) { return text != nullptr ? text : std::string(); }

// The kit takes a folder as its contents, "folder/*.*"; the requests name
// folders plainly and this file alone writes that form.
constexpr const char* kKitFolderContents = "/*.*";

// The kit takes the levels from here up as the level above it, packed with Deflate64.
constexpr int kKitDeflate64Levels = 10;

// Appends the kit's folder-contents suffix to each path that names a directory on disk. Absolute
// paths, and all paths when the base is empty, are checked as given; other paths are checked under
// baseFolder but kept relative in the result. Because lstat is used, a symbolic link to a folder
// stays a plain item, and a path that cannot be read is passed on unchanged.
std::vector<std::string> AsKitItems(const std::vector<std::string>& paths,
                                    const std::string& baseFolder) {
  std::vector<std::string> items;
  items.reserve(paths.size());
  for (const auto& path : paths) {
    const std::string onDisk =
        baseFolder.empty() || (!path.empty() && path[0] == '/') ? path : baseFolder + "/" + path;
    struct stat st {};
    const bool folder = lstat(onDisk.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    items.push_back(folder ? path + kKitFolderContents : path);
  }
  return items;
}

bool NamesFolderContents(const std::vector<std::string>& items) {
  for (const auto& item : items)
    if (item.find("*.*") != std::string::npos) return true;
  return false;
}
}  // namespace

// Leading blanks and tabs are skipped, a leading minus gives the smallest volume size and a
// leading plus is dropped. Unreadable text, or a value below kSmallestVolumeSize, also yields the
// smallest size.
uint64_t ZipVolumeSizeOf(const char* text) {
  std::string_view rest = text != nullptr ? text : "";
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '-') return kSmallestVolumeSize;
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  // Grouped as the size list shows it ("1,048,576"); a number past any real
  // disk is as good as none.
  const auto value = ReadGroupedNumber(rest);
  return value && *value >= kSmallestVolumeSize ? *value : kSmallestVolumeSize;
}

std::string ZipListText(const std::vector<std::string>& paths) {
  std::string text;
  for (const auto& path : paths) {
    if (!text.empty()) text += ' ';
    // Each path is quoted and paths are joined by single blanks, so the paths a and b c give "a"
    // "b c". An empty list gives an empty string.
    text += '"' + path + '"';
  }
  return text;
}

int DynaZipCommand::FillZipCommand(const ZipFillValues& v) {
  // The remembered status is cleared first, even when the path is missing, so a later
  // SendFinalZipStatus cannot send an earlier run's status.
  callState_.lastStatusName.clear();
  callState_.lastStatusPercent = 0;
  functionCode_ = v.function;
  // A null archive path returns -1 after functionCode_ is set and before the request is touched.
  if (v.archivePath == nullptr) return -1;

  ZipRequest& cmd = zipCommand_;
  // Every run starts from a default-built request, so nothing of a previous command carries over.
  cmd = ZipRequest();
  cmd.function = v.function;
  cmd.zipFile = v.archivePath;
  for (const auto& item : v.items)
    if (!item.empty()) cmd.items.push_back(item);
  cmd.exactNames = v.exactNames;
  if (v.exactNames) cmd.nameDecoder = &DecodeZipEntryName;
  // The volume size is only set for a plain add with non-empty text; freshen and update never
  // receive it.
  if (v.function == ZIP_ADD && !Text(v.volumeSize).empty()) cmd.volumeSize = ZipVolumeSizeOf(v.volumeSize);
  // With boost, level 6 becomes 16, which the kit takes as level 6 packed with Deflate64.
  cmd.level = v.level + (v.boost ? kKitDeflate64Levels : 0);
  cmd.replaceArchive = v.replaceArchive;

  // Encryption only when chosen for this add and with a password typed for it: a
  // password alone (the session's, for reading) never encrypts, and a choice
  // without a password is refused rather than silently ignored.
  const std::string password = Text(v.password);
  if (v.encryptionKind >= 1 && v.encryptionKind <= 4) {
    if (password.empty()) return AR_NO_PASSWORD_TO_ENCRYPT;
    cmd.encrypt = true;
    cmd.password = password;
    // Kinds 1 to 4 become aesStrength 0 to 3, so kind 4 gives 3. Any kind outside 1 to 4 leaves
    // encryption off, even when a password is present.
    cmd.aesStrength = v.encryptionKind - 1;
  }

  std::vector<std::string> relative;
  for (const auto& item : v.relativeItems)
    if (!item.empty()) relative.push_back(item);
  cmd.relativePaths = v.relativeMode;
  // In relative mode the non-empty relative items become the list the kit includes.
  if (v.relativeMode) cmd.includeFollowing = relative;
  const std::vector<std::string>& examined = v.relativeMode ? relative : cmd.items;
  cmd.recurse = v.recurse != 0 && (examined.empty() || NamesFolderContents(examined));
  cmd.noDirectoryNames = v.namesOnly;
  // A forced comment is written even when it is empty; otherwise only a non-empty one is.
  cmd.addComment = v.forceComment || !Text(v.comment).empty();
  cmd.comment = Text(v.comment);
  cmd.minorStatus = &OnZipMinorStatus;
  cmd.majorStatus = &OnZipMajorStatus;
  cmd.itemFailed = &OnZipItemFailed;
  cmd.archiveFailed = &OnZipArchiveFailed;
  cmd.itemWarning = &OnZipItemWarning;
  // The translators cast userData back to this command's callState_, which is how status and
  // failures reach this command's host.
  cmd.userData = &callState_;

  ZipKit kit;
  // A fresh ZipKit runs each request, and its return is the command's result.
  return kit.Run(cmd);
}

int DynaZipCommand::AddFiles(const char* archivePath, const std::vector<std::string>& fileList,
                             const std::vector<std::string>& relativeList, const char* comment,
                             const char* baseFolder, const char* volumeSize, int addAction,
                             int pathMode, int level, int recurse, const char* password,
                             int encryptionKind, int boost, bool replaceArchive) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.function = addAction == ZIP_FRESHEN || addAction == ZIP_UPDATE ? addAction : ZIP_ADD;
  v.items = fileList;
  v.relativeItems = relativeList;
  v.volumeSize = volumeSize;
  v.level = level;
  v.recurse = recurse;
  // Relative mode needs a non-empty base folder. Without one, the items go in as given even when
  // relative paths were asked for.
  v.relativeMode = pathMode == ARCHIVE_PATHS_RELATIVE && !Text(baseFolder).empty();
  v.namesOnly = pathMode == ARCHIVE_PATHS_NAMES_ONLY;
  v.comment = comment;
  v.password = password;
  v.encryptionKind = encryptionKind;
  v.boost = boost != 0;
  v.replaceArchive = replaceArchive;
  return FillZipCommand(v);
}

int DynaZipCommand::Add(const AddRequest& r) {
  std::string base = r.baseFolder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  ZipFillValues v;
  v.archivePath = r.archivePath.c_str();
  v.function = r.addAction == ARCHIVE_ADD_FRESHEN ? ZIP_FRESHEN
               : r.addAction == ARCHIVE_ADD_UPDATE ? ZIP_UPDATE
                                                   : ZIP_ADD;
  v.relativeMode = r.pathMode == ARCHIVE_PATHS_RELATIVE && !base.empty();
  if (v.relativeMode) {
    // The base folder's contents, restricted to the chosen names.
    v.items = {base + kKitFolderContents};
    // The names come from relativeFiles, or from files when that list is empty. Folder tests
    // resolve each name under the base folder.
    v.relativeItems = AsKitItems(r.relativeFiles.empty() ? r.files : r.relativeFiles, base);
  } else {
    // Outside relative mode, folders are detected on the paths as given.
    v.items = AsKitItems(r.files, "");
  }
  v.volumeSize = r.volumeSize.c_str();
  v.level = r.level;
  v.recurse = r.recurse ? 1 : 0;
  v.namesOnly = r.pathMode == ARCHIVE_PATHS_NAMES_ONLY;
  v.comment = r.comment.c_str();
  v.password = r.password.c_str();
  v.encryptionKind = r.encryption;
  v.boost = r.boost;
  v.replaceArchive = r.replaceArchive;
  return FillZipCommand(v);
}

int DynaZipCommand::Delete(const DeleteRequest& r) {
  // Exact names take precedence when both exact names and a pattern list are given.
  if (!r.entryNames.empty()) return DeleteEntryNames(r.archivePath.c_str(), r.entryNames);
  return DeleteEntries(r.archivePath.c_str(), r.itemList.c_str());
}

int DynaZipCommand::DeleteEntries(const char* archivePath, const char* fileSpec) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.function = ZIP_DELETE;
  // The spec text is trimmed, then split into separate patterns.
  v.items = ZipFileSpec::Split(ZipTrimListText(Text(fileSpec)));
  return FillZipCommand(v);
}

int DynaZipCommand::DeleteEntryNames(const char* archivePath, const std::vector<std::string>& names) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.function = ZIP_DELETE;
  v.items = names;
  v.exactNames = true;
  return FillZipCommand(v);
}

int DynaZipCommand::SetComment(const char* archivePath, const char* comment, int force) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.comment = comment;
  // Only the comment is set. The function stays at its default and no items are given.
  v.forceComment = force != 0;
  return FillZipCommand(v);
}
