/*
 * Tests the number, date, file-time, stream-copy, file-size and CRC helpers of CAppUtilities
 * against fixed expected texts and values. The fixture sets TZ to UTC and LC_TIME to the C locale
 * before each test, so date texts do not depend on the host. File-time cases stamp a private
 * temporary file with utimensat and read it back through the formatter. DosDateTime packs calendar
 * fields into the value FormatDosDateTime is expected to unpack. The CRC tests build their own
 * objects so they can see when the lookup table exists.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <string>

#include "AppUtilities.h"

namespace {

class AppUtilitiesNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // tzset must follow setenv so later time conversions in this process use UTC rather than the
    // zone read at start-up.
    tzset();
    // The expected texts use English day and month names, which the C locale gives.
    std::setlocale(LC_TIME, "C");
  }
  CAppUtilities utils;
};

// A new empty file of our own, so parallel runs never share one.
std::string NewTempFile() {
  std::string path = ::testing::TempDir() + "brontal-probe-XXXXXX";
  // mkstemp replaces the six X's in place and creates the file under that unique name; path.data()
  // is writable from C++17.
  const int fd = mkstemp(path.data());
  // Only the name is needed, so the descriptor is closed at once; on failure the unchanged
  // template is returned.
  if (fd >= 0) close(fd);
  return path;
}

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  // The year counts from 1980 in bits 9 and up, the month sits in bits 5-8 and the day in bits
  // 0-4.
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  // Seconds are stored halved, so odd seconds lose one; 13:05:42 packs to (13<<11)|(5<<5)|21 =
  // 26805.
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  // The date takes the high 16 bits and the time the low 16.
  return date << 16 | time;
}

TEST_F(AppUtilitiesNumbers, NumbersWithSeparators) {
  // A single-digit first group before a comma is padded with two spaces: 1000 gives "  1,000" but
  // 123456 gives "123,456"; values under 1000 get no padding.
  struct Case { int64_t value; const char* text; } cases[] = {
      {0, "0"}, {999, "999"}, {-5, "-5"}, {1000, "  1,000"}, {123456, "123,456"},
      {123456789, "123,456,789"}, {1000000000, "  1,000,000,000"},
      {9876543210123LL, "  9,876,543,210,123"},
  };
  for (const auto& c : cases) EXPECT_EQ(utils.FormatNumberWithSeparators(c.value), c.text);
  EXPECT_EQ(utils.FormatInteger(-42), "-42");
}

TEST_F(AppUtilitiesNumbers, RatiosAre64Bit) {
  // A zero whole acts as a divisor of one, so 7 of 0 gives 7000. 6 GiB times 1000 does not fit in
  // 32 bits, so these cases need 64-bit arithmetic throughout.
  struct Case { int64_t part, whole, perMille; } cases[] = {
      {500, 1000, 500}, {7, 0, 7000}, {3 << 20, 4 << 20, 750},
      {6LL << 30, 8LL << 30, 750},  // 6 GiB of 8 GiB
      {1LL << 40, 1LL << 41, 500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils.ComputeRatioPerMille(c.part, c.whole), c.perMille) << c.part << "/" << c.whole;
  }
}

TEST_F(AppUtilitiesNumbers, DosDateTimes) {
  const uint32_t stamp = DosDateTime(2003, 7, 14, 13, 5, 42);
  // The true form is MM/DD/YY with a 24-hour clock; the false form is the ctime layout.
  EXPECT_EQ(utils.FormatDosDateTime(stamp, true), "07/14/03 13:05:42");
  EXPECT_EQ(utils.FormatDosDateTime(stamp, false), "Mon Jul 14 13:05:42 2003");
  // Day 0 is normalised to the last day of the month before.
  EXPECT_EQ(utils.FormatDosDateTime(DosDateTime(2004, 3, 0, 0, 0, 0), true), "02/29/04 00:00:00");
}

TEST_F(AppUtilitiesNumbers, FileModifiedDatesUseTwelveHourClock) {
  const std::string path = NewTempFile();
  struct Case { int hour, minute; const char* text; } cases[] = {
      {12, 30, "Thursday, March  5, 2020, 12:30 PM"},
      {0, 15, "Thursday, March  5, 2020, 12:15 AM"},
      {9, 5, "Thursday, March  5, 2020,  9:05 AM"},
      {23, 59, "Thursday, March  5, 2020, 11:59 PM"},
  };
  for (const auto& c : cases) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so this is March 5, 2020.
    tm.tm_year = 120;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    // timegm reads the fields as UTC, which matches the fixture's TZ, so the formatter shows the
    // same hour; both access and modification time are set.
    const timespec times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // Hour 0 shows as 12 AM and 12 as 12 PM; the day and a one-digit hour are padded with a space.
    EXPECT_EQ(utils.FormatFileModifiedDate(path), c.text);
  }
  int64_t seconds = 0;
  EXPECT_TRUE(utils.GetFileModifiedTime(path, seconds));
  // A file that cannot be read gives "N/A" instead of an empty text.
  EXPECT_EQ(utils.FormatFileModifiedDate(path + ".missing"), "N/A");
  EXPECT_FALSE(utils.GetFileModifiedTime(path + ".missing", seconds));
  std::remove(path.c_str());
}

TEST_F(AppUtilitiesNumbers, CurrentTimeTexts) {
  const std::string time = utils.GetCurrentTimeText();
  // Only the layout is checked, since the values change: "HH:MM:SS" is 8 characters.
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  const std::string date = utils.GetCurrentDateText();
  ASSERT_EQ(date.size(), 21u) << date;  // "Www Mmm dd [MM/DD/YY]"
  EXPECT_EQ(date[10], ' ');
  EXPECT_EQ(date[11], '[');
}

TEST_F(AppUtilitiesNumbers, AppendFileContentsCopiesEveryByte) {
  // The sizes run from empty to 40000 bytes, so the copy must carry every byte in every case.
  for (const size_t size : {0u, 100u, 16384u, 40000u}) {
    std::FILE* target = std::tmpfile();
    std::FILE* source = std::tmpfile();
    ASSERT_TRUE(target && source);
    std::fputs("head", target);
    // The pattern i % 251 lets the last byte be checked: for size 100 it must be 99.
    for (size_t i = 0; i < size; ++i) std::fputc(static_cast<int>(i % 251), source);
    std::rewind(source);
    EXPECT_TRUE(utils.AppendFileContents(target, source, false)) << size;
    // The position ends just past the four "head" bytes plus every copied byte.
    EXPECT_EQ(std::ftell(target), static_cast<long>(4 + size));
    std::fseek(target, 4 + static_cast<long>(size) - 1, SEEK_SET);
    if (size > 0) {
      EXPECT_EQ(std::fgetc(target), static_cast<int>((size - 1) % 251));
    }
    std::fclose(source);
    std::fclose(target);
  }
  // A source that cannot be read is an error, not an empty copy.
  const std::string path = NewTempFile();
  std::FILE* writeOnly = std::fopen(path.c_str(), "w");
  std::FILE* target = std::tmpfile();
  // A stream opened with "w" cannot be read, so the copy must fail rather than report an empty
  // success.
  EXPECT_FALSE(utils.AppendFileContents(target, writeOnly, true));
  std::remove(path.c_str());
  EXPECT_FALSE(utils.AppendFileContents(nullptr, nullptr, false));
}

TEST_F(AppUtilitiesNumbers, FileSizesAndFreeSpace) {
  const std::string path = NewTempFile();
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("0123456789", file);
  std::fclose(file);
  EXPECT_EQ(utils.GetFileSize(path), 10);
  EXPECT_EQ(utils.GetFileSize(path + ".missing"), 0);
  std::remove(path.c_str());
  uint64_t freeBytes = 0;
  std::string blocks, blockSize, perCluster;
  EXPECT_TRUE(utils.GetDiskFreeSpaceInfo("/", freeBytes, &blocks, &blockSize, &perCluster));
  // The free byte count must equal the reported block count times the block size.
  EXPECT_EQ(freeBytes, std::stoull(blocks) * std::stoull(blockSize));
  EXPECT_FALSE(utils.GetDiskFreeSpaceInfo("/no/such/place", freeBytes, nullptr, nullptr, nullptr));
}

TEST(AppUtilitiesCrc, StandardCheckValues) {
  CAppUtilities lazy;
  EXPECT_FALSE(lazy.HasCrcTable());
  uint32_t crc = 0;
  // The table is built on the first computation.
  ASSERT_TRUE(lazy.ComputeCrc32("123456789", 9, crc));
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_TRUE(lazy.HasCrcTable());
  uint16_t low = 0xFFFF;
  ASSERT_TRUE(lazy.ComputeCrc32Low16("123456789", 9, low));
  // The 16-bit form is the low half of the same CRC: 0xCBF43926 & 0xFFFF is 0x3926.
  EXPECT_EQ(low, 0x3926);
  ASSERT_TRUE(lazy.ComputeCrc32("", 0, crc));
  EXPECT_EQ(crc, 0u);
  // Passing 1 builds the table at construction.
  CAppUtilities eager(1);
  EXPECT_TRUE(eager.HasCrcTable());
  ASSERT_TRUE(eager.ComputeCrc32("The quick brown fox jumps over the lazy dog", 43, crc));
  EXPECT_EQ(crc, 0x414FA339u);
  eager.FreeCrcTable();
  EXPECT_FALSE(eager.HasCrcTable());
}

TEST(AppUtilitiesCrc, HexRoundTrip) {
  CAppUtilities utils;
  const uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  // Hex digits come out in upper case with two per byte.
  EXPECT_EQ(utils.BytesToHex(bytes, 3), "00ABFF");
  uint8_t back[3] = {};
  EXPECT_EQ(utils.HexToBytes("00ABFF", back, 3), 3u);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(bytes, bytes + 3));
  uint8_t byte = 0x55;
  // Lowercase letters are not read as hex digits: "ab" gives 0, and "9z" gives 9, the value of the
  // digits before the first non-hex character.
  utils.HexToByte("ab", byte);
  EXPECT_EQ(byte, 0);
  utils.HexToByte("9z", byte);
  EXPECT_EQ(byte, 9);
  EXPECT_EQ(utils.ByteToHex(0x0F), "0F");
}

}  // namespace
