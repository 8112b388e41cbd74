// The kinds the dialogs offer come from the table of kinds, and the real back
// ends keep the table's promises: every kind offered opens, and every kind the
// new-archive dialog offers is created the way the dialog creates it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "AddPlan.h"
#include "TemporaryFolders.h"
#include "EngineLoader.h"
#include "NewArchivePlan.h"
#include "OperationsTestSupport.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// The extensions a file-dialog filter's patterns name, lower case, in order.
std::vector<std::string> FilterExtensions(const std::string& filter) {
  std::vector<std::string> fields;
  std::stringstream in(filter);
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  std::vector<std::string> extensions;
  for (size_t i = 1; i < fields.size(); i += 2) {
    std::stringstream patterns(fields[i]);
    for (std::string pattern; std::getline(patterns, pattern, ';');) {
      if (pattern == "*") continue;  // "All Files"
      std::string extension = pattern.substr(pattern.find('.') == std::string::npos ? 0 : pattern.find('.'));
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        extensions.push_back(extension);
    }
  }
  return extensions;
}

// One archive of each kind; the copy's name gives the kind, as it does on disk.
const std::map<std::string, std::string>& Samples() {
  static const std::map<std::string, std::string> samples = {
      {".zip", "platform/zipkit/tests/fixtures/folders.zip"},
      {".zipx", "platform/zipkit/tests/fixtures/folders.zip"},
      {".jar", "platform/zipkit/tests/fixtures/folders.zip"},
      {".gz", "engine/gziptar/tests/fixtures/gzip_named.gz"},
      {".tgz", "engine/gziptar/tests/fixtures/tar_small.tgz"},
      {".lzh", "tests/fixtures/outside/lha-lhasa/explzh_723/h0_lh5.lzh"},
      {".lhz", "tests/fixtures/outside/lha-lhasa/explzh_723/h0_lh5.lzh"},
      {".lha", "engine/lha/tests/fixtures/lha_maclha_level0.lha"},
      {".tar", "engine/gziptar/tests/fixtures/tar_ustar.tar"},
      {".gtar", "engine/gziptar/tests/fixtures/tar_ustar.tar"},
      {".gem", "engine/gziptar/tests/fixtures/tar_ustar.tar"},
      {".arj", "engine/arj/tests/fixtures/method4.arj"},
      {".cab", "engine/cab/tests/fixtures/mszip.cab"},
      {".rar", "tests/fixtures/outside/rar-rarfile/rar15-comment.rar"},
      {".chm", "platform/chm/tests/fixtures/small.chm"},
  };
  return samples;
}

// The names `tar tzf` lists in a gzip-compressed tar, one a line, sorted.
std::string TarListing(const std::string& path) {
  std::string command = "tar tzf '" + path + "' 2>&1 | sort";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "(tar did not start)";
  std::string out;
  char buffer[256];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

class OfferedKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loader_.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << loader_.error();
    folder_ = folder_tree::CreateTempFolder(temps_);  // removed with temps_
    ASSERT_FALSE(folder_.empty());
  }

  ArchiveOperationDispatcher Dispatcher() {
    return ArchiveOperationDispatcher(MakeZipFormatHandler(), nullptr, loader_.engine());
  }

  // Identifies and lists `path`; the type found, or 0 when it does not open.
  int Open(const std::string& path, std::vector<ArchiveItem>* items) {
    ArchiveOperationDispatcher dispatcher = Dispatcher();
    unsigned count = 0;
    int type = 0;
    if (dispatcher.IdentifyArchive(path, &count, &type, nullptr) != 0) return 0;
    if (dispatcher.ListEntries(path, items, &count, &type, nullptr) != 0) return 0;
    return type;
  }

  EngineLoader loader_;
  CTempFileList temps_;
  std::string folder_;
};

TEST(OfferedKindFilters, OfferOnlyKindsOfTheTableAndOnlyWhatOpens) {
  const std::vector<std::string> opened = FilterExtensions(OpenArchiveFilterText());
  for (const std::string& filter : {OpenArchiveFilterText(), NewArchiveFilterText(), ArchiveFilterText()}) {
    const auto extensions = FilterExtensions(filter);
    EXPECT_FALSE(extensions.empty()) << filter;
    for (const std::string& extension : extensions) {
      EXPECT_NE(FindArchiveTypeReadAs(extension), nullptr) << extension << " is offered but not in the table";
      EXPECT_NE(std::find(opened.begin(), opened.end(), extension), opened.end())
          << extension << " is offered but the open dialog cannot open it";
    }
  }
  // What users could open before stays offered.
  for (const char* extension : {".zip", ".jar", ".gz", ".tgz", ".lzh", ".lha", ".lhz", ".tar", ".arj", ".cab",
                                ".rar", ".chm"})
    EXPECT_NE(std::find(opened.begin(), opened.end(), extension), opened.end()) << extension;
}

