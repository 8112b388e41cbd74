// libzip and libcrypto as the kit loads them: not at all for reading plain and
// traditionally encrypted entries, and when one is missing, the operation that
// needs it fails with its cannot-open or cannot-create code before it touches
// anything, naming the library, while others go on.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "TempFolderPattern.h"
#include "WholeFile.h"
#include "ZipKit.h"
#include "ZipLibraries.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Built from the source root macro, so the fixtures are found in the source tree whatever the
// working directory.
const fs::path kFixturesPath = fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures";
// Set as a library's soname for a case, so loading that library fails; the case then expects this
// name in what the kit writes to stderr.
constexpr const char* kAbsent = "libbrontal-absent.so.0";

bool Mapped(ZipLibrary library) {
  // With RTLD_NOLOAD, dlopen only reports a library already mapped and never loads one; the
  // dlclose drops the reference that a successful probe adds.
  void* handle = dlopen(ZipLibrarySoname(library), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// A test run decodes every entry without writing anything and returns the kit's code; no reply is
// wanted.
int TestArchive(const fs::path& archive, const std::string& password) {
  UnzipRequest request;
  request.function = UNZIP_EXTRACT;
  request.zipFile = archive;
  request.password = password;
  request.testFlag = true;
  return UnzipKit().Run(request, nullptr);
}

// Runs in a fresh process, so nothing loaded before can hide a load.
void ReadPlainEntriesThenAnAesOne() {
  // The child's verdict reaches the parent only through its exit code, so each failed check
  // becomes a line of text printed just before exiting.
  std::string faults;
  const auto expect = [&](bool holds, const char* what) {
    if (!holds) faults += std::string(what) + "\n";
  };
  for (const char* name : {"folders.zip", "deflate64.zip", "bzip2.zip"}) {
    UnzipKit kit;
    UnzipRequest request;
    request.function = UNZIP_COUNT;
    request.zipFile = kFixturesPath / name;
    request.keepForListing = true;
    UnzipReply reply;
    expect(kit.Run(request, &reply) == ZK_OK, name);
    request.function = UNZIP_NEXT_ENTRY;
    // All the work is in the call: listing stops at the first code other than ZK_OK.
    while (kit.Run(request, &reply) == ZK_OK) {
    }
    expect(TestArchive(kFixturesPath / name, "") == ZK_OK, name);
  }
  // A traditionally encrypted entry must also leave both libraries unmapped, which the next two
  // checks prove.
  expect(TestArchive(kFixturesPath / "traditional.zip", "secret") == ZK_OK, "traditional.zip");
  expect(!Mapped(ZipLibrary::Libzip), "plain reads mapped libzip");
  expect(!Mapped(ZipLibrary::Libcrypto), "plain reads mapped libcrypto");
  // The AES read has to come after the negative checks: once libcrypto is mapped here, it stays
  // mapped for the rest of the process.
  expect(TestArchive(kFixturesPath / "aes256.zip", "secret") == ZK_OK, "aes256.zip");
  expect(Mapped(ZipLibrary::Libcrypto), "an AES entry did not map libcrypto");
  expect(!Mapped(ZipLibrary::Libzip), "an AES read mapped libzip");
  // Ends without the exit handlers: what it loaded is left open on purpose.
  std::cerr << faults << std::flush;
  // Exits with 0 only when no check failed, which is what EXPECT_EXIT below demands.
  _exit(faults.empty() ? 0 : 1);
}

TEST(ZipLibraries, PlainReadsMapNeitherLibzipNorLibcrypto) {
  // The threadsafe style runs the child as a newly executed binary running this test alone, not as
  // a fork that inherits libraries mapped by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts any stderr; only the exit code decides, and the fault lines show up
  // in the failure output.
  EXPECT_EXIT(ReadPlainEntriesThenAnAesOne(), ::testing::ExitedWithCode(0), "");
}

// What the process writes to stderr while `run` runs.
std::string StderrOf(const std::function<void()>& run) {
  std::string pattern = TempFolderPattern("zip-libraries-stderr");
  const int file = mkstemp(pattern.data());
  // Unlinked at once, the file lives only as long as its open descriptor and vanishes at close.
  unlink(pattern.c_str());
  // Flushing before the redirect keeps earlier buffered output out of the capture; the flush after
  // run moves everything run wrote into the file before descriptor 2 is restored.
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(file, 2);
  run();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // The size comes from seeking to the end; pread then reads from offset 0 whatever the current
  // position is.
  std::string text(static_cast<size_t>(lseek(file, 0, SEEK_END)), '\0');
  pread(file, text.data(), text.size(), 0);
  close(file);
  return text;
}

// Extraction target that counts what it was asked to make.
class CountingOutput : public ZipOutput {
 public:
  // Each of the three calls counts, and BeginFile refuses with ZK_SKIPPED so no sink is made; made
  // staying 0 shows that nothing was begun.
  int BeginFile(const ZipEntryInfo&, std::unique_ptr<ZipFileSink>*) override { return ++made, ZK_SKIPPED; }
  int MakeFolder(const ZipEntryInfo&) override { return ++made, ZK_OK; }
  int MakeSymlink(const ZipEntryInfo&, std::string_view) override { return ++made, ZK_OK; }
  int made = 0;
};

class ZipLibrariesMissing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = TempFolderPattern("zip-libraries");
    // mkdtemp fills in the pattern in place and returns it, so folder_ names the folder it
    // created.
    folder_ = mkdtemp(pattern.data());
    std::ofstream(folder_ / "a.txt") << "some text to add";
    fs::copy_file(kFixturesPath / "traditional.zip", folder_ / "traditional.zip");
    ASSERT_EQ(ZipKit().Run(Add("old.zip")), ZK_OK);
    // A plain entry, then an AES one: nothing of the first may be made without libcrypto.
    std::ofstream(folder_ / "b.txt") << "more text";
    ASSERT_EQ(ZipKit().Run(Add("mixed.zip")), ZK_OK);
    ZipRequest aes = Add("mixed.zip");
    aes.items = {(folder_ / "b.txt").string()};
    aes.encrypt = true;
    aes.password = "secret";
    aes.aesStrength = 3;
    ASSERT_EQ(ZipKit().Run(aes), ZK_OK);
  }
  void TearDown() override { fs::remove_all(folder_); }

  ZipRequest Add(const char* archive) const {
    ZipRequest r;
    r.function = ZIP_ADD;
    r.zipFile = folder_ / archive;
    r.items = {(folder_ / "a.txt").string()};
    r.relativePaths = true;
    r.workers = 1;
    return r;
  }
  // Every file of the folder with its bytes.
  std::vector<std::pair<std::string, std::string>> Contents() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(folder_))
      files.emplace_back(e.path().filename(), WholeFile(e.path()));
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path folder_;
};

