/*
 * Checks number_text's formatting of counts, DOS time stamps, ratios and file dates, and
 * file_facts' size and time lookups. The fixture pins TZ to UTC and LC_TIME to "C" before each
 * test so the expected day names, month names and clock times hold on any machine.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <string>

#include "FileFacts.h"
#include "NumberTexts.h"


namespace {

class NumberTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // tzset must follow setenv for the C library to pick up the new TZ; both settings are
    // process-wide.
    setenv("TZ", "UTC", 1);
    tzset();
    std::setlocale(LC_TIME, "C");
  }
};

// A new empty file of our own, so parallel runs never share one.
std::string NewTempFile() {
  std::string path = ::testing::TempDir() + "brontal-probe-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

TEST_F(NumberTexts, NumbersWithSeparators) {
  // With more than one group, the leading group is padded to three characters: 1000 gives "
  // 1,000" but 123456 gives "123,456".
  struct Case { int64_t value; const char* text; } cases[] = {
      {0, "0"}, {999, "999"}, {-5, "-5"}, {1000, "  1,000"}, {123456, "123,456"},
      {123456789, "123,456,789"}, {1000000000, "  1,000,000,000"},
      {9876543210123LL, "  9,876,543,210,123"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text::FormatNumberWithSeparators(c.value), c.text);
  EXPECT_EQ(number_text::FormatInteger(-42), "-42");
  EXPECT_EQ(number_text::FormatInteger(5000000000LL), "5000000000");
}

TEST_F(NumberTexts, DosDateTimes) {
  // DOS layout: years since 1980 from bit 25, month at 21, day at 16, hour at 11, minute at 5 and
  // halved seconds in the low five bits, so 42 seconds is stored as 21.
  const auto stamp = [](int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>(((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) |
                                 (minute << 5) | (second / 2));
  };
  // Day 0 of March 2024 comes out as February 29, and 2107, the last year the seven year bits
  // hold, prints as 07.
  struct Case { uint32_t stamp; const char* numeric; const char* text; } cases[] = {
      {stamp(2003, 7, 14, 13, 5, 42), "07/14/03 13:05:42", "Mon Jul 14 13:05:42 2003"},
      {stamp(1980, 1, 1, 0, 0, 0), "01/01/80 00:00:00", "Tue Jan  1 00:00:00 1980"},
      {stamp(2024, 3, 0, 23, 59, 58), "02/29/24 23:59:58", "Thu Feb 29 23:59:58 2024"},  // day 0
      {stamp(2107, 12, 31, 12, 0, 0), "12/31/07 12:00:00", "Sat Dec 31 12:00:00 2107"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text::FormatDosDateTime(c.stamp, true), c.numeric);
    EXPECT_EQ(number_text::FormatDosDateTime(c.stamp, false), c.text);
  }
}

TEST_F(NumberTexts, CurrentTimeAndDateTexts) {
  const std::time_t before = std::time(nullptr);
  const std::string time = number_text::GetCurrentTimeText();
  const std::string date = number_text::GetCurrentDateText();
  const std::time_t after = std::time(nullptr);
  const auto dateAt = [](std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %d [%m/%d/%y]", &local);
    return std::string(text);
  };
  // The date may roll over between the two clock reads, so either day is accepted.
  EXPECT_TRUE(date == dateAt(before) || date == dateAt(after)) << date;
  std::tm now{};
  localtime_r(&before, &now);
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  const int seconds = std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
                      std::stoi(time.substr(6, 2));
  const int nowSeconds = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
  // Adding a day before the modulo keeps a pass over midnight small: 00:00:02 against 23:59:59
  // gives (2 - 86399 + 86400) % 86400 = 3.
  EXPECT_LE((seconds - nowSeconds + 86400) % 86400, 5);
}

TEST_F(NumberTexts, SizesGroupTheirDigits) {
  // Unlike FormatNumberWithSeparators, no padding is added, and the largest 64-bit value is
  // grouped in full.
  struct Case { uint64_t value; const char* text; } cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {13114, "13,114"}, {123456789, "123,456,789"},
      {18446744073709551615ULL, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(number_text::GroupDigits(c.value), c.text);
}

TEST_F(NumberTexts, RatiosAre64BitAndRounded) {
  // Per mille, rounded: 7565/13114 is about 576.9 and gives 577, 1/2000 is 0.5 and gives 1, 1/2001
  // gives 0; a whole of 0 gives 7000 for part 7, and 6 GiB times 1000 needs 64 bits.
  struct Case { int64_t part, whole, perMille; } cases[] = {
      {500, 1000, 500}, {7, 0, 7000}, {3 << 20, 4 << 20, 750},
      {6LL << 30, 8LL << 30, 750},  // 6 GiB of 8 GiB
      {1LL << 40, 1LL << 41, 500},
      // Rounded, not cut: 57.69 % is 57.7 %.
      {7565, 13114, 577}, {2, 3, 667}, {1, 3, 333}, {1, 2000, 1}, {1, 2001, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text::ComputeRatioPerMille(c.part, c.whole), c.perMille) << c.part << "/" << c.whole;
  }
}

TEST_F(NumberTexts, FileModifiedDatesUseTwelveHourClock) {
  const std::string path = NewTempFile();
  struct Case { int hour, minute; const char* text; } cases[] = {
      {12, 30, "Thursday, March  5, 2020, 12:30 PM"},
      {0, 15, "Thursday, March  5, 2020, 12:15 AM"},
      {9, 5, "Thursday, March  5, 2020,  9:05 AM"},
      {23, 59, "Thursday, March  5, 2020, 11:59 PM"},
  };
  for (const auto& c : cases) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 March 2020; timegm reads it as UTC,
    // matching the pinned TZ.
    tm.tm_year = 120;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    const timespec times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(number_text::FormatFileModifiedDate(path), c.text);
  }
  int64_t seconds = 0;
  EXPECT_TRUE(file_facts::GetFileModifiedTime(path, seconds));
  EXPECT_EQ(number_text::FormatFileModifiedDate(path + ".missing"), "N/A");
  EXPECT_FALSE(file_facts::GetFileModifiedTime(path + ".missing", seconds));
  std::remove(path.c_str());
}

TEST_F(NumberTexts, FileSizes) {
  const std::string path = NewTempFile();
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("0123456789", file);
  std::fclose(file);
  EXPECT_EQ(file_facts::GetFileSize(path), 10);
  // A missing file reports size 0, the same as an empty one.
  EXPECT_EQ(file_facts::GetFileSize(path + ".missing"), 0);
  std::remove(path.c_str());
}
}  // namespace