TEST_F(OfferedKinds, EveryKindTheOpenDialogOffersOpens) {
  for (const std::string& extension : FilterExtensions(OpenArchiveFilterText())) {
    const auto sample = Samples().find(extension);
    ASSERT_NE(sample, Samples().end()) << "no sample for " << extension;
    const std::string path = folder_ + "sample" + extension;
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/" + sample->second, path);
    std::vector<ArchiveItem> items;
    const int type = Open(path, &items);
    EXPECT_TRUE(ArchiveCapabilitiesOf(type).canList) << extension << " does not open";
    EXPECT_FALSE(items.empty()) << extension;
    // A kind with its own reader is reported as itself (.tgz is read as GZIP data).
    const ArchiveTypeRow* row = FindArchiveTypeReadAs(extension);
    if (ArchiveCapabilitiesOf(row->code).canList) {
      EXPECT_EQ(type, row->code) << extension;
    }
  }
}

TEST_F(OfferedKinds, EveryKindTheNewArchiveDialogOffersIsCreated) {
  const std::string source = folder_ + "source/";
  fs::create_directories(source);
  { std::ofstream(source + "a.txt") << "some text to keep\n"; }
  { std::ofstream(source + "b.txt") << "not chosen\n"; }
  const auto kinds = NewArchiveKinds();
  ASSERT_FALSE(kinds.empty());
  for (int index = 1; index <= static_cast<int>(kinds.size()); ++index) {
    const NewArchiveChoice choice = ChooseNewArchive(folder_ + "new" + std::to_string(index), index);
    const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(choice.type);
    ASSERT_TRUE(caps.canAdd) << choice.path << ": offered but cannot be written";
    std::vector<ArchiveItem> items;
    // A kind that can be empty is made empty first, as the dialog does without Continue.
    if (caps.CanBeEmpty()) {
      ASSERT_TRUE(CreateEmptyArchive(choice.path, choice.type)) << choice.path;
      EXPECT_EQ(Open(choice.path, &items), choice.type) << choice.path;
      EXPECT_TRUE(items.empty()) << choice.path;
    } else {
      EXPECT_FALSE(CreateEmptyArchive(choice.path, choice.type)) << choice.path;
    }
    ArchiveOperationDispatcher dispatcher = Dispatcher();
    RecordingHost host;
    const AddPlan plan = BuildAddPlan(choice.type, choice.path, BuildAddSelection(source, {source + "a.txt"}),
                                      AddOptions{}, nullptr);
    ASSERT_EQ(Reported(host, RunAdd(host, &dispatcher, plan)).result, 0) << choice.path;
    // A kind that holds one file makes an archive of each, named after it, beside the chosen name.
    const std::string made = caps.holdsOneFile ? folder_ + "a.txt" + FindArchiveTypeByCode(choice.type)->extension
                                               : choice.path;
    items.clear();
    if (!caps.canList) {
      // Read back as another kind (a TGZ as GZIP data): the outside tool tells what it holds.
      EXPECT_EQ(Open(made, &items), ARCHIVE_GZ) << made;
      EXPECT_EQ(TarListing(made), "a.txt\n") << made;
      continue;
    }
    EXPECT_EQ(Open(made, &items), choice.type) << made;
    ASSERT_EQ(items.size(), 1u) << made << ": the chosen file alone";
    EXPECT_EQ(items[0].name, "a.txt") << made;
    EXPECT_EQ(items[0].originalSize, 18u) << made;
  }
}

TEST_F(OfferedKinds, AddingToACompressedTarKeepsWhatItHeld) {
  const std::string source = folder_ + "source/";
  fs::create_directories(source + "sub");
  { std::ofstream(source + "a.txt") << "first\n"; }
  { std::ofstream(source + "sub/b.txt") << "second\n"; }
  const std::string archive = folder_ + "both.tgz";
  for (const char* name : {"a.txt", "sub/b.txt"}) {
    ArchiveOperationDispatcher dispatcher = Dispatcher();
    RecordingHost host;
    const AddPlan plan = BuildAddPlan(ARCHIVE_TGZ, archive, BuildAddSelection(source, {source + name}),
                                      AddOptions{}, nullptr);
    ASSERT_EQ(Reported(host, RunAdd(host, &dispatcher, plan)).result, 0) << name;
  }
  EXPECT_EQ(TarListing(archive), "a.txt\nsub/b.txt\n");
  // Nothing of the work is left beside it.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(folder_)) beside.push_back(entry.path().filename());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"both.tgz", "source"}));
}

}  // namespace
