// A long Deflate entry of an archive made by the system's zip, decoded on every
// core: extracted and tested as on one thread, byte for byte, whether it is the
// only entry, is followed by a data descriptor and another entry, or lies
// across split volumes; damaged, it fails as on one thread and leaves no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ByteText.h"
#include "LittleEndian.h"
#include "TempFolderPattern.h"
#include "WholeFile.h"
#include "ZipArchiveData.h"
#include "ZipCentralDirectory.h"
#include "ZipDecodingStream.h"
#include "ZipKit.h"
#include "ZipParallelDecode.h"
#include "ZipVolumeSet.h"

namespace fs = std::filesystem;

namespace {

using ByteString = std::string;

// Text-like lines, then random bytes Deflate cannot shrink: over 8 MiB packed,
// enough for the parallel road when asked for.
ByteString TextThenRandom() { return EntryLinesThenNoise<ByteString>(10u << 20, 7u << 20, 7); }

void WriteFile(const fs::path& path, const ByteString& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files kept in memory; only committed ones count as left behind.
class MemoryOutput : public ZipOutput {
 public:
  std::map<std::string, ByteString> committed;
  size_t largestWrite = 0;

  int BeginFile(const ZipEntryInfo& entry, std::unique_ptr<ZipFileSink>* sink) override {
    *sink = std::make_unique<Sink>(*this, entry.name);
    return ZK_OK;
  }
  int MakeFolder(const ZipEntryInfo&) override { return ZK_OK; }
  int MakeSymlink(const ZipEntryInfo&, std::string_view) override { return ZK_OK; }

 private:
  class Sink : public ZipFileSink {
   public:
    Sink(MemoryOutput& output, std::string name) : output_(output), name_(std::move(name)) {}
    int Write(const void* data, size_t size) override {
      bytes_.append(static_cast<const char*>(data), size);
      std::lock_guard<std::mutex> lock(output_.mutex_);
      output_.largestWrite = std::max(output_.largestWrite, size);
      return ZK_OK;
    }
    int Commit() override {
      std::lock_guard<std::mutex> lock(output_.mutex_);
      output_.committed[name_] = std::move(bytes_);
      return ZK_OK;
    }

   private:
    MemoryOutput& output_;
    std::string name_;
    ByteString bytes_;
  };
  std::mutex mutex_;
};

struct Unzipped {
  int result = -1;
  std::map<std::string, ByteString> files;
  size_t largestWrite = 0;
};

Unzipped Unzip(const fs::path& archive, bool parallel, bool test) {
  setenv("BRONTAL_PARALLEL_INFLATE", parallel ? "1" : "0", 1);
  MemoryOutput output;
  UnzipKit kit;
  UnzipRequest request;
  request.function = UNZIP_EXTRACT;
  request.zipFile = archive.string();
  request.testFlag = test;
  request.output = test ? nullptr : &output;
  Unzipped run;
  run.result = kit.Run(request, nullptr);
  unsetenv("BRONTAL_PARALLEL_INFLATE");
  run.files = std::move(output.committed);
  run.largestWrite = output.largestWrite;
  return run;
}

class ZipEntryOnEveryCore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = TempFolderPattern("zipparallel");
    folder_ = new fs::path(mkdtemp(pattern.data()));
    source_ = new ByteString(TextThenRandom());
    WriteFile(*folder_ / "big.bin", *source_);
    WriteFile(*folder_ / "small.txt", "a small file after the big one\n");
    // Written to a pipe, zip follows each entry's data with a descriptor.
    const std::string command = "cd '" + folder_->string() +
                                "' && zip -q -6 plain.zip big.bin && zip -q - big.bin small.txt | cat > streamed.zip"
                                " && zip -q -6 -s 4m split.zip big.bin";
    ASSERT_EQ(std::system(command.c_str()), 0) << "zip is needed";
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
    delete source_;
  }
  static fs::path* folder_;
  static ByteString* source_;
};
fs::path* ZipEntryOnEveryCore::folder_ = nullptr;
ByteString* ZipEntryOnEveryCore::source_ = nullptr;

