/*
 * Exercises the gzip handler's listing, probe, extraction, testing, adding and overwrite handling
 * against fixtures and members built with zlib. Expected listings come from saved `gzip -lvN`
 * output. Host calls are checked through the process-wide Host that FreshHost resets, so each
 * TheHost() check sees only the calls since the last FreshHost. Write failures are produced in a
 * forked child under a file-size limit. Runs on every core are chosen through the
 * BRONTAL_PARALLEL_INFLATE environment variable, which the tests set and then unset.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "GzipTarHandler.h"
#include "GzipTarTestSupport.h"
#include "ResultCodes.h"
#include "WholeFile.h"

using namespace gztest;

namespace {

// 40 copies of a 45-byte line, so 1800 bytes, which is the uncompressed size the ratio check
// relies on.
std::string FoxText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "The quick brown fox jumps over the lazy dog.\n";
  return text;
}

// Fields of one `gzip -lv` row. The CRC stays as the text gzip prints so it can be compared after
// upper-casing.
struct GzipLv {
  std::string crc;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  std::string name;
};

// The second line of `gzip -lvN`: method crc month day time compressed uncompressed ratio name.
GzipLv ReadLv(const std::string& file) {
  // The header line is dropped and the fields after it are read by whitespace, so a name holding a
  // space would be cut at that space.
  std::istringstream in(WholeFile(Fixture(file)));
  std::string header, method, month, day, time, ratio;
  std::getline(in, header);
  GzipLv lv;
  in >> method >> lv.crc >> month >> day >> time >> lv.compressed >> lv.uncompressed >> ratio >>
      lv.name;
  return lv;
}

std::string Upper(std::string text) {
  // The char goes through unsigned char because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(GzipHandler, ListingAgreesWithGzip) {
  for (const char* file : {"gzip_named.gz", "gzip_empty.gz"}) {
    SCOPED_TRACE(file);
    const GzipLv lv = ReadLv(std::string(file) + ".lv");
    auto handler = MakeGzipHandler();
    std::vector<ArchiveItem> items;
    // A fresh host for each file keeps the call checks below to this one listing.
    ASSERT_EQ(handler->List(Fixture(file), items, FreshHost()), AR_OK);
    ASSERT_EQ(items.size(), 1u);
    const ArchiveItem& item = items[0];
    EXPECT_EQ(item.name, lv.name);
    // The handler writes the CRC as "0x" and upper-case hex, so gzip's digits are upper-cased to
    // match.
    EXPECT_EQ(item.crc, "0x" + Upper(lv.crc));
    EXPECT_EQ(item.packedSize, lv.compressed);
    EXPECT_EQ(item.originalSize, lv.uncompressed);
    EXPECT_EQ(item.method, "Deflate");
    EXPECT_EQ(item.attributes, "A-------");
    EXPECT_EQ(item.isFolder, 0);
    // A single-member file gives exactly one host call, a found-item report at 100 percent.
    ASSERT_EQ(TheHost().calls.size(), 1u);
    EXPECT_EQ(TheHost().calls[0].code, EHC_FOUND_ITEM);
    EXPECT_EQ(TheHost().calls[0].text, "Found Item '" + lv.name + "'...");
    EXPECT_EQ(TheHost().calls[0].percent, 100);
  }
  std::vector<ArchiveItem> items;
  // No callback at all: listing must still work without a host.
  ASSERT_EQ(MakeGzipHandler()->List(Fixture("gzip_named.gz"), items, nullptr), AR_OK);
  EXPECT_EQ(items[0].ratio, "5.4%");  // 98 of 1800 bytes
}

// gzip -l reads only the last trailer; the listing gives what extracting gives:
// every member's data, as `gzip -d` writes it.
TEST(GzipHandler, SeveralMembersListTheirWholeSizeAndCrc) {
  const std::string whole = "first member\nsecond member\n";
  std::vector<ArchiveItem> items;
  ASSERT_EQ(MakeGzipHandler()->List(Fixture("gzip_multi.gz"), items, nullptr), AR_OK);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].originalSize, whole.size());
  // "0x", eight hex digits and the terminator need 11 bytes, so 16 is enough; %lX matches the
  // uLong that crc32 returns.
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08lX",
                crc32(0, reinterpret_cast<const Bytef*>(whole.data()), static_cast<uInt>(whole.size())));
  EXPECT_EQ(items[0].crc, crc);
}

TEST(GzipHandler, ProbeAcceptsGzipContentAndAlwaysCountsOne) {
  auto handler = MakeGzipHandler();
  struct Case {
    const char* file;
    bool accepted;
  } cases[] = {{"gzip_named.gz", true},   {"gzip_multi.gz", true},  {"tar_small.tgz", true},
               {"gzip_comment.gz", true}, {"tar_ustar.tar", false}, {"missing.gz", false}};
  for (const auto& c : cases) {
    // Starts at 99 so the check shows Identify wrote the count, which is 1 even for a rejected or
    // missing file.
    unsigned count = 99;
    EXPECT_EQ(handler->Identify(Fixture(c.file), &count), c.accepted) << c.file;
    EXPECT_EQ(count, 1u) << c.file;
  }
}

TEST(GzipHandler, ExtractWritesTheMemberIntoTheDestination) {
  struct Case {
    const char* archive;
    const char* output;
    std::string content;
  } cases[] = {
      {"gzip_named.gz", "original-name.txt", FoxText()},
      {"gzip_multi.gz", "one.txt", "first member\nsecond member\n"},
      {"gzip_empty.gz", "empty.txt", ""},
      {"gzip_comment.gz", "notes.txt", "commented\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    // A new scratch folder for each case, so Tree sees only this case's output.
    ScratchFolder scratch;
    ExtractRequest request;
    request.archivePath = Fixture(c.archive);
    request.itemList = "*.*";
    request.destination = scratch / "out";
    request.callback = FreshHost();
    ASSERT_EQ(MakeGzipHandler()->Extract(request), AR_OK);
    EXPECT_EQ(Tree(scratch / "out"), std::vector<std::string>{c.output});
    EXPECT_EQ(WholeFile(scratch / ("out/" + std::string(c.output))), c.content);
    EXPECT_GT(TheHost().Count(EHC_ITEM_STATUS), 0);
    // The first host call is the extracting message for the output name.
    EXPECT_EQ(TheHost().calls.front().text, "Extracting '" + std::string(c.output) + "'...");
  }
  // The stored time comes back.
  ScratchFolder scratch;
  ExtractRequest request;
  request.archivePath = Fixture("gzip_named.gz");
  // No callback here: extraction runs without a host, straight into the scratch root.
  request.destination = scratch.path().string();
  ASSERT_EQ(MakeGzipHandler()->Extract(request), AR_OK);
  struct stat st;
  ASSERT_EQ(stat((scratch / "original-name.txt").c_str(), &st), 0);
  // The handler restores the modification time stored in the gzip header.
  EXPECT_EQ(st.st_mtime, 1700000000);

  // A .tgz is one member without a stored name: the tar comes out whole.
  request.archivePath = Fixture("tar_small.tgz");
  ASSERT_EQ(MakeGzipHandler()->Extract(request), AR_OK);
  unsigned count = 0;
  // The output is the archive name with .tgz turned into .tar, and the tar reader counts 6 entries
  // in it.
  EXPECT_TRUE(MakeTarHandler()->Identify(scratch / "tar_small.tar", &count));
  EXPECT_EQ(count, 6u);
}

TEST(GzipHandler, StoredNameNeverLeavesTheDestination) {
  struct Case {
    const char* archive;
    const char* output;
  } cases[] = {
      {"hostile_fname_dotdot.gz", "escaped.txt"},
      {"hostile_fname_absolute.gz", "abs.txt"},
      {"hostile_fname_dots.gz", "hostile_fname_dots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ScratchFolder scratch;
    ExtractRequest request;
    request.archivePath = Fixture(c.archive);
    request.destination = scratch / "a/b/out";
    ASSERT_EQ(MakeGzipHandler()->Extract(request), AR_OK);
    // Tree of the scratch root lists every path, so a file written above a/b/out by a `..` or
    // absolute stored name would show up here.
    EXPECT_EQ(Tree(scratch.path()), (std::vector<std::string>{"a", "a/b", "a/b/out",
                                                              "a/b/out/" + std::string(c.output)}));
    std::vector<ArchiveItem> items;
    ASSERT_EQ(MakeGzipHandler()->List(Fixture(c.archive), items, nullptr), AR_OK);
    // Listing reports the same reduced name that extraction wrote.
    EXPECT_EQ(items[0].name, c.output);
  }
}

TEST(GzipHandler, DamagedDataFailsAndLeavesNothing) {
  ScratchFolder scratch;
  const std::string named = WholeFile(Fixture("gzip_named.gz"));
  // Cutting at half leaves the deflate data unfinished, which gives AR_UNEXPECTED_EOF.
  WriteFile(scratch / "truncated.gz", named.substr(0, named.size() / 2));
  std::string garbled = named;
  // The code a flipped data byte gives is not pinned down; only the failure is checked, further
  // below.
  garbled[30] ^= 0x55;
  WriteFile(scratch / "garbled.gz", garbled);
  struct Case {
    std::string archive;
    int result;
  } cases[] = {
      {Fixture("gzip_bad_crc.gz"), AR_BAD_CRC},
      {scratch / "truncated.gz", AR_UNEXPECTED_EOF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    auto handler = MakeGzipHandler();
    EXPECT_EQ(handler->Test(c.archive, FreshHost()), c.result);
    ExtractRequest request;
    request.archivePath = c.archive;
    request.destination = scratch / "out";
    // The same handler object is used for Test and then Extract, and both must give the same code.
    EXPECT_EQ(handler->Extract(request), c.result);
    // A failed extraction leaves no partial output file.
    EXPECT_TRUE(Tree(scratch / "out").empty());
  }
  EXPECT_NE(MakeGzipHandler()->Test(scratch / "garbled.gz", nullptr), AR_OK);
  for (const char* good : {"gzip_named.gz", "gzip_multi.gz", "gzip_empty.gz", "tar_small.tgz"}) {
    EXPECT_EQ(MakeGzipHandler()->Test(Fixture(good), FreshHost()), AR_OK) << good;
    // rfind at position 0 is a starts-with check on the first host call.
    EXPECT_EQ(TheHost().calls.front().text.rfind("Testing '", 0), 0u) << good;
  }
}

// One gzip member of `data` at `level`, as gzip writes it (no name).
std::string GzipMember(const std::string& data, int level) {
  z_stream stream{};
  // windowBits 31 is 15 plus 16, which makes zlib write a gzip header and trailer; its header has
  // no stored name.
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound sizes the buffer so that one Z_FINISH call always finishes the stream.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // The buffer is cut to the bytes deflate actually wrote.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Members whose data ends on either side of the reader's 256 KiB input edge: the
// bytes the inflater read ahead into the trailer count wherever they lie, so the
// trailer, the next member and the codes of a bad CRC or size come out right.
TEST(GzipHandler, MembersEndingAroundTheInputEdgeReadWhole) {
  constexpr size_t kEdge = 256 * 1024;
  std::string letters;
  uint32_t seed = 48;
  // Pseudo-random letters compress poorly, so the packed size grows steadily with n and can be
  // steered onto the edge.
  while (letters.size() < 2 * kEdge) {
    seed = seed * 1103515245 + 12345;
    letters += static_cast<char>('a' + (seed >> 16) % 26);
  }
  const std::string tail = FoxText();
  const std::string second = GzipMember(tail, 6);
  // The data of the first member ends `DataEnd(n)` bytes into the file.
  auto dataEnd = [&](size_t n) { return GzipMember(letters.substr(0, n), 6).size() - 8; };
  size_t low = 1, high = letters.size();
  // Binary search for the smallest n whose data ends no more than 12 bytes before the edge. Data
  // ends from there up to 4 bytes past the edge are tried.
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (dataEnd(mid) + 12 < kEdge) low = mid + 1; else high = mid;
  }
  ScratchFolder scratch;
  int cases = 0;
  // One more letter adds less than a byte of output, so several n often share an end offset. The
  // case count below confirms the range was really crossed.
  for (size_t n = low; dataEnd(n) <= kEdge + 4; ++n) {
    const std::string first = GzipMember(letters.substr(0, n), 6);
    SCOPED_TRACE(first.size());
    ++cases;
    WriteFile(scratch / "edge.gz", first + second);
    EXPECT_EQ(MakeGzipHandler()->Test(scratch / "edge.gz", nullptr), AR_OK);
    ExtractRequest request;
    request.archivePath = scratch / "edge.gz";
    request.destination = scratch / "out";
    ASSERT_EQ(MakeGzipHandler()->Extract(request), AR_OK);
    // The output is named after the archive without .gz.
    EXPECT_TRUE(WholeFile(fs::path(scratch / "out") / "edge") == letters.substr(0, n) + tail);
    // Cleared so the next iteration writes into an empty folder instead of meeting an existing
    // file.
    fs::remove_all(scratch / "out");
  }
  EXPECT_GE(cases, 8);

  struct Damage {
    size_t fromEnd;  // the byte of the first member's trailer changed
    int result;
  } damages[] = {{8, AR_BAD_CRC}, {1, AR_BAD_STRUCTURE}};
  // The member whose data ends closest below the edge, so the damaged trailer straddles where the
  // reader's input breaks.
  const std::string first = GzipMember(letters.substr(0, low), 6);
  for (const Damage& d : damages) {
    std::string bad = first;
    bad[bad.size() - d.fromEnd] ^= 0x5a;
    WriteFile(scratch / "bad.gz", bad + second);
    EXPECT_EQ(MakeGzipHandler()->Test(scratch / "bad.gz", nullptr), d.result) << d.fromEnd;
  }
}

// The file is written on a thread of its own: a write that fails (here a
// file-size limit, as a full disk) still ends the run with that failure, whether
// it is the last write or more data is decoded than the writer holds, and a
// stop ends it; neither leaves anything behind. The same when every core
// decodes and lends its pieces' bytes to the writer.
TEST(GzipHandler, AFailedWriteOrAStopEndsTheExtractionAndLeavesNothing) {
  struct Case {
    size_t size;
    const char* parallel;
  } cases[] = {{(1u << 20) + (200u << 10), "0"}, {12u << 20, "0"}, {16u << 20, "1"}};
  for (const Case& c : cases) {
    const size_t size = c.size;
    SCOPED_TRACE(size);
    setenv("BRONTAL_PARALLEL_INFLATE", c.parallel, 1);
    std::string data;
    uint32_t seed = 7;
    while (data.size() < size) {
      seed = seed * 1103515245 + 12345;
      data += static_cast<char>('a' + (seed >> 16) % 26);
    }
    ScratchFolder scratch;
    // Level 1 keeps compressing the large inputs fast.
    WriteFile(scratch / "big.gz", GzipMember(data, 1));
    ExtractRequest request;
    request.archivePath = scratch / "big.gz";
    request.destination = scratch / "out";
    // A full run first shows the archive itself is sound, so the later failures come from the
    // limit or the stop.
    ASSERT_EQ(MakeGzipHandler()->Extract(request), AR_OK);
    EXPECT_TRUE(WholeFile(fs::path(scratch / "out") / "big") == data);
    fs::remove_all(scratch / "out");

    const pid_t child = fork();
    if (child == 0) {
      // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
      // child, so the handler's own failure path runs.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1 << 20, 1 << 20};
      setrlimit(RLIMIT_FSIZE, &limit);
      // _exit ends the child without running the parent's atexit handlers or flushing its copied
      // stdio buffers.
      _exit(MakeGzipHandler()->Extract(request) == AR_OK ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The failed run in the child leaves nothing in the folder the parent sees.
    EXPECT_TRUE(Tree(scratch / "out").empty());

    // Stopped by the host part way, with writes still queued.
    request.callback = FreshHost();
    // The host returns non-zero at its fourth call (index 3), ending the run part way.
    TheHost().stopAtCall = 3;
    EXPECT_EQ(MakeGzipHandler()->Extract(request), AR_CANCELLED);
    EXPECT_TRUE(Tree(scratch / "out").empty());
  }
  unsetenv("BRONTAL_PARALLEL_INFLATE");
}

// Damage in a later piece of a member extracted on every core, whose first
// pieces' bytes were already written behind: the same failure as on one
// thread, and nothing left behind.
TEST(GzipHandler, ADamagedMemberExtractedOnEveryCoreFailsAsOnOneThread) {
  std::string data;
  uint32_t seed = 11;
  while (data.size() < (16u << 20)) {
    seed = seed * 1103515245 + 12345;
    data += static_cast<char>('a' + (seed >> 16) % 26);
  }
  std::string packed = GzipMember(data, 1);
  // One byte flipped two-thirds into the compressed data, so earlier pieces decode before the
  // damage is met.
  packed[packed.size() * 2 / 3] ^= 0x21;
  ScratchFolder scratch;
  WriteFile(scratch / "bad.gz", packed);
  ExtractRequest request;
  request.archivePath = scratch / "bad.gz";
  request.destination = scratch / "out";
  int results[2] = {};
  for (const int parallel : {0, 1}) {
    setenv("BRONTAL_PARALLEL_INFLATE", parallel != 0 ? "1" : "0", 1);
    // results[0] holds the single-thread code and results[1] the parallel one.
    results[parallel] = MakeGzipHandler()->Extract(request);
    EXPECT_TRUE(Tree(scratch / "out").empty()) << parallel;
  }
  unsetenv("BRONTAL_PARALLEL_INFLATE");
  EXPECT_NE(results[0], AR_OK);
  EXPECT_EQ(results[1], results[0]);
}

TEST(GzipHandler, CommentIsReadBelowTheLimitOnly) {
  ArchiveTotals info;
  std::string comment;
  ASSERT_EQ(MakeGzipHandler()->Info(Fixture("gzip_comment.gz"), info, comment), AR_OK);
  EXPECT_EQ(comment, "A comment\nover two lines");
  // A gzip file reports no file or size totals in Info.
  EXPECT_EQ(info.files, 0);
  EXPECT_EQ(info.originalTotal, 0);

  ScratchFolder scratch;
  WriteFile(scratch / "in/doc.txt", "document\n");
  // 0x1FFFF bytes is one below 0x20000. The first comment comes back whole; at 0x20000 the comment
  // string is left untouched.
  for (size_t size : {size_t{0x1FFFF}, size_t{0x20000}}) {
    AddRequest add;
    add.type = ARCHIVE_GZ;
    add.archivePath = scratch / "out/new.gz";
    add.files = {scratch / "in/doc.txt"};
    add.comment = std::string(size, 'c');
    ASSERT_EQ(MakeGzipHandler()->Add(add), AR_OK);
    // Preset so that a comment left alone by Info can be told apart from one that was read.
    comment = "unchanged";
    // Add writes doc.txt.gz into the archive path's folder; the name new.gz is not used.
    ASSERT_EQ(MakeGzipHandler()->Info(scratch / "out/doc.txt.gz", info, comment), AR_OK);
    EXPECT_EQ(comment.size(), size < 0x20000 ? size : std::string("unchanged").size()) << size;
    const fs::path member = scratch.path() / "out/doc.txt.gz";
    // Removed so the next size's Add starts without an existing output.
    fs::remove(member);
  }
}

TEST(GzipHandler, AddCompressesEachFileBesideTheArchive) {
  ScratchFolder scratch;
  WriteFile(scratch / "in/a.txt", FoxText());
  WriteFile(scratch / "in/sub/b.txt", "bee\n");
  AddRequest add;
  add.type = ARCHIVE_GZ;
  add.archivePath = scratch / "out/ignored.gz";
  // A folder is expanded to its files, and each is written flat into out as <name>.gz, with no sub
  // folder.
  add.files = {scratch / "in/a.txt", scratch / "in/sub"};
  add.level = 9;
  add.callback = FreshHost();
  fs::create_directories(scratch.path() / "out");
  ASSERT_EQ(MakeGzipHandler()->Add(add), AR_OK);
  EXPECT_EQ(Tree(scratch / "out"), (std::vector<std::string>{"a.txt.gz", "b.txt.gz"}));
  EXPECT_EQ(TheHost().calls.front().text, "Adding 'a.txt'...");

  // Read back by our extractor, and by gzip when it is there.
  ExtractRequest request;
  request.archivePath = scratch / "out/a.txt.gz";
  request.destination = scratch / "back";
  ASSERT_EQ(MakeGzipHandler()->Extract(request), AR_OK);
  EXPECT_EQ(WholeFile(scratch / "back/a.txt"), FoxText());
  // The gzip round trip is checked only where the tool exists.
  if (!ToolAvailable("gzip")) GTEST_SKIP() << "gzip not installed";
  const std::string command = "gzip -t '" + (scratch / "out/a.txt.gz") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(GzipHandler, ExistingTargetFollowsTheOverwriteMode) {
  ScratchFolder scratch;
  const std::string target = scratch / "notes.txt";
  // Each run rewrites the target as "old\n" and resets the host before setting its reply, since
  // FreshHost would otherwise clear that reply.
  auto run = [&](int mode, int reply, const std::string& newName = "") {
    WriteFile(target, "old\n");
    EngineHostCallback callback = FreshHost();
    TheHost().reply272 = reply;
    TheHost().newName = newName;
    ExtractRequest request;
    request.archivePath = Fixture("gzip_comment.gz");
    request.destination = scratch.path().string();
    request.overwriteMode = mode;
    request.callback = callback;
    return MakeGzipHandler()->Extract(request);
  };
  // Mode 2 skips an existing target without asking.
  EXPECT_EQ(run(2, EHR_YES), AR_SKIPPED);
  EXPECT_EQ(TheHost().Count(EHC_QUERY_RENAME), 0);
  EXPECT_EQ(WholeFile(target), "old\n");

  // Mode 3 overwrites without asking.
  EXPECT_EQ(run(3, EHR_NO), AR_OK);
  EXPECT_EQ(TheHost().Count(EHC_QUERY_RENAME), 0);
  EXPECT_EQ(WholeFile(target), "commented\n");

  // Mode 0 asks; a "no" reply skips the file.
  EXPECT_EQ(run(0, EHR_NO), AR_SKIPPED);
  ASSERT_EQ(TheHost().Count(EHC_QUERY_RENAME), 1);
  EXPECT_EQ(WholeFile(target), "old\n");

  // A "yes" reply with a new name writes to that name and leaves the target alone.
  EXPECT_EQ(run(0, EHR_YES, "new.txt"), AR_OK);
  EXPECT_EQ(WholeFile(target), "old\n");
  EXPECT_EQ(WholeFile(scratch / "new.txt"), "commented\n");

  // A cancel reply ends the run and keeps the old file.
  EXPECT_EQ(run(0, EHR_CANCEL), AR_CANCELLED);
  EXPECT_EQ(WholeFile(target), "old\n");
}

}  // namespace
