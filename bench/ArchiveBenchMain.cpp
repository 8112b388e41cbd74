// archive-bench over the zip adapter's entry points (ZIP and JAR).
#include <filesystem>

#include "ArchiveBench.h"
#include "DynaZipCommand.h"
#include "ResultCodes.h"
#include "ZipAdapter.h"

namespace {

BenchBackEnd ZipBackEnd() {
  BenchBackEnd b;
  b.list = [](const std::string& archive, std::vector<ArchiveItem>* items, EngineHostCallback cb) {
    unsigned count = 0;
    return ZipListEntries(nullptr, nullptr, archive.c_str(), items, &count, cb);
  };
  b.test = [](const std::string& archive, const std::string& password, EngineHostCallback cb) {
    return ZipTestArchive(nullptr, nullptr, archive.c_str(), password.c_str(), cb);
  };
  b.extract = [](const BenchExtract& r, EngineHostCallback cb) {
    return ZipExtractFiles(nullptr, nullptr, r.archive.c_str(), r.fileSpec.c_str(),
                           r.folder.c_str(), "", r.password.c_str(), 1, 1, 1, r.overwriteMode, cb);
  };
  b.add = [](const BenchAdd& r, EngineHostCallback cb) {
    // As the add dialogs hand them over: a folder as its contents, relative mode
    // as the current folder's contents restricted to the named items.
    std::vector<std::string> items;
    for (const auto& f : r.files) {
      std::error_code ec;
      items.push_back(std::filesystem::is_directory(f, ec) ? f + "/*.*" : f);
    }
    std::string base, fileList = ZipListText(items), relativeList;
    if (r.pathMode == 0) {
      base = std::filesystem::current_path().string();
      fileList = ZipListText({base + "/*.*"});
      relativeList = ZipListText(items);
    }
    return ZipAddFiles(nullptr, nullptr, r.archive.c_str(), fileList.c_str(), relativeList.c_str(),
                       "", r.password.c_str(), r.encryption, base.c_str(), r.volumeSize.c_str(),
                       r.action, r.pathMode, r.level, 1, 0, cb);
  };
  b.remove = [](const std::string& archive, const std::string& spec, EngineHostCallback cb) {
    return ZipDeleteEntries(nullptr, nullptr, archive.c_str(), spec.c_str(), 0, cb);
  };
  b.errorText = &ExtractionErrorText;
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  return RunArchiveBench(std::vector<std::string>(argv + 1, argv + argc), ZipBackEnd());
}
