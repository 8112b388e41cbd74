#include "ZipBackend.h"

#include <sys/stat.h>

#include "ZipAdapter.h"

namespace {

// The zip kit takes a folder as its contents, "folder/*.*".
std::vector<std::string> AsKitItems(const std::vector<std::string>& paths,
                                    const std::string& baseFolder) {
  std::vector<std::string> items;
  items.reserve(paths.size());
  for (const auto& path : paths) {
    const std::string onDisk =
        baseFolder.empty() || (!path.empty() && path[0] == '/') ? path : baseFolder + "/" + path;
    struct stat st {};
    // lstat does not follow links, so a link to a folder is passed as a plain item, and a path
    // that cannot be read is treated as a file.
    const bool folder = lstat(onDisk.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    items.push_back(folder ? path + "/*.*" : path);
  }
  return items;
}

}  // namespace

ZipEntryPoints MakeZipEntryPoints() {
  ZipEntryPoints z;
  z.countEntries = [](const std::string& path, unsigned* count) {
    int n = 0;
    const int rc = ZipCountEntries(nullptr, nullptr, path.c_str(), &n);
    *count = n < 0 ? 0u : static_cast<unsigned>(n);
    return rc;
  };
  z.listEntries = [](const std::string& path, std::vector<ArchiveItem>* items, unsigned* count,
                     EngineHostCallback callback) {
    return ZipListEntries(nullptr, nullptr, path.c_str(), items, count, callback);
  };
  z.listEntriesTo = [](const std::string& path, const ArchiveItemSink& sink, unsigned* count,
                       EngineHostCallback callback) {
    return ZipListEntriesTo(nullptr, nullptr, path.c_str(), sink, count, callback);
  };
  z.addFiles = [](const AddFilesArgs& a, EngineHostCallback callback) {
    std::string base = a.baseFolder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::vector<std::string> fileList, relativeList;
    // Path mode 0 is used together with a base folder; when no relative names are given, the files
    // themselves serve as the names inside that folder.
    if (a.pathMode == 0 && !base.empty()) {
      // Relative mode: the base folder's contents, restricted to the chosen names.
      fileList = {base + "/*.*"};
      relativeList = AsKitItems(a.relativeFiles.empty() ? a.files : a.relativeFiles, base);
    } else {
      // Any other case passes the files as given, with folders checked at their own paths.
      fileList = AsKitItems(a.files, "");
    }
    return ZipAddFiles(nullptr, nullptr, a.archivePath.c_str(), fileList, relativeList,
                       a.comment.c_str(), a.password.c_str(), a.encryption,
                       base.c_str(), a.volumeSize.c_str(), a.addAction, a.pathMode, a.level,
                       a.recurse ? 1 : 0, a.boost ? 1 : 0, callback, a.replaceArchive);
  };
  z.testArchive = [](const std::string& path, const std::string& password,
                     EngineHostCallback callback) {
    return ZipTestArchive(nullptr, nullptr, path.c_str(), password.c_str(), callback);
  };
  z.extractFiles = [](const ExtractArgs& a, EngineHostCallback callback) {
    return ZipExtractFiles(nullptr, nullptr, a.archivePath.c_str(), a.fileSpec.c_str(),
                           a.destination.c_str(), a.filterList.c_str(), a.password.c_str(),
                           a.recurse ? 1 : 0, 1, a.useFolderNames ? 1 : 0, a.overwriteMode,
                           callback);
  };
  z.deleteEntries = [](const std::string& path, const std::string& fileSpec, bool recurse,
                       EngineHostCallback callback) {
    return ZipDeleteEntries(nullptr, nullptr, path.c_str(), fileSpec.c_str(), recurse ? 1 : 0,
                            callback);
  };
  z.deleteEntryNames = [](const std::string& path, const std::vector<std::string>& names,
                          EngineHostCallback callback) {
    // The names are passed to the kit as a list rather than as one file spec.
    return ZipDeleteEntryNames(nullptr, nullptr, path.c_str(), names, callback);
  };
  z.getArchiveInfo = [](const std::string& path, ArchiveTotals* totals) {
    return ZipGetArchiveInfo(nullptr, nullptr, path.c_str(), totals);
  };
  z.readComment = [](const std::string& path, std::string* comment) {
    return ZipReadComment(nullptr, nullptr, path.c_str(), comment);
  };
  return z;
}
