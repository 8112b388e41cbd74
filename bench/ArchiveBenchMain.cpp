// archive-bench over the zip adapter's entry points (ZIP and JAR).
#include "ArchiveBench.h"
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
  b.errorText = &ExtractionErrorText;
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  return RunArchiveBench(std::vector<std::string>(argv + 1, argv + argc), ZipBackEnd());
}