// The road is taken for a plain archive's long entry and refused where its
// data crosses volumes; taken, it gives the entry's bytes exactly.
TEST_F(ZipEntryOnEveryCore, TakenWhereTheDataLiesInOneFile) {
  setenv("BRONTAL_PARALLEL_INFLATE", "1", 1);
  for (const char* name : {"plain.zip", "streamed.zip", "split.zip"}) {
    SCOPED_TRACE(name);
    ZipVolumeSet volumes;
    ASSERT_EQ(volumes.Open((*folder_ / name).string()), ZK_OK);
    ZipDirectory directory;
    ASSERT_EQ(ReadZipDirectory(volumes, nullptr, &directory), ZK_OK);
    ZipArchiveData data(volumes);
    data.DecodeInParallelAbove(0);
    for (const ZipCentralEntry& entry : directory.entries) {
      ZipEntrySource source;
      ASSERT_EQ(data.OpenEntry(entry, "", &source), ZK_OK);
      const bool big = entry.info.name == "big.bin";
      const bool split = std::strcmp(name, "split.zip") == 0;
      ASSERT_EQ(source.parallel() != nullptr, big && !split) << entry.info.name;
      if (source.parallel() == nullptr) continue;
      ByteString made;
      int rc = -1;
      uint64_t handed = 0;
      ASSERT_TRUE(DecodeZipInParallel(
          *source.parallel(),
          [&](const uint8_t* bytes, size_t size) {
            made.append(reinterpret_cast<const char*>(bytes), size);
            return static_cast<int>(ZK_OK);
          },
          &rc, &handed));
      EXPECT_EQ(rc, ZK_OK);
      EXPECT_TRUE(made == *source_);
    }
  }
  unsetenv("BRONTAL_PARALLEL_INFLATE");
  // Unasked for, a small one stays serial whatever the cores.
  EXPECT_FALSE(ZipWorthDecodingInParallel(1 << 20, 3 << 20, 8 << 20));
  // Barely shrunk: one thread does better; shrunk however much, on every core.
  EXPECT_FALSE(ZipWorthDecodingInParallel(10 << 20, 11 << 20, 8 << 20));
  EXPECT_TRUE(ZipWorthDecodingInParallel(10 << 20, 25 << 20, 8 << 20));
  EXPECT_TRUE(ZipWorthDecodingInParallel(10 << 20, 90 << 20, 8 << 20));
  EXPECT_TRUE(ZipWorthDecodingInParallel(10 << 20, uint64_t{10} << 30, 8 << 20));
}

TEST_F(ZipEntryOnEveryCore, ExtractsAndTestsAsOnOneThread) {
  for (const char* name : {"plain.zip", "streamed.zip", "split.zip"}) {
    SCOPED_TRACE(name);
    const fs::path archive = *folder_ / name;
    const Unzipped serial = Unzip(archive, false, false);
    const Unzipped parallel = Unzip(archive, true, false);
    ASSERT_EQ(serial.result, ZK_OK);
    EXPECT_EQ(parallel.result, ZK_OK);
    EXPECT_TRUE(parallel.files == serial.files);
    ASSERT_EQ(parallel.files.count("big.bin"), 1u);
    EXPECT_TRUE(parallel.files.at("big.bin") == *source_);
    // A stream hands on at most 256 KiB at a time, a piece decoded apart from
    // the others much more: so the big entry took the parallel road.
    if (std::strcmp(name, "split.zip") != 0) {
      EXPECT_GT(parallel.largestWrite, 256u << 10);
    }
    EXPECT_EQ(Unzip(archive, true, true).result, ZK_OK);
  }
}

// One worker asked for is one thread: the big entry takes the stream, never
// the pieces decoded on other cores.
TEST_F(ZipEntryOnEveryCore, OneWorkerAskedForKeepsTheBigEntryOnOneThread) {
  setenv("BRONTAL_ZIP_WORKERS", "1", 1);
  const Unzipped run = Unzip(*folder_ / "plain.zip", true, false);
  unsetenv("BRONTAL_ZIP_WORKERS");
  EXPECT_EQ(run.result, ZK_OK);
  EXPECT_LE(run.largestWrite, 256u << 10);
}

TEST_F(ZipEntryOnEveryCore, DamageFailsAsOnOneThread) {
  const ByteString plain = WholeFile(*folder_ / "plain.zip");
  const size_t start = 30 + GetLe16(plain.data() + 26) +
                       GetLe16(plain.data() + 28);
  const size_t central = plain.rfind(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  const uint32_t crc = GetLe32(plain.data() + 14);
  const uint32_t size = GetLe32(plain.data() + 22);
  // A field told alike by the local header (at `local`) and the central record.
  const auto both = [&](ByteString& bytes, size_t local, uint32_t value) {
    for (size_t at : {local, central + 2 + local})
      PutLe(bytes.data() + at, value, 4);
  };
  struct Case {
    const char* what;
    size_t at;  // a data byte to flip, or 0
    size_t field;
    uint32_t value;
  } cases[] = {
      {"first piece", start + 5000, 0, 0},
      {"text later on", start + 2'000'000, 0, 0},
      {"random bytes near the end", plain.size() - 300'000, 0, 0},
      {"wrong CRC", 0, 14, crc ^ 1},
      {"size one short", 0, 22, size - 1},
      {"size one long", 0, 22, size + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteString damaged = plain;
    if (c.at != 0) damaged[c.at] ^= 0x10;
    if (c.field != 0) both(damaged, c.field, c.value);
    const fs::path archive = *folder_ / "damaged.zip";
    WriteFile(archive, damaged);
    for (const bool test : {true, false}) {
      const Unzipped serial = Unzip(archive, false, test);
      EXPECT_NE(serial.result, ZK_OK);
      const Unzipped parallel = Unzip(archive, true, test);
      EXPECT_EQ(parallel.result, serial.result);
      EXPECT_TRUE(parallel.files.empty());
      EXPECT_TRUE(serial.files.empty());
    }
  }
}

}  // namespace
