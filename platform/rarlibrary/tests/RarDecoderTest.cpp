// The codecs apart from the container: filters with known answers, the
// window's limits, and solid files taken out of order.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Rar3Filters.h"
#include "RarArchive.h"
#include "RarUnpacker.h"
#include "RarWindow.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRarfileFixtures = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "rar-rarfile";

TEST(Rar3Filters, StandardFiltersGiveKnownAnswers) {
  const uint32_t none[7] = {};
  // A call at offset 1 to absolute address 0x105 becomes relative to the next instruction.
  std::vector<uint8_t> code = {0x90, 0xE8, 0x05, 0x01, 0x00, 0x00, 0x90, 0x90, 0x90};
  ASSERT_TRUE(RunRar3Filter(Rar3FilterType::E8, none, 0, &code));
  EXPECT_EQ(code, (std::vector<uint8_t>{0x90, 0xE8, 0x03, 0x01, 0x00, 0x00, 0x90, 0x90, 0x90}));
  // The same call in a block that starts 0x1000 bytes into the file: relative to the file, not the block.
  std::vector<uint8_t> later = {0x90, 0xE8, 0x05, 0x11, 0x00, 0x00, 0x90, 0x90, 0x90};
  ASSERT_TRUE(RunRar3Filter(Rar3FilterType::E8, none, 0x1000, &later));
  EXPECT_EQ(later, (std::vector<uint8_t>{0x90, 0xE8, 0x03, 0x01, 0x00, 0x00, 0x90, 0x90, 0x90}));
  // E8E9 also turns jumps; E8 alone leaves them.
  std::vector<uint8_t> jump = {0xE9, 0x10, 0x00, 0x00, 0x00, 0x00};
  std::vector<uint8_t> same = jump;
  ASSERT_TRUE(RunRar3Filter(Rar3FilterType::E8, none, 0, &same));
  EXPECT_EQ(same, jump);
  ASSERT_TRUE(RunRar3Filter(Rar3FilterType::E8E9, none, 0, &jump));
  EXPECT_EQ(jump[1], 0x0F);

  // Delta over two channels: each channel's bytes are stored as negated differences, one after the other.
  const uint32_t twoChannels[7] = {2};
  std::vector<uint8_t> delta = {0xFF, 0xFF, 0xFE, 0xFE};
  ASSERT_TRUE(RunRar3Filter(Rar3FilterType::Delta, twoChannels, 0, &delta));
  EXPECT_EQ(delta, (std::vector<uint8_t>{1, 2, 2, 4}));

  // Registers out of bounds are refused, not run.
  const uint32_t noChannels[7] = {0};
  EXPECT_FALSE(RunRar3Filter(Rar3FilterType::Delta, noChannels, 0, &delta));
  std::vector<uint8_t> huge(kRar3MaxFilterBlock + 1);
  EXPECT_FALSE(RunRar3Filter(Rar3FilterType::E8, none, 0, &huge));
  EXPECT_FALSE(RunRar3Filter(Rar3FilterType::Unknown, none, 0, &delta));
}

TEST(Rar3Filters, OnlyKnownProgramsAreRecognised) {
  std::vector<uint8_t> program(53, 0x11);
  program[0] = 0;
  for (size_t i = 1; i < program.size(); ++i) program[0] ^= program[i];
  EXPECT_EQ(RecogniseRar3Filter(program.data(), program.size()), Rar3FilterType::Unknown);
  program[0] ^= 1;  // a broken check byte
  EXPECT_EQ(RecogniseRar3Filter(program.data(), program.size()), Rar3FilterType::Unknown);
  EXPECT_EQ(RecogniseRar3Filter(program.data(), 0), Rar3FilterType::Unknown);
}

TEST(RarWindow, GrowsWithUseAndRefusesDistancesBeforeTheStart) {
  RarWindow window;
  window.Reset(uint64_t{4} << 30);  // a 4 GiB dictionary claimed by a header
  for (int i = 0; i < 10; ++i) window.Put(static_cast<uint8_t>(i));
  EXPECT_LE(window.allocated(), size_t{1} << 16);
  EXPECT_FALSE(window.Copy(11, 4));
  EXPECT_FALSE(window.Copy(0, 4));
  ASSERT_TRUE(window.Copy(10, 300000));  // overlapping copy repeats the pattern
  EXPECT_EQ(window.position(), 300010u);
  EXPECT_EQ(window.At(300009), 9);
  EXPECT_LE(window.allocated(), size_t{1} << 19);
  std::vector<uint8_t> out;
  window.CopyOut(299990, 300000, &out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// One file of a solid archive, asked for alone, has the files before it decoded first.
TEST(RarUnpacker, SolidFilesOutOfOrder) {
  for (const char* name : {"rar3-solid.rar", "rar5-solid.rar", "unicode.rar"}) {
    SCOPED_TRACE(name);
    RarVolumes volumes;
    volumes.push_back(RarFileVolume::Open((kRarfileFixtures / name).string()));
    RarArchive archive;
    ASSERT_EQ(ScanRarArchive(volumes, nullptr, &archive), RarScanResult::Ok);
    ASSERT_GE(archive.entries.size(), 2u);
    for (const size_t order : {size_t{1}, size_t{0}, size_t{1}}) {
      RarUnpacker unpacker(volumes, archive);
      uLong crc = crc32(0, nullptr, 0);
      const int rc = unpacker.Unpack(order, nullptr, [&](const uint8_t* p, size_t n) {
        crc = crc32(crc, p, static_cast<uInt>(n));
        return true;
      });
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(crc, archive.entries[order].crc);
    }
  }
}

}  // namespace
