// Each format's capability row held to its handler's code: through the engine
// library, every claimed ability works on a small fixture and every denied one
// is refused with AR_UNSUPPORTED, leaving the archive as it was.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ArchiveCapabilities.h"
#include "testing/HandlerTestSupport.h"
#include "IArchiveEngine.h"
#include "ResultCodes.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;
using handler_test::TempDir;

namespace {

// Fixture paths in kFormats are relative to this root, and each one is copied into a scratch
// folder before use, so no check ever writes to the fixture itself.
const fs::path kRoot = BRONTAL_SOURCE_ROOT;

// The host callback answers only password queries: it puts "password" into the first string and
// replies EHR_YES. It returns 0 for every code, which lets every run go on.
int AnswerPassword(int code, const char*, int, void*, OverwriteQueryInfo*, int, int,
                   std::string* strA, std::string*, int* reply) {
  if (code == EHC_QUERY_PASSWORD && strA != nullptr && reply != nullptr) {
    *strA = "password";
    *reply = EHR_YES;
  }
  return 0;
}

class FormatRows : public ::testing::Test {
 protected:
  // Each test loads its own copy of the engine library. Any ASSERT here ends the test before the
  // body runs, and TearDown still runs.
  void SetUp() override {
    const std::string path = std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so";
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << "engine library not built: " << path;
    auto instantiate =
        reinterpret_cast<InstantiateEngineFn>(dlsym(library_, "InstantiateBrontalDllEngineClass"));
    ASSERT_NE(instantiate, nullptr);
    void* object = nullptr;
    ASSERT_EQ(instantiate(&IID_IArchiveEngine, nullptr, &object), S_OK);
    engine_ = static_cast<IArchiveEngine*>(object);
    engine_->AddRef();
    // The callback is set before any call, so an encrypted fixture gets its password during
    // extraction.
    engine_->SetHostCallback(&AnswerPassword);
  }
  // The engine is released before dlclose, because its code lives in that library.
  void TearDown() override {
    if (engine_ != nullptr) engine_->Release();
    if (library_ != nullptr) dlclose(library_);
  }

  // Identification runs first, as a host would run it, and its results are thrown away. Only the
  // ListEntries code reaches the caller, through rc.
  std::vector<ArchiveItem> List(int type, const fs::path& archive, int* rc) {
    std::vector<ArchiveItem> items;
    unsigned count = 0;
    unsigned identified = 0;
    int identifiedType = 0;
    engine_->IdentifyArchive(archive.c_str(), &identified, &identifiedType);
    *rc = engine_->ListEntries(archive.c_str(), &items, &count, type);
    return items;
  }

  IArchiveEngine* engine_ = nullptr;
  void* library_ = nullptr;
};

struct FormatCase {
  int type;
  // Each fixture is copied to a file named "sample" plus this extension.
  const char* fixture;  // relative to the source root
  const char* extension;
};

const FormatCase kFormats[] = {
    {ARCHIVE_TAR, "engine/gziptar/tests/fixtures/tar_ustar.tar", ".tar"},
    {ARCHIVE_GZ, "engine/gziptar/tests/fixtures/gzip_comment.gz", ".gz"},
    {ARCHIVE_LHA, "engine/lha/tests/fixtures/lha_maclha_level0.lha", ".lha"},
    {ARCHIVE_ARJ, "engine/arj/tests/fixtures/text.arj", ".arj"},
    {ARCHIVE_CAB, "engine/cab/tests/fixtures/stored.cab", ".cab"},
    {ARCHIVE_RAR, "tests/fixtures/outside/rar-rarfile/rar5-psw.rar", ".rar"},
    {ARCHIVE_CHM, "platform/chm/tests/fixtures/small.chm", ".chm"},
};

TEST_F(FormatRows, EveryRowMatchesWhatItsHandlerDoes) {
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.fixture);
    const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(format.type);
    TempDir scratch;
    const fs::path archive = scratch.path() / (std::string("sample") + format.extension);
    // copy_file fails if the target already exists, and a fresh TempDir for each format keeps it
    // from existing.
    ASSERT_TRUE(fs::copy_file(kRoot / format.fixture, archive)) << "fixture missing";
    // A snapshot of the bytes, compared after every call that must refuse to write.
    const std::string original = WholeFile(archive);

    int rc = -1;
    const std::vector<ArchiveItem> items = List(format.type, archive, &rc);
    // A listing with no items counts as not listing, even when it returns AR_OK.
    EXPECT_EQ(caps.canList, rc == AR_OK && !items.empty()) << "list gave " << rc;
    EXPECT_EQ(caps.canTest, engine_->TestArchive(format.type, archive.c_str()) == AR_OK);

