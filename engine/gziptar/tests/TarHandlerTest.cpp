#include <gtest/gtest.h>

#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "GzipTarHandler.h"
#include "GzipTarTestSupport.h"
#include "ResultCodes.h"
#include "SparseArchives.h"
#include "TestPaths.h"
#include "WholeFile.h"

using namespace gztest;

namespace {

struct TarTv {
  std::string mode;  // "drwxr-xr-x"
  uint64_t size = 0;
  std::string name;
};

// `tar -tv` lines: mode owner size date time name [-> target | link to target].
std::vector<TarTv> ReadTv(const std::string& file) {
  std::vector<TarTv> rows;
  std::istringstream in(WholeFile(Fixture(file)));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TarTv row;
    std::string owner, date, time;
    fields >> row.mode >> owner >> row.size >> date >> time;
    std::getline(fields >> std::ws, row.name);
    for (const char* marker : {" -> ", " link to "}) {
      const size_t at = row.name.find(marker);
      if (at != std::string::npos) row.name.resize(at);
    }
    rows.push_back(row);
  }
  return rows;
}

// tar's mode text, links shown as files (the list marks no link).
// GNU tar's mode column, its type letter included; a hard link shows as the file it is.
std::string AttributesFromMode(const std::string& mode) {
  return (mode[0] == 'h' ? "-" : mode.substr(0, 1)) + mode.substr(1, 9);
}

std::vector<std::string> ListNames(const std::string& archive) {
  std::vector<ArchiveItem> items;
  EXPECT_EQ(MakeTarHandler()->List(archive, items, nullptr), AR_OK);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.name);
  return names;
}

// The host call a later run is to be stopped at; -1 when none says `text`.
int FirstCallWithText(const std::string& text) {
  for (size_t i = 0; i < TheHost().calls.size(); ++i)
    if (TheHost().calls[i].text == text) return static_cast<int>(i);
  return -1;
}

int ExtractTar(const std::string& archive, const std::string& destination,
               const std::string& itemList = "*.*", const std::string& filter = "",
               std::vector<std::string> selection = {}, bool useFolderNames = true,
               int overwriteMode = 0) {
  ExtractRequest request;
  request.archivePath = archive;
  request.itemList = itemList;
  request.filterList = filter;
  request.destination = destination;
  request.useFolderNames = useFolderNames;
  request.overwriteMode = overwriteMode;
  for (const auto& path : selection) request.selection.push_back({path});
  request.callback = &Record;
  return MakeTarHandler()->Extract(request);
}

TEST(TarHandler, ListingAgreesWithTar) {
  for (const char* file : {"tar_ustar.tar", "tar_gnu.tar", "tar_pax.tar"}) {
    SCOPED_TRACE(file);
    const auto expected = ReadTv(std::string(file) + ".tv");
    std::vector<ArchiveItem> items;
    ASSERT_EQ(MakeTarHandler()->List(Fixture(file), items, FreshHost()), AR_OK);
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(items[i].name, expected[i].name);
      EXPECT_EQ(items[i].originalSize, expected[i].size);
      EXPECT_EQ(items[i].packedSize, expected[i].size);
      EXPECT_EQ(items[i].attributes, AttributesFromMode(expected[i].mode));
      EXPECT_EQ(items[i].isFolder, expected[i].mode[0] == 'd' ? 1 : 0);
      EXPECT_EQ(items[i].method, "Stored");
      EXPECT_EQ(items[i].ratio, expected[i].size > 0 ? "100.0%" : "0.0%");
      EXPECT_EQ(items[i].index, static_cast<int>(i));
      EXPECT_EQ(items[i].crc, "") << "a tar holds no CRC of its data";
    }
    EXPECT_GT(TheHost().Count(EHC_FOUND_ITEM), 0);
    EXPECT_EQ(TheHost().calls.front().text, "Found Item '" + expected[0].name + "'...");
  }
}

TEST(TarHandler, ProbeAndInformationCountEveryEntryAsAFile) {
  auto handler = MakeTarHandler();
  unsigned count = 0;
  ASSERT_TRUE(handler->Identify(Fixture("tar_gnu.tar"), &count));
  EXPECT_EQ(count, 8u);
  EXPECT_FALSE(handler->Identify(Fixture("gzip_named.gz"), &count));
  EXPECT_FALSE(handler->Identify(Fixture("tar_small.tgz"), &count));

  ArchiveTotals info;
  std::string comment;
  ASSERT_EQ(handler->Info(Fixture("tar_gnu.tar"), info, comment), AR_OK);
  EXPECT_EQ(info.madeByVersion, 10);
  EXPECT_EQ(info.neededVersion, 10);
  EXPECT_EQ(info.files, 8);
  EXPECT_EQ(info.folders, 0);
  EXPECT_EQ(info.originalTotal, 6 + 12 + 10 + 10);
  EXPECT_EQ(info.packedTotal, info.originalTotal);
}