TEST_F(ZipLibrariesMissing, TheOperationThatNeedsOneFailsBeforeTouchingAnything) {
  // Strength 0 is also expected to need libcrypto when adding to an existing archive.
  const auto addTo = [&](const char* archive, int aesStrength) {
    ZipRequest r = Add(archive);
    r.encrypt = true;
    r.password = "secret";
    r.aesStrength = aesStrength;
    return ZipKit().Run(r);
  };
  struct Case {
    const char* what;
    ZipLibrary missing;
    std::function<int()> run;
    int expected;
  } cases[] = {
      {"add to a new archive", ZipLibrary::Libzip, [&] { return ZipKit().Run(Add("new.zip")); }, ZK_CANNOT_CREATE},
      {"delete from an archive", ZipLibrary::Libzip,
       [&] {
         ZipRequest r = Add("old.zip");
         r.function = ZIP_DELETE;
         r.items = {"a.txt"};
         return ZipKit().Run(r);
       },
       ZK_CANNOT_OPEN},
      {"add with AES to a new archive", ZipLibrary::Libcrypto, [&] { return addTo("new.zip", 3); },
       ZK_CANNOT_CREATE},
      {"add encrypted to an archive", ZipLibrary::Libcrypto, [&] { return addTo("old.zip", 0); }, ZK_CANNOT_OPEN},
      {"test an AES entry", ZipLibrary::Libcrypto, [&] { return TestArchive(folder_ / "mixed.zip", "secret"); },
       ZK_CANNOT_OPEN},
      {"test an AES entry right after the archive was counted", ZipLibrary::Libcrypto,
       [&] {
         UnzipRequest count;
         count.function = UNZIP_COUNT;
         count.zipFile = folder_ / "mixed.zip";
         EXPECT_EQ(UnzipKit().Run(count, nullptr), ZK_OK);
         return TestArchive(folder_ / "mixed.zip", "secret");
       },
       ZK_CANNOT_OPEN},
      {"extract an AES entry", ZipLibrary::Libcrypto,
       [&] {
         CountingOutput output;
         UnzipRequest request;
         request.function = UNZIP_EXTRACT;
         request.zipFile = folder_ / "mixed.zip";
         request.password = "secret";
         request.output = &output;
         const int rc = UnzipKit().Run(request, nullptr);
         EXPECT_EQ(output.made, 0);
         return rc;
       },
       ZK_CANNOT_OPEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the library is made absent, so a failed case may leave no file added, changed
    // or removed.
    const auto before = Contents();
    // The override lasts only for this iteration, so each case misses just the library it names.
    ZipLibrarySonameForTests absent(c.missing, kAbsent);
    // Preset to a value no case expects, so a run that never assigns it cannot pass.
    int rc = -1;
    const std::string said = StderrOf([&] { rc = c.run(); });
    EXPECT_EQ(rc, c.expected);
    EXPECT_NE(said.find(kAbsent), std::string::npos) << said;
    EXPECT_EQ(Contents(), before);
  }

  // What needs no libcrypto goes on without it.
  ZipLibrarySonameForTests absent(ZipLibrary::Libcrypto, kAbsent);
  EXPECT_EQ(TestArchive(folder_ / "traditional.zip", "secret"), ZK_OK);
  EXPECT_EQ(ZipKit().Run(Add("new.zip")), ZK_OK);
  EXPECT_TRUE(fs::exists(folder_ / "new.zip"));
}

}  // namespace