    // Encrypted entries are read with the password the host gives.
    const fs::path out = scratch.path() / "out";
    const int extracted = engine_->ExtractEntries(format.type, archive.c_str(), "*.*", out.c_str(),
                                                  "", "", 1, 1, 3);
    // Extraction counts only when it returns AR_OK and the out folder exists with something in it.
    EXPECT_EQ(caps.canExtract, extracted == AR_OK && fs::exists(out) && !fs::is_empty(out))
        << "extract gave " << extracted;

    ArchiveTotals totals;
    // Info must succeed for every type. A type without comment reading must also give an empty
    // comment.
    EXPECT_EQ(engine_->GetArchiveInfo(format.type, archive.c_str(), &totals), AR_OK);
    if (!caps.canReadComment) {
      EXPECT_EQ(totals.comment, "");
    }

    const fs::path added = scratch.path() / "added.txt";
    std::ofstream(added) << "added by the row test\n";
    const std::vector<std::string> files = {added.string()};
    const std::vector<std::string> relative = {"added.txt"};
    // A password on a type that cannot encrypt is refused before anything is written.
    if (!caps.CanEncrypt()) {
      // A password "secret" on a type that cannot encrypt must be refused, and the archive must
      // stay byte for byte as it was.
      EXPECT_EQ(engine_->AddFiles(format.type, archive.c_str(), scratch.path().c_str(), &files,
                                  &relative, "", "secret", "", "", 4, 0, 5, 1),
                AR_UNSUPPORTED);
      EXPECT_EQ(WholeFile(archive), original);
    }
    // A one-file type makes an archive of its own beside the file.
    const fs::path target =
        caps.holdsOneFile ? scratch.path() / (std::string("added.txt") + format.extension) : archive;
    const int addRc = engine_->AddFiles(format.type, target.c_str(), scratch.path().c_str(),
                                        &files, &relative, "", "", "", "", 4, 0, 5, 1);
    if (caps.canAdd) {
      EXPECT_EQ(addRc, AR_OK);
      int listRc = -1;
      const auto after = List(format.type, target, &listRc);
      EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const ArchiveItem& item) {
        return item.name.find("added.txt") != std::string::npos;
      })) << "the added file is not listed";
    } else {
      EXPECT_EQ(addRc, AR_UNSUPPORTED);
      // Only the sample archive is compared here, even when the add aimed at another target.
      EXPECT_EQ(WholeFile(archive), original);
    }

    // The fixture is copied back, so the delete works on the unchanged archive whose listing is
    // held in items.
    fs::remove(archive);
    fs::copy_file(kRoot / format.fixture, archive);
    // Without this check, items.size() - 1 below would wrap around for an empty listing.
    ASSERT_FALSE(items.empty());
    std::string victim;
    // The victim is the last entry that is not a folder. If every entry is a folder, it stays
    // empty.
    for (const ArchiveItem& item : items)
      if (!item.isFolder) victim = item.name;
    const std::vector<ArchiveSelectionItem> selection = {{victim}};
    engine_->SetSelection(&selection);
    const int deleteRc = engine_->DeleteEntries(format.type, archive.c_str(), victim.c_str(), 1);
    const std::vector<ArchiveSelectionItem> everything;
    // The selection is cleared again, so the engine keeps no narrowed selection for later calls.
    engine_->SetSelection(&everything);
    if (caps.canDelete) {
      EXPECT_EQ(deleteRc, AR_OK);
      int listRc = -1;
      // A delete must remove exactly one entry: a listing of 3 must give 2 afterwards.
      EXPECT_EQ(List(format.type, archive, &listRc).size(), items.size() - 1);
    } else {
      EXPECT_EQ(deleteRc, AR_UNSUPPORTED);
      EXPECT_EQ(WholeFile(archive), original);
    }
  }
}

// The engine has no call that writes a comment, splits an archive or encrypts:
// no engine row may claim them.
TEST(FormatRowClaims, EngineRowsClaimNothingTheEngineCannotCall) {
  // Only the capability rows are checked here, so neither the engine library nor the fixtures are
  // needed.
  for (const FormatCase& format : kFormats) {
    const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(format.type);
    EXPECT_FALSE(caps.canEditComment) << format.fixture;
    EXPECT_FALSE(caps.writesSplit) << format.fixture;
    EXPECT_FALSE(caps.CanEncrypt()) << format.fixture;
  }
}

}  // namespace