// The probe's reading serves the listing that follows it, but only while the
// file is the one probed.
TEST(TarHandler, ListingAfterTheProbeSeesTheFileAsItIsNow) {
  ScratchFolder scratch;
  const fs::path tar = scratch / "changing.tar";
  fs::copy_file(Fixture("tar_gnu.tar"), tar);
  auto handler = MakeTarHandler();
  unsigned count = 0;
  ASSERT_TRUE(handler->Identify(tar, &count));
  std::vector<ArchiveItem> probed, fresh;
  ASSERT_EQ(handler->List(tar, probed, FreshHost()), AR_OK);
  ASSERT_EQ(MakeTarHandler()->List(tar, fresh, FreshHost()), AR_OK);
  ASSERT_EQ(probed.size(), count);
  ASSERT_EQ(probed.size(), fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) {
    EXPECT_EQ(probed[i].name, fresh[i].name);
    EXPECT_EQ(probed[i].crc, fresh[i].crc);
    EXPECT_EQ(probed[i].date, fresh[i].date);
  }

  ASSERT_TRUE(handler->Identify(tar, &count));
  fs::copy_file(Fixture("tar_ustar.tar"), tar, fs::copy_options::overwrite_existing);
  std::vector<ArchiveItem> changed;
  ASSERT_EQ(handler->List(tar, changed, FreshHost()), AR_OK);
  EXPECT_EQ(changed.size(), 7u);
}

TEST(TarHandler, ListStopsWhenTheHostSaysSo) {
  std::vector<ArchiveItem> items;
  EngineHostCallback callback = FreshHost();
  TheHost().stopAtCall = 2;
  EXPECT_EQ(MakeTarHandler()->List(Fixture("tar_gnu.tar"), items, callback), AR_CANCELLED);
  EXPECT_EQ(items.size(), 2u);
}

