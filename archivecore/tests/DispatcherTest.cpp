/*
 * Tests how ArchiveOperationDispatcher routes each archive operation to either a zip handler or an
 * IArchiveEngine. Both sides are fakes that log every call as a string, in order: ZipRecorder
 * builds the FakeZipHandler and RecordingEngine implements the engine. Each test compares those
 * logs with the routing it expects: ZIP and JAR go to the zip side, and the other types go to the
 * engine, with a "callback" entry before each engine operation. Identification tries the zip side
 * first for ZIP-named files and falls back to the engine when that fails. With no engine,
 * engine-bound calls return -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "ResultCodes.h"
#include "FakeZipHandler.h"

namespace {

// Host callback that ignores its arguments and returns 0. It also serves as an identity:
// RecordingEngine logs "callback" only for exactly this function, so a different callback shows up
// as "callback?".
int HostA(int, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*, std::string*,
          int*) {
  return 0;
}

// Records every call in order; identifies by a scripted answer.
class RecordingEngine : public IArchiveEngine {
 public:
  // Ordered log of engine calls, compared whole against the expected sequences.
  std::vector<std::string> calls;
  // Type reported by IdentifyArchive. GZ is the default, so a ZIP-named file that the zip side
  // rejects comes out as GZ.
  int identifyType = ARCHIVE_GZ;
  std::vector<ArchiveSelectionItem> selection;

  // COM-style stubs: AddRef and Release always return 1, so no reference count is kept here.
  HRESULT QueryInterface(const BrontalIID*, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int Reserved() override { return -1; }
  void SetHostCallback(EngineHostCallback cb) override {
    calls.push_back(cb == HostA ? "callback" : "callback?");
  }
  // Logs the item count, keeps a copy and returns a pointer to that copy; three items log
  // "selection 3".
  std::vector<ArchiveSelectionItem>* SetSelection(
      const std::vector<ArchiveSelectionItem>* s) override {
    calls.push_back("selection " + std::to_string(s->size()));
    selection = *s;
    return &selection;
  }
  std::vector<ArchiveSelectionItem>* GetSelection() override { return &selection; }
  // Always reports 4 entries, so tests can tell an engine answer (4) from a zip answer (9).
  int IdentifyArchive(const char*, unsigned* count, int* type) override {
    calls.push_back("identify");
    *count = 4;
    *type = identifyType;
    return 0;
  }
  // Always gives 2 empty items and a count of 2.
  int ListEntries(const char*, std::vector<ArchiveItem>* items, unsigned* count, int) override {
    calls.push_back("list");
    items->resize(2);
    *count = 2;
    return 0;
  }
  int TestArchive(int, const char*) override {
    calls.push_back("test");
    return 0;
  }
  // Only the overwrite mode is logged, e.g. overwriteMode 2 logs "extract 2".
  int ExtractEntries(int, const char*, const char*, const char*, const char*, const char*, int,
                     int, int overwrite) override {
    calls.push_back("extract " + std::to_string(overwrite));
    return 0;
  }
  int DeleteEntries(int, const char*, const char*, int) override {
    calls.push_back("delete");
    return 0;
  }
  // Only the number of files is logged, not their names.
  int AddFiles(int, const char*, const char*, const std::vector<std::string>* files,
               const std::vector<std::string>*, const char*, const char*, const char*,
               const char*, int, int, int, int) override {
    calls.push_back("add " + std::to_string(files->size()));
    return 0;
  }
  int GetArchiveInfo(int, const char*, ArchiveTotals*) override {
    calls.push_back("info");
    return 0;
  }
};

// The lambdas capture this, so the recorder must outlive every handler and dispatcher built from
// it. countResult sets what the zip count returns.
struct ZipRecorder {
  std::vector<std::string> calls;
  int countResult = 0;
  // Fills in count (always 9 entries), extract (logs the destination) and test (logs the
  // password).
  FakeZipHandler Points() {
    FakeZipHandler z;
    z.countEntries = [this](const std::string&, unsigned* n) {
      calls.push_back("zip count");
      *n = 9;
      return countResult;
    };
    z.extractFiles = [this](const ExtractRequest& a, EngineHostCallback) {
      calls.push_back("zip extract " + a.destination);
      return 0;
    };
    z.testArchive = [this](const std::string&, const std::string& pw, EngineHostCallback) {
      calls.push_back("zip test " + pw);
      return 0;
    };
    return z;
  }
};

}  // namespace

// ".jar" and ".ZIP" are answered by the zip side alone, whatever their case, and count 9. When the
// zip count fails (3), the engine identifies the file as GZ with count 4. Names that are not ZIP
// go straight to the engine.
TEST(Dispatcher, IdentifyTriesZipByNameThenFallsBackToTheEngine) {
  struct Case {
    const char* path;
    int zipResult;
    int expectedType;
    bool engineAsked;
  } cases[] = {
      {"a.jar", 0, ARCHIVE_JAR, false},
      {"a.ZIP", 0, ARCHIVE_ZIP, false},
      {"gz-in-disguise.zip", 3, ARCHIVE_GZ, true},
      {"a.tgz", 0, ARCHIVE_GZ, true},
      {"noext", 0, ARCHIVE_GZ, true},
  };
  // A fresh engine and recorder for each case, so every log starts empty.
  for (const auto& c : cases) {
    RecordingEngine engine;
    ZipRecorder zip;
    zip.countResult = c.zipResult;
    ArchiveOperationDispatcher d(zip.Points(), HostA, &engine);
    unsigned count = 0;
    int type = 0;
    EXPECT_EQ(d.IdentifyArchive(c.path, &count, &type, HostA), 0) << c.path;
    EXPECT_EQ(type, c.expectedType) << c.path;
    // The count shows who answered: 9 from the zip side, 4 from the engine.
    EXPECT_EQ(count, c.engineAsked ? 4u : 9u) << c.path;
    EXPECT_EQ(!engine.calls.empty(), c.engineAsked) << c.path;
    if (c.engineAsked) {
      EXPECT_EQ(engine.calls, (std::vector<std::string>{"callback", "identify"}));
    }
  }
}

// A ZIP-named file is identified by being listed; a failed listing (never a
// stopped one) is dropped and the file identified the usual way.
TEST(Dispatcher, IdentifyAndListReadsAZipOnce) {
  struct Case {
    const char* path;
    // A failed walk is followed by a zip count; only when that also fails is the engine asked,
    // which is why the disguised case needs both at 3.
    int walkResult;  // what the zip listing gives after handing one entry on
    int countResult;
    int result, type;
    std::vector<std::string> zipCalls, engineCalls;
    // restarts counts how often the dispatcher told the caller to drop items already received;
    // itemsKept counts the items delivered after the last restart.
    int restarts, itemsKept;
  } cases[] = {
      {"a.zip", 0, 0, 0, ARCHIVE_ZIP, {"zip walk"}, {}, 0, 1},
      {"a.JAR", 0, 0, 0, ARCHIVE_JAR, {"zip walk"}, {}, 0, 1},
      {"gz-in-disguise.zip", 3, 3, 0, ARCHIVE_GZ, {"zip walk", "zip count"},
       {"callback", "identify", "callback", "list"}, 1, 2},
      {"stopped.zip", AR_APP_CANCELLED, 0, AR_APP_CANCELLED, ARCHIVE_ZIP, {"zip walk"}, {}, 0, 1},
      {"a.tar", 0, 0, 0, ARCHIVE_TAR, {}, {"callback", "identify", "callback", "list"}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingEngine engine;
    // The engine calls the TAR case TAR and everything else GZ.
    engine.identifyType = c.type == ARCHIVE_TAR ? ARCHIVE_TAR : ARCHIVE_GZ;
    ZipRecorder zip;
    zip.countResult = c.countResult;
    FakeZipHandler points = zip.Points();
    // Replaces the walk: it hands one item to the sink before returning walkResult, so a failure
    // after partial delivery is exercised. For example, gz-in-disguise gets 1 item, 1 restart,
    // then 2 items from the engine's list.
    points.listEntriesTo = [&zip, &c](const std::string&, const ArchiveItemSink& sink, unsigned* n,
                                      EngineHostCallback) {
      zip.calls.push_back("zip walk");
      sink(ArchiveItem());
      *n = 1;
      return c.walkResult;
    };
    ArchiveOperationDispatcher d(std::move(points), HostA, &engine);
    int items = 0, restarts = 0;
    unsigned count = 0;
    int type = 0;
    // The restart lambda uses the comma operator to count the restart and zero items together, so
    // only items after the last restart remain.
    EXPECT_EQ(d.IdentifyAndList(c.path, [&](ArchiveItem&&) { ++items; },
                                [&] { ++restarts, items = 0; }, &count, &type, HostA),
              c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(zip.calls, c.zipCalls);
    EXPECT_EQ(engine.calls, c.engineCalls);
    EXPECT_EQ(restarts, c.restarts);
    EXPECT_EQ(items, c.itemsKept);
  }
}

// The selection reaches the engine after the callback and just before extract. TAR and ARJ work
// never touches the zip side.
TEST(Dispatcher, EngineCallOrder) {
  RecordingEngine engine;
  ZipRecorder zip;
  ArchiveOperationDispatcher d(zip.Points(), HostA, &engine);
  std::vector<ArchiveSelectionItem> sel(3);
  d.SetSelection(&sel);

  ExtractRequest args;
  args.type = ARCHIVE_TAR;
  args.overwriteMode = 2;
  EXPECT_EQ(d.Extract(args), 0);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"callback", "selection 3", "extract 2"}));

  engine.calls.clear();
  EXPECT_EQ(d.TestArchive(ARCHIVE_ARJ, "a.arj", "pw"), 0);
  AddRequest add;
  add.type = ARCHIVE_TAR;
  // Paths with a space and with quotes; since the engine logs only the count, "add 2" shows both
  // arrived as two files.
  add.files = {"/a b/\"quoted\".txt", "/c"};
  EXPECT_EQ(d.AddFiles(add), 0);
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  const int type = ARCHIVE_TAR;
  // The type is passed by pointer; TAR sends the listing to the engine, which reports 2.
  EXPECT_EQ(d.ListEntries("a.tar", &items, &count, &type, HostA), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"callback", "test", "callback", "add 2",
                                                    "callback", "list"}));
  EXPECT_TRUE(zip.calls.empty());
}

// JAR extraction and ZIP testing pass the destination and password through to the zip side, and
// the engine is never asked.
TEST(Dispatcher, ZipAndJarGoToTheZipAdapter) {
  RecordingEngine engine;
  ZipRecorder zip;
  ArchiveOperationDispatcher d(zip.Points(), HostA, &engine);
  ExtractRequest args;
  args.type = ARCHIVE_JAR;
  args.destination = "/out";
  EXPECT_EQ(d.Extract(args), 0);
  EXPECT_EQ(d.TestArchive(ARCHIVE_ZIP, "a.zip", "secret"), 0);
  EXPECT_EQ(zip.calls, (std::vector<std::string>{"zip extract /out", "zip test secret"}));
  EXPECT_TRUE(engine.calls.empty());
}

// A comment is read alone where the back end can, and never looked for in a
// format that keeps none.
TEST(Dispatcher, CommentsAreReadOnlyWhereTheFormatKeepsThem) {
  RecordingEngine engine;
  ZipRecorder zip;
  FakeZipHandler points = zip.Points();
  points.readComment = [&zip](const std::string&, std::string* comment) {
    zip.calls.push_back("zip comment");
    *comment = "hello";
    return 0;
  };
  // One dispatcher serves every case, so both logs are cleared at the top of each loop.
  ArchiveOperationDispatcher d(std::move(points), HostA, &engine);
  struct Case {
    int type;
    std::vector<std::string> engineCalls, zipCalls;
    const char* comment;
  } cases[] = {
      {ARCHIVE_ZIP, {}, {"zip comment"}, "hello"},
      {ARCHIVE_TAR, {}, {}, ""},
      {ARCHIVE_CAB, {}, {}, ""},
      {ARCHIVE_GZ, {"callback", "info"}, {}, ""},
      {ARCHIVE_RAR, {"callback", "info"}, {}, ""},
  };
  for (const Case& c : cases) {
    engine.calls.clear();
    zip.calls.clear();
    // Starting from "stale" shows that ReadComment clears the output even when nothing is read.
    // For GZ and RAR the engine's info call writes no comment, so the text stays empty.
    std::string comment = "stale";
    EXPECT_EQ(d.ReadComment(c.type, "a", &comment), 0) << c.type;
    EXPECT_EQ(comment, c.comment) << c.type;
    EXPECT_EQ(engine.calls, c.engineCalls) << c.type;
    EXPECT_EQ(zip.calls, c.zipCalls) << c.type;
  }
}

// With no engine, identify, test, delete and info return -1. Listing returns 0 and leaves the
// items empty.
TEST(Dispatcher, WithoutAnEngine) {
  ZipRecorder zip;
  ArchiveOperationDispatcher d(zip.Points(), HostA, nullptr);
  unsigned count = 0;
  int type = 0;
  EXPECT_EQ(d.IdentifyArchive("a.tar", &count, &type, HostA), -1);
  EXPECT_EQ(d.TestArchive(ARCHIVE_TAR, "a.tar", ""), -1);
  EXPECT_EQ(d.DeleteEntries(ARCHIVE_LHA, "a.lha", "x", true), -1);
  ArchiveTotals totals;
  EXPECT_EQ(d.QueryInfo(ARCHIVE_CAB, "a.cab", &totals), -1);
  std::vector<ArchiveItem> items;
  const int tar = ARCHIVE_TAR;
  EXPECT_EQ(d.ListEntries("a.tar", &items, &count, &tar, HostA), 0);
  EXPECT_TRUE(items.empty());
}
