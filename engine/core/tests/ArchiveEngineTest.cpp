/*
 * Exercises CArchiveEngine against a table of FakeHandler rows for GZIP, TAR and CHM, each
 * accepting files that begin with its magic text and logging the calls that reach it. Because "GZ"
 * is a prefix of "GZTAR", tar test files also pass the GZIP probe, which lets the cases check
 * which type wins. Each Fixture holds one reference to its engine and removes its temporary folder
 * on destruction.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ArchiveEngine.h"
#include "ResultCodes.h"
#include "TempFolderPattern.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// A handler that records what reached it and accepts files holding its magic text.
struct FakeHandler : IFormatHandler {
  std::string magic;
  bool throws = false;
  FormatCapabilities caps;
  std::vector<std::string>* log;
  ExtractRequest lastExtract;

  FakeHandler(std::string m, std::vector<std::string>* l) : magic(std::move(m)), log(l) {}
  FormatCapabilities Capabilities() const override { return caps; }
  // Reports 7 entries for any file whose content starts with magic, so every successful
  // identification in the cases expects a count of 7.
  bool Identify(const std::string& path, unsigned* count) override {
    const std::string text = WholeFile(path);
    if (text.rfind(magic, 0) != 0) return false;
    *count = 7;
    return true;
  }
  // Appends one item and then throws when throws is set, so a caller can see that items appended
  // before a failure are kept.
  int List(const std::string&, std::vector<ArchiveItem>& items, EngineHostCallback) override {
    log->push_back("list " + magic);
    items.push_back(ArchiveItem{});
    if (throws) throw std::runtime_error("damaged");
    items.push_back(ArchiveItem{});
    return AR_OK;
  }
  int Test(const std::string&, EngineHostCallback cb) override {
    log->push_back(cb ? "test with callback" : "test");
    return AR_OK;
  }
  int Extract(const ExtractRequest& r) override {
    lastExtract = r;
    log->push_back("extract " + std::to_string(r.selection.size()));
    return AR_OK;
  }
  int Delete(const DeleteRequest&) override {
    log->push_back("delete");
    return AR_OK;
  }
  int Info(const std::string&, ArchiveTotals& info, std::string& comment) override {
    info.files = 3;
    info.originalTotal = 5'000'000'000LL;
    comment = "hello";
    return AR_OK;
  }
};

struct Fixture {
  std::vector<std::string> log;
  FakeHandler* gzip;
  FakeHandler* tar;
  FakeHandler* chm;
  CArchiveEngine* engine;
  fs::path dir;

  Fixture() {
    auto table = std::make_unique<FormatTable>();
    auto g = std::make_unique<FakeHandler>("GZ", &log);
    auto t = std::make_unique<FakeHandler>("GZTAR", &log);
    auto c = std::make_unique<FakeHandler>("ITSF", &log);
    t->caps.canDelete = true;
    gzip = g.get();
    tar = t.get();
    chm = c.get();
    table->Add({ARCHIVE_GZ}, std::move(g));
    table->Add({ARCHIVE_TAR}, std::move(t));
    table->Add({ARCHIVE_CHM}, std::move(c));
    engine = new CArchiveEngine(std::move(table));
    // The engine starts with a count of zero; this is the reference that ~Fixture releases,
    // destroying the engine.
    engine->AddRef();
    std::string tmpl = TempFolderPattern("engine");
    dir = mkdtemp(tmpl.data());
  }
  ~Fixture() {
    engine->Release();
    fs::remove_all(dir);
  }
  // Writes content to a file of that name inside the temporary folder, truncating any earlier one,
  // and returns its full path.
  std::string File(const std::string& name, const std::string& content) {
    std::ofstream(dir / name) << content;
    return (dir / name).string();
  }
};

// A host callback that does nothing; only its presence matters, since it makes Test log "test with
// callback".
int NullHost(int, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
             std::string*, int*) {
  return 0;
}

}  // namespace

TEST(ArchiveEngine, IdentifiesByContentThenExtension) {
  Fixture f;
  struct Case {
    const char* name;
    const char* content;
    int type;
    unsigned count;
    int rc;
  } cases[] = {
      {"a.tgz", "GZ....", ARCHIVE_GZ, 7, 0},
      {"noext", "GZ", ARCHIVE_GZ, 7, 0},
      {"a.tar", "GZTAR", ARCHIVE_TAR, 7, 0},  // gzip content, tar probe passes
      {"b.Tar", "GZ", ARCHIVE_GZ, 7, 0},      // tar probe fails: GZIP with its own count
      {"c.chm", "ITSF", ARCHIVE_CHM, 7, 0},
      // No ITSF signature: named as a kind read here, it is that kind's damage.
      {"d.chm", "XXXX", ARCHIVE_CHM, 0, AR_BAD_STRUCTURE},
      {"e.arj", "ARJ", -1, 0, -1},  // no handler for the type
      {"f.bin", "XXXX", -1, 0, -1},
  };
  // Each case writes a fresh file. "a.tgz" resolves to GZIP because the fixture has no ARCHIVE_TGZ
  // row. "e.arj" gives -1 because ARJ has no row either and its content does not start with "GZ".
  for (const auto& c : cases) {
    unsigned count = 0;
    int type = 0;
    const int rc = f.engine->IdentifyArchive(f.File(c.name, c.content).c_str(), &count, &type);
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(rc, c.rc) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
  }
  int type = 0;
  // A null path still sets *typeOut to -1 and returns 1, and a null count pointer is accepted.
  EXPECT_EQ(f.engine->IdentifyArchive(nullptr, nullptr, &type), 1);
  EXPECT_EQ(type, -1);
}

TEST(ArchiveEngine, RoutesByTypeAndRefusesUnhandled) {
  Fixture f;
  const std::string path = f.File("x.tar", "GZTAR");
  f.engine->SetHostCallback(NullHost);
  EXPECT_EQ(f.engine->TestArchive(ARCHIVE_TAR, path.c_str()), AR_OK);
  EXPECT_EQ(f.log.back(), "test with callback");
  // None of these types has a row in the fixture's table, so both calls fail in Route before any
  // handler runs.
  for (int type : {int{ARCHIVE_ARJ}, int{ARCHIVE_JAR}, int{ARCHIVE_TGZ}, 0x4242}) {
    EXPECT_EQ(f.engine->TestArchive(type, path.c_str()), -1) << type;
    EXPECT_EQ(f.engine->DeleteEntries(type, path.c_str(), "", 1), -1) << type;
  }
  // GZIP cannot delete or add here: -1 and nothing reaches the handler.
  const size_t before = f.log.size();
  // The GZIP fake keeps its default capabilities, which the test expects to refuse both delete and
  // add.
  EXPECT_EQ(f.engine->DeleteEntries(ARCHIVE_GZ, path.c_str(), "", 1), -1);
  EXPECT_EQ(f.engine->AddFiles(ARCHIVE_GZ, path.c_str(), nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, 4, 0, 5, 1),
            -1);
  EXPECT_EQ(f.log.size(), before);
  EXPECT_EQ(f.engine->DeleteEntries(ARCHIVE_TAR, path.c_str(), "", 1), AR_OK);
}

TEST(ArchiveEngine, ChmAnswersOneBeforeFirstIdentification) {
  Fixture f;
  const std::string path = f.File("c.chm", "ITSF");
  // No identification has happened yet, so the CHM gate answers 1 although the CHM fake would
  // accept this file.
  EXPECT_EQ(f.engine->TestArchive(ARCHIVE_CHM, path.c_str()), 1);
  unsigned count;
  int type;
  // Identifying an unrelated, empty file fails but still sets identifyCalled_, after which the CHM
  // call reaches the handler.
  f.engine->IdentifyArchive(f.File("other.txt", "").c_str(), &count, &type);
  EXPECT_EQ(f.engine->TestArchive(ARCHIVE_CHM, path.c_str()), AR_OK);
}

TEST(ArchiveEngine, ExtractGetsTheSelectionAndAThrowingListerGivesMinusOne) {
  Fixture f;
  const std::string path = f.File("x.tar", "GZTAR");
  std::vector<ArchiveSelectionItem> sel(2);
  sel[0].path = "a.txt";
  sel[1].path = "dir\\*.*";
  f.engine->SetSelection(&sel);
  sel.clear();  // the engine keeps its own copy
  // The password "pw" is not used by ExtractEntries; useFolderNames 0 arrives as false and
  // overwriteMode 3 as given.
  EXPECT_EQ(f.engine->ExtractEntries(ARCHIVE_TAR, path.c_str(), "", "/tmp/x", "", "pw", 1, 0, 3),
            AR_OK);
  EXPECT_EQ(f.tar->lastExtract.selection.size(), 2u);
  EXPECT_EQ(f.tar->lastExtract.selection[1].path, "dir\\*.*");
  EXPECT_FALSE(f.tar->lastExtract.useFolderNames);
  EXPECT_EQ(f.tar->lastExtract.overwriteMode, 3);

  std::vector<ArchiveItem> items;
  unsigned count = 99;
  f.tar->throws = true;
  // The fake throws after appending one item, and Route turns that exception into -1.
  EXPECT_EQ(f.engine->ListEntries(path.c_str(), &items, &count, ARCHIVE_TAR), -1);
  EXPECT_EQ(items.size(), 1u) << "entries appended before the failure stay";
}

TEST(ArchiveEngine, InfoLeavesCallersTypeAndPath) {
  Fixture f;
  ArchiveTotals totals;
  totals.type = ARCHIVE_TAR;
  totals.path = "mine";
  totals.reserved = 42;
  EXPECT_EQ(f.engine->GetArchiveInfo(ARCHIVE_TAR, f.File("x.tar", "GZTAR").c_str(), &totals),
            AR_OK);
  EXPECT_EQ(totals.type, ARCHIVE_TAR);
  EXPECT_EQ(totals.path, "mine");
  EXPECT_EQ(totals.reserved, 42);
  EXPECT_EQ(totals.files, 3);
  EXPECT_EQ(totals.originalTotal, 5'000'000'000LL);
  EXPECT_EQ(totals.comment, "hello");
}

TEST(ArchiveEngine, ReferenceCountingAndQueryInterface) {
  // A null table becomes an empty one, so this engine has no handlers; its reference count starts
  // at zero.
  auto* engine = new CArchiveEngine(nullptr);
  void* out = nullptr;
  EXPECT_EQ(engine->QueryInterface(&IID_IArchiveEngine, nullptr), E_INVALIDARG);
  const BrontalIID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(engine->QueryInterface(&other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // IUnknown yields the IArchiveEngine base and adds the first reference, so the next AddRef
  // returns 2.
  ASSERT_EQ(engine->QueryInterface(&IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IArchiveEngine*>(engine));
  EXPECT_EQ(engine->AddRef(), 2u);
  EXPECT_EQ(engine->Release(), 1u);
  EXPECT_EQ(engine->Release(), 0u);  // destroyed; ASan would catch a use after this
}