TEST(TarHandler, ExtractRestoresFoldersLinksAndModes) {
  ScratchFolder scratch;
  FreshHost();
  ASSERT_EQ(ExtractTar(Fixture("tar_pax.tar"), scratch / "out"), AR_OK);
  const fs::path out = scratch.path() / "out";
  std::string longName = "dir/";
  for (int i = 0; i < 30; ++i) longName += "long";
  longName += "name.txt";
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"dir", "dir/a.txt", longName, "dir/sub",
                                                 "dir/sub/b.txt", "hard", "link", "run.sh"}));
  EXPECT_EQ(WholeFile(out / "dir/a.txt"), "alpha\n");
  EXPECT_EQ(WholeFile(out / longName), "long name\n");
  EXPECT_TRUE(fs::is_symlink(out / "link"));
  EXPECT_EQ(fs::read_symlink(out / "link"), "dir/a.txt");
  EXPECT_TRUE(fs::equivalent(out / "hard", out / "dir/a.txt"));
  struct stat st;
  ASSERT_EQ(stat((out / "run.sh").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(st.st_mtime, 1700000000);
  EXPECT_EQ(TheHost().calls.front().text, "Extracting 'dir/'...");
  EXPECT_EQ(MakeTarHandler()->Test(Fixture("tar_pax.tar"), FreshHost()), AR_OK);
  EXPECT_EQ(TheHost().calls.front().text, "Testing 'dir/'...");
}

TEST(TarHandler, SelectionFilterAndItemListChooseTheEntries) {
  struct Case {
    const char* what;
    std::string itemList;
    std::string filter;
    std::vector<std::string> selection;
    bool useFolderNames;
    std::vector<std::string> tree;
  } cases[] = {
      {"folder selection", "*.*", "", {"dir/sub\\*.*"}, true, {"dir", "dir/sub", "dir/sub/b.txt"}},
      {"one quoted item", "\"run.sh\" ", "", {}, true, {"run.sh"}},
      {"filter wins over items",
       "\"run.sh\"",
       "*.txt, link",
       {},
       false,
       {"a.txt", "b.txt", "link"}},
      {"wildcard in a folder", "dir/sub/*.txt", "", {}, true, {"dir", "dir/sub", "dir/sub/b.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    FreshHost();
    ASSERT_EQ(ExtractTar(Fixture("tar_ustar.tar"), scratch / "out", c.itemList, c.filter,
                         c.selection, c.useFolderNames),
              AR_OK);
    EXPECT_EQ(Tree(scratch / "out"), c.tree);
  }
  ScratchFolder scratch;
  EXPECT_EQ(ExtractTar(Fixture("tar_ustar.tar"), scratch / "out", "\"nothing.here\""),
            AR_NOTHING_TO_DO);
}

TEST(TarHandler, HostileTarsNeverWriteOutsideTheDestination) {
  for (const char* file : {"hostile_dotdot.tar", "hostile_links.tar"}) {
    SCOPED_TRACE(file);
    ScratchFolder scratch;
    FreshHost();
    const int rc = ExtractTar(Fixture(file), scratch / "a/b/out");
    for (const auto& name : Tree(scratch.path()))
      EXPECT_TRUE(name == "a" || name == "a/b" || name.rfind("a/b/out", 0) == 0) << name;
    for (const auto& name : Tree(scratch / "a/b/out")) {
      const fs::path path = scratch.path() / "a/b/out" / name;
      if (fs::is_symlink(path)) {
        EXPECT_EQ(name, "inside");
      }
    }
    if (std::string(file) == "hostile_links.tar") {
      // Refused links are failures; the harmless entries still arrive.
      EXPECT_NE(rc, AR_OK);
      EXPECT_EQ(WholeFile(scratch / "a/b/out/safe.txt"), "safe\n");
      EXPECT_EQ(fs::read_symlink(scratch / "a/b/out/inside"), "safe.txt");
    } else {
      EXPECT_EQ(rc, AR_OK);
      EXPECT_EQ(WholeFile(scratch / "a/b/out/escaped.txt"), "dotdot\n");
    }
  }
}

// One ustar member: its header block, then `data` padded to whole blocks.
std::string TarMember(const std::string& name, char type, const std::string& data,
                      const std::string& link = "") {
  std::string header(512, '\0');
  auto put = [&](size_t at, const std::string& text) { header.replace(at, text.size(), text); };
  auto octal = [](uint64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(value));
    return std::string(text);
  };
  put(0, name);
  put(100, octal(0644, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  put(124, octal(data.size(), 11));
  put(136, octal(1700000000, 11));
  put(148, "        ");
  header[156] = type;
  put(157, link);
  put(257, std::string("ustar\0" "00", 8));
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  put(148, octal(sum, 6));
  header[154] = '\0';
  return header + data + std::string((512 - data.size() % 512) % 512, '\0');
}

// Files are written on workers: a name met again is asked about once the earlier
// file of that name is in place, a hard link finds its target whole, and a stop
// leaves exactly the entries before it.
TEST(TarHandler, RepeatedNamesLinksAndStopsKeepEntryOrder) {
  const std::string big(300000, 'x');
  ScratchFolder scratch;
  WriteFile(scratch / "order.tar",
            TarMember("a.txt", '0', big) + TarMember("same.txt", '0', big + "first") +
                TarMember("same.txt", '0', "second") + TarMember("link.txt", '1', "", "same.txt") +
                TarMember("dir/", '5', "") + TarMember("dir/b.txt", '0', big) +
                std::string(1024, '\0'));
  FreshHost();
  TheHost().reply272 = EHR_YES;
  ASSERT_EQ(ExtractTar(scratch / "order.tar", scratch / "whole"), AR_OK);
  EXPECT_EQ(TheHost().Count(EHC_QUERY_RENAME), 1);
  EXPECT_EQ(WholeFile(scratch / "whole/same.txt"), "second");
  EXPECT_EQ(WholeFile(scratch / "whole/link.txt"), "second");
  EXPECT_TRUE(WholeFile(scratch / "whole/dir/b.txt") == big);
  const int stopAt = FirstCallWithText("Extracting 'dir/b.txt'...");
  ASSERT_GE(stopAt, 0);

  FreshHost();
  TheHost().reply272 = EHR_YES;
  TheHost().stopAtCall = stopAt;
  EXPECT_EQ(ExtractTar(scratch / "order.tar", scratch / "stopped"), AR_CANCELLED);
  EXPECT_TRUE(WholeFile(scratch / "stopped/a.txt") == big);
  EXPECT_EQ(WholeFile(scratch / "stopped/same.txt"), "second");
  EXPECT_TRUE(fs::is_directory(fs::path(scratch / "stopped/dir")));
  EXPECT_FALSE(fs::exists(fs::path(scratch / "stopped/dir/b.txt")));
}

// Small files are written many to a job: within one, a name met again is still
// asked about once the earlier file is in place, a folder entry named as a file
// before it meets that file, and a stop leaves exactly the entries before it.
TEST(TarHandler, SmallFilesWrittenTogetherKeepEntryOrder) {
  ScratchFolder scratch;
  WriteFile(scratch / "small.tar",
            TarMember("a.txt", '0', "alpha") + TarMember("same.txt", '0', "first") +
                TarMember("same.txt", '0', "second") + TarMember("f", '0', "file") +
                TarMember("f/", '5', "") + TarMember("link.txt", '1', "", "same.txt") +
                TarMember("dir/", '5', "") + TarMember("dir/b.txt", '0', "bravo") +
                std::string(1024, '\0'));
  FreshHost();
  TheHost().reply272 = EHR_YES;
  EXPECT_EQ(ExtractTar(scratch / "small.tar", scratch / "whole"), AR_NAME_IN_THE_WAY);
  EXPECT_EQ(TheHost().Count(EHC_QUERY_RENAME), 1);
  ASSERT_EQ(TheHost().Count(EHC_ITEM_FAILED), 1);
  EXPECT_EQ(TheHost().First(EHC_ITEM_FAILED)->text, "f/");
  EXPECT_EQ(WholeFile(scratch / "whole/same.txt"), "second");
  EXPECT_EQ(WholeFile(scratch / "whole/f"), "file");
  EXPECT_EQ(WholeFile(scratch / "whole/link.txt"), "second");
  EXPECT_EQ(WholeFile(scratch / "whole/dir/b.txt"), "bravo");
  const int stopAt = FirstCallWithText("Extracting 'dir/b.txt'...");
  ASSERT_GE(stopAt, 0);

  FreshHost();
  TheHost().reply272 = EHR_YES;
  TheHost().stopAtCall = stopAt;
  EXPECT_EQ(ExtractTar(scratch / "small.tar", scratch / "stopped"), AR_CANCELLED);
  EXPECT_EQ(Tree(scratch / "stopped"),
            (std::vector<std::string>{"a.txt", "dir", "f", "link.txt", "same.txt"}));
  EXPECT_EQ(WholeFile(scratch / "stopped/same.txt"), "second");
}

TEST(TarHandler, AllAnswerOverwritesTheRestWithoutAsking) {
  ScratchFolder scratch;
  FreshHost();
  ASSERT_EQ(ExtractTar(Fixture("tar_ustar.tar"), scratch / "out"), AR_OK);
  WriteFile(scratch / "out/dir/a.txt", "changed\n");
  WriteFile(scratch / "out/run.sh", "changed\n");
  FreshHost();
  TheHost().reply272 = EHR_ALL;
  ASSERT_EQ(ExtractTar(Fixture("tar_ustar.tar"), scratch / "out"), AR_OK);
  ASSERT_EQ(TheHost().Count(EHC_QUERY_RENAME), 1);
  EXPECT_EQ(TheHost().First(EHC_QUERY_RENAME)->entryName, "dir/a.txt");
  EXPECT_EQ(TheHost().First(EHC_QUERY_RENAME)->targetPath, scratch / "out/dir/a.txt");
  EXPECT_EQ(WholeFile(scratch / "out/dir/a.txt"), "alpha\n");
  EXPECT_EQ(WholeFile(scratch / "out/run.sh"), "#!/bin/sh\n");
}

// A ustar header block of a regular file, its checksum filled in.
std::string UstarHeader(const std::string& name, size_t size) {
  std::string block(512, '\0');
  block.replace(0, name.size(), name);
  auto octal = [&](size_t at, size_t width, uint64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
    block.replace(at, width - 1, digits);
  };
  octal(100, 8, 0644);
  octal(124, 12, size);
  octal(136, 12, 1700000000);
  block[156] = '0';
  block.replace(257, 8, std::string("ustar\0" "00", 8));
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const char c : block) sum += static_cast<unsigned char>(c);
  octal(148, 7, sum);
  return block;
}

// A tar cut inside a member's data is cut short wherever the cut falls, and the
// entries before it are listed; one cut between members simply ends there.
TEST(TarHandler, CutTarReportsTheCutWhereverItFalls) {
  // Data that ends exactly where whole 10 KiB records after the first one end.
  constexpr size_t kBig = 79 * 512 - 100;
  const std::string big = UstarHeader("big.bin", kBig) + std::string(kBig, 'b') +
                          std::string(512 - kBig % 512, '\0');
  const std::string whole = big + UstarHeader("after.txt", 6) + "after\n" +
                            std::string(506, '\0') + std::string(1024, '\0');
  ScratchFolder scratch;
  const std::string path = scratch / "cut.tar";
  for (size_t cut = 512; cut <= big.size(); cut += 512) {
    SCOPED_TRACE(cut);
    WriteFile(path, whole.substr(0, cut));
    std::vector<ArchiveItem> items;
    const int rc = MakeTarHandler()->List(path, items, nullptr);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "big.bin");
    EXPECT_EQ(rc, cut < big.size() ? AR_UNEXPECTED_EOF : AR_OK);
  }
}

TEST(TarHandler, EntryThatCannotBeMadeIsReportedAndTheRestExtracted) {
  // The middle entry's name is longer than any file system takes.
  ScratchFolder scratch;
  FreshHost();
  EXPECT_EQ(ExtractTar(Fixture("tar_long_name_middle.tar"), scratch / "out"), AR_NAME_TOO_LONG);
  EXPECT_EQ(Tree(scratch.path() / "out"), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(WholeFile(scratch.path() / "out/b.txt"), "bravo\n");
  ASSERT_EQ(TheHost().Count(EHC_ITEM_FAILED), 1);
  EXPECT_EQ(TheHost().First(EHC_ITEM_FAILED)->text, std::string(5000, 'x'));
  EXPECT_EQ(TheHost().First(EHC_ITEM_FAILED)->percent, AR_NAME_TOO_LONG);
}

TEST(TarHandler, HeaderWithTextInItsDeviceNumbersIsReadAsGnuTarReadsIt) {
  // From commons-compress: a regular file's device number fields hold text,
  // which GNU tar passes over; its extraction is what ours must give.
  const std::string archive =
      std::string(BRONTAL_OUTSIDE_FIXTURES) + "/tar-commons-compress/COMPRESS-417.tar";
  std::vector<ArchiveItem> items;
  ASSERT_EQ(MakeTarHandler()->List(archive, items, FreshHost()), AR_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "test1.xml");
  EXPECT_EQ(items[0].originalSize, 610u);
  EXPECT_EQ(items[1].name, "test2.xml");
  EXPECT_EQ(items[1].originalSize, 82u);
  EXPECT_EQ(MakeTarHandler()->Test(archive, FreshHost()), AR_OK);

  ScratchFolder scratch;
  ASSERT_EQ(ExtractTar(archive, scratch / "ours"), AR_OK);
  fs::create_directories(scratch.path() / "tar");
  ASSERT_EQ(std::system(("tar -xf '" + archive + "' -C '" + (scratch / "tar") + "'").c_str()), 0);
  EXPECT_EQ(Tree(scratch.path() / "ours"), Tree(scratch.path() / "tar"));
  for (const char* name : {"test1.xml", "test2.xml"})
    EXPECT_EQ(WholeFile(scratch.path() / "ours" / name), WholeFile(scratch.path() / "tar" / name));
}

TEST(TarHandler, DeepPathNeedsNoDescriptorPerLevel) {
  // 400 nested folders with 32 descriptors allowed: the walk holds a few at a time.
  ScratchFolder scratch;
  const std::string out = scratch / "out";
  auto extractWithFewDescriptors = [&] {
    rlimit few;
    few.rlim_cur = few.rlim_max = 32;
    setrlimit(RLIMIT_NOFILE, &few);
    std::exit(ExtractTar(Fixture("tar_deep_path.tar"), out));
  };
  EXPECT_EXIT(extractWithFewDescriptors(), ::testing::ExitedWithCode(0), "");
  int fd = open(out.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < 400 && fd >= 0; ++i) {
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  char text[16] = {};
  const int file = openat(fd, "deep.txt", O_RDONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(read(file, text, sizeof text), 5);
  EXPECT_STREQ(text, "deep\n");
  close(file);
  close(fd);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Folders nested deeper than a path the system takes whole, removed level by
// level with short names: "d/d" comes up to take the place of "d".
void RemoveNestedChain(const fs::path& folder) {
  const std::string top = (folder / "d").string(), lifted = (folder / "lifted").string();
  while (true) {
    const bool deeper = std::rename((top + "/d").c_str(), lifted.c_str()) == 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(top, ec)) fs::remove(entry.path(), ec);
    if (rmdir(top.c_str()) != 0 || !deeper || std::rename(lifted.c_str(), top.c_str()) != 0) break;
  }
}

// The file at the bottom of `depth` nested "d" folders, read level by level.
std::string DeepFileText(const fs::path& folder, int depth) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  if (fd < 0) return "(no folder)";
  char text[16] = {};
  const int file = openat(fd, "deep.txt", O_RDONLY);
  close(fd);
  if (file < 0) return "(no file)";
  const ssize_t n = read(file, text, sizeof text - 1);
  close(file);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return 0;
}

struct ChildRun {
  bool signalled = false;
  int status = -1;   // the extraction's result when it exited
  long grownKb = 0;  // its peak resident memory past what it started with
};

// Extracts in a child process, with its address space limited to `limitKb`
// beyond what it has when given (0: no limit).
ChildRun ExtractInChild(const std::string& archive, const std::string& out, long limitKb = 0) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    if (limitKb != 0) {
      rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(StatusKb("VmSize:") + limitKb) * 1024;
      setrlimit(RLIMIT_AS, &limit);
    }
    // A new process's peak starts at what it holds now.
    const long startKb = StatusKb("VmRSS:");
    const int rc = ExtractTar(archive, out);
    const long grownKb = StatusKb("VmHWM:") - startKb;
    if (write(pipeFds[1], &grownKb, sizeof grownKb) != sizeof grownKb) _exit(255);
    _exit(rc & 0xff);
  }
  close(pipeFds[1]);
  ChildRun run;
  if (read(pipeFds[0], &run.grownKb, sizeof run.grownKb) != sizeof run.grownKb) run.grownKb = -1;
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  run.signalled = WIFSIGNALED(status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A deep path costs its own length, not its length times its depth: the
// places being written were once kept with every prefix of their paths
// (hundreds of megabytes at 20,000 levels). Memory that runs out ends the run
// with its code, never a signal, and takes back the folders made for nothing.
TEST(TarHandler, DeepPathMemoryGrowsWithItsLengthAndRunsOutCleanly) {
  // In memory where the system has it: 20,000 folders are made and removed
  // in a blink there, while a disk that discards freed blocks takes a minute.
  std::string pattern = "/dev/shm/gziptar-deep-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) pattern = ScratchFolder().path().string();
  const struct Scratch {
    fs::path folder;
    const fs::path& path() const { return folder; }
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } scratch{pattern};
  fs::create_directories(scratch.path());
  // The reading library is loaded before the limits, as in a program that has read an archive.
  ASSERT_EQ(ExtractTar(Fixture("tar_pax.tar"), (scratch.path() / "warm").string()), AR_OK);
  long grown[2] = {};
  const std::pair<const char*, int> depths[] = {{"tar_deep2000_path.tar", 2000}, {"tar_deeper_path.tar", 20000}};
  for (int i = 0; i < 2; ++i) {
    const fs::path out = scratch.path() / ("out" + std::to_string(i));
    const ChildRun run = ExtractInChild(Fixture(depths[i].first), out.string());
    ASSERT_FALSE(run.signalled);
    EXPECT_EQ(run.status, AR_OK);
    EXPECT_EQ(DeepFileText(out, depths[i].second), "deep\n");
    grown[i] = run.grownKb;
    RemoveNestedChain(out);
  }
  EXPECT_LT(grown[1], 16 * 1024) << "KiB for 20,000 levels";
  EXPECT_LT(grown[1], 10 * grown[0] + 4 * 1024) << "KiB for 20,000 levels against " << grown[0] << " for 2,000";

  // Limits around what the process holds, and the one the quadratic road once
  // crossed: each run ends whole or with the memory code, never a signal.
  for (const long limitKb : {-100L * 1024, 1L, 16L * 1024, 400L * 1024}) {
    SCOPED_TRACE(limitKb);
    const fs::path out = scratch.path() / "limited";
    const ChildRun run = ExtractInChild(Fixture("tar_deeper_path.tar"), out.string(), limitKb);
    ASSERT_FALSE(run.signalled) << "the run ended with a signal";
    if (run.status == AR_OK) {
      EXPECT_EQ(DeepFileText(out, 20000), "deep\n");
    } else {
      EXPECT_EQ(run.status, AR_OUT_OF_MEMORY);
      EXPECT_TRUE(!fs::exists(out / "d")) << "folders made for nothing were left";
    }
    RemoveNestedChain(out);
    fs::remove_all(out);
  }
}
#endif

class TarEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(scratch / "src/top.txt", "top\n");
    WriteFile(scratch / "src/docs/one.txt", "one\n");
    WriteFile(scratch / "src/docs/café.txt", "accent\n");
    WriteFile(scratch / "src/docs/deep/two.txt", "two\n");
    fs::create_symlink("one.txt", scratch.path() / "src/docs/link");
    fs::create_hard_link(scratch.path() / "src/docs/one.txt", scratch.path() / "src/docs/hard");
    archive = scratch / "src/archive.tar";
  }

  int Add(std::vector<std::string> relative, bool recurse = true) {
    AddRequest add;
    add.type = ARCHIVE_TAR;
    add.archivePath = archive;
    add.baseFolder = scratch / "src/";
    for (const auto& name : relative) add.files.push_back(scratch / ("src/" + name));
    add.relativeFiles = relative;
    add.recurse = recurse;
    add.callback = FreshHost();
    return MakeTarHandler()->Add(add);
  }

  int Delete(const std::string& itemList) {
    DeleteRequest request;
    request.archivePath = archive;
    request.itemList = itemList;
    request.callback = FreshHost();
    return MakeTarHandler()->Delete(request);
  }

  // Names as GNU tar reads them, when it is installed.
  std::vector<std::string> TarNames() {
    std::vector<std::string> names;
    const std::string command = "tar --quoting-style=literal -tf '" + archive + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
      std::string name(line);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      names.push_back(name);
    }
    EXPECT_EQ(pclose(pipe), 0);
    return names;
  }

  ScratchFolder scratch;
  std::string archive;
};

// Extracting one big file: the item and the total follow its bytes as they are
// copied, not only once it is done. Stopped at the first such total, the test
// writes a fraction of the file.
TEST(TarExtract, TheTotalFollowsTheBytesOfABigFile) {
  ScratchFolder scratch;
  const std::string archive = scratch / "big.tar";
  ASSERT_TRUE(sparse_archive::WriteTar(archive, 1ull << 30));  // a hole: reading it costs no disk
  struct Seen {
    bool totalBetween = false, itemBetween = false, itemDone = false;
  };
  static Seen seen;
  seen = Seen();
  ExtractRequest request;
  request.archivePath = archive;
  request.itemList = "*.*";
  request.destination = scratch / "out";
  request.useFolderNames = true;
  request.callback = [](int code, const char* text, int percent, void*, OverwriteQueryInfo*, int, int,
                        std::string*, std::string*, int*) {
    const bool between = percent > 0 && percent < 100;
    const bool big = text != nullptr && std::string(text).find("zeros.bin") != std::string::npos;
    if (code == EHC_ITEM_STATUS && big && between) seen.itemBetween = true;
    if (code == EHC_ITEM_STATUS && big && percent == 100) seen.itemDone = true;
    if (code == EHC_TOTAL_STATUS && between && !seen.itemDone) {
      seen.totalBetween = true;
      return 1;
    }
    return 0;
  };
  EXPECT_EQ(MakeTarHandler()->Extract(request), AR_CANCELLED);
  EXPECT_TRUE(seen.totalBetween) << "a total between 0 and 100 % while the file was copied";
  EXPECT_TRUE(seen.itemBetween);
  EXPECT_FALSE(fs::exists(scratch / "out/zeros.bin")) << "a stopped file is not left";
}

// A delete that copies one big entry moves the total while the entry is copied,
// not only when it is done.
TEST_F(TarEditTest, TheTotalFollowsTheBytesOfABigEntryCopiedByADelete) {
  {
    std::ofstream big(scratch / "src/big.bin", std::ios::binary);
    const std::string block(1 << 20, 'b');
    for (int i = 0; i < 48; ++i) big << block;
  }
  ASSERT_EQ(Add({"big.bin", "top.txt"}), AR_OK);
  ASSERT_EQ(Delete("\"top.txt\""), AR_OK);
  std::set<int> between;
  for (const HostCall& call : TheHost().calls)
    if (call.code == EHC_TOTAL_STATUS && call.percent > 0 && call.percent < 100) between.insert(call.percent);
  EXPECT_GE(between.size(), 3u);
  EXPECT_EQ(ListNames(archive), std::vector<std::string>{"big.bin"});
}

TEST_F(TarEditTest, AddThenDeleteRoundTrip) {
  ASSERT_EQ(Add({"top.txt", "docs"}), AR_OK);
  const std::vector<std::string> all = {
      "top.txt",           "docs/",     "docs/café.txt", "docs/deep/",
      "docs/deep/two.txt", "docs/hard", "docs/link",     "docs/one.txt"};
  EXPECT_EQ(ListNames(archive), all);
  EXPECT_EQ(TheHost().calls.front().text, "Adding 'top.txt'...");

  ASSERT_EQ(Delete("\"docs\\deep\\*.*\" "), AR_OK);
  const std::vector<std::string> left = {"top.txt",   "docs/",     "docs/café.txt",
                                         "docs/hard", "docs/link", "docs/one.txt"};
  EXPECT_EQ(ListNames(archive), left);
  EXPECT_EQ(Delete("\"nothing.txt\""), AR_NAME_NOT_MATCHED);
  EXPECT_EQ(Delete(""), AR_NOTHING_TO_DO);  // an empty request never empties the archive
  EXPECT_EQ(ListNames(archive), left);

  // A second add of a name replaces its entry.
  WriteFile(scratch / "src/top.txt", "newer top\n");
  ASSERT_EQ(Add({"top.txt"}), AR_OK);
  ScratchFolder out;
  ASSERT_EQ(ExtractTar(archive, out / "x"), AR_OK);
  EXPECT_EQ(WholeFile(out / "x/top.txt"), "newer top\n");
  EXPECT_EQ(fs::read_symlink(out / "x/docs/link"), "one.txt");
  EXPECT_TRUE(fs::equivalent(out / "x/docs/hard", out / "x/docs/one.txt"));

  if (!ToolAvailable("tar")) GTEST_SKIP() << "tar not installed";
  const std::vector<std::string> byTar = {"docs/",     "docs/café.txt", "docs/hard",
                                          "docs/link", "docs/one.txt",  "top.txt"};
  EXPECT_EQ(TarNames(), byTar);
}

TEST_F(TarEditTest, AddingTheArchivesFolderLeavesTheArchiveOut) {
  ASSERT_EQ(Add({"top.txt"}), AR_OK);
  AddRequest add;
  add.type = ARCHIVE_TAR;
  add.archivePath = archive;
  add.pathMode = 1;  // full paths, stored without the leading "/"
  add.files = {scratch / "src"};
  ASSERT_EQ(MakeTarHandler()->Add(add), AR_OK);
  for (const auto& name : ListNames(archive)) {
    EXPECT_EQ(name.find("archive.tar"), std::string::npos) << name;
    EXPECT_NE(name.front(), '/') << name;
  }
  EXPECT_EQ(Tree(scratch / "src"),
            (std::vector<std::string>{"archive.tar", "docs", "docs/café.txt", "docs/deep",
                                      "docs/deep/two.txt", "docs/hard", "docs/link", "docs/one.txt",
                                      "top.txt"}));
}

TEST_F(TarEditTest, FailedChangeKeepsTheOriginal) {
  ASSERT_EQ(Add({"top.txt", "docs"}), AR_OK);
  const std::string good = WholeFile(archive);
  // Damaged: the last entries are cut off.
  WriteFile(archive, good.substr(0, 2048 + 100));
  const std::string damaged = WholeFile(archive);
  EXPECT_NE(Delete("\"top.txt\""), AR_OK);
  EXPECT_NE(Add({"docs"}), AR_OK);
  EXPECT_NE(MakeTarHandler()->Test(archive, nullptr), AR_OK);
  EXPECT_EQ(WholeFile(archive), damaged);
  // Not a tar at all.
  WriteFile(archive, "plain text, not an archive\n");
  EXPECT_NE(Add({"top.txt"}), AR_OK);
  EXPECT_EQ(WholeFile(archive), "plain text, not an archive\n");
  // No new file is left beside it.
  EXPECT_EQ(Tree(scratch / "src"),
            (std::vector<std::string>{"archive.tar", "docs", "docs/café.txt", "docs/deep",
                                      "docs/deep/two.txt", "docs/hard", "docs/link", "docs/one.txt",
                                      "top.txt"}));
  // A cancelled add changes nothing either.
  WriteFile(archive, good);
  AddRequest add;
  add.type = ARCHIVE_TAR;
  add.archivePath = archive;
  add.files = {scratch / "src/docs"};
  add.relativeFiles = {"docs"};
  add.callback = FreshHost();
  TheHost().stopAtCall = 0;
  EXPECT_EQ(MakeTarHandler()->Add(add), AR_CANCELLED);
  EXPECT_EQ(WholeFile(archive), good);
}

TEST_F(TarEditTest, AnArchiveReplacedMeanwhileIsKeptAndTheChangeFails) {
  ASSERT_EQ(Add({"top.txt"}), AR_OK);
  // Another program puts its own copy in place while the add is under way.
  static std::string replaced;
  replaced = archive;
  AddRequest add;
  add.type = ARCHIVE_TAR;
  add.archivePath = archive;
  add.files = {scratch / "src/docs"};
  add.relativeFiles = {"docs"};
  add.callback = [](int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*,
                    std::string*, int*) {
    if (code == EHC_ITEM_STATUS && !replaced.empty()) {
      WriteFile(replaced + ".copy", "an outside copy");
      fs::rename(replaced + ".copy", replaced);
      replaced.clear();
    }
    return 0;
  };
  EXPECT_EQ(MakeTarHandler()->Add(add), AR_ARCHIVE_CHANGED);
  EXPECT_EQ(WholeFile(archive), "an outside copy");
  EXPECT_EQ(Tree(scratch / "src"),
            (std::vector<std::string>{"archive.tar", "docs", "docs/café.txt", "docs/deep",
                                      "docs/deep/two.txt", "docs/hard", "docs/link", "docs/one.txt",
                                      "top.txt"}));
}

TEST_F(TarEditTest, ArchiveBehindALinkIsChangedWhereItLies) {
  ASSERT_EQ(Add({"top.txt"}), AR_OK);
  const std::string link = scratch / "link.tar";
  fs::create_symlink(archive, link);
  archive = link;
  ASSERT_EQ(Add({"docs"}), AR_OK);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ListNames(scratch / "src/archive.tar").size(), 8u);
}

}  // namespace
