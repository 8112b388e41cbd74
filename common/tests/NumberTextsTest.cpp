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
  struct Case { int64_t value; const char* text; } cases[] = {
      {0, "0"}, {999, "999"}, {-5, "-5"}, {1000, "  1,000"}, {123456, "123,456"},
      {123456789, "123,456,789"}, {1000000000, "  1,000,000,000"},
      {9876543210123LL, "  9,876,543,210,123"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text::FormatNumberWithSeparators(c.value), c.text);
}

TEST_F(NumberTexts, SizesGroupTheirDigits) {
  struct Case { uint64_t value; const char* text; } cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {13114, "13,114"}, {123456789, "123,456,789"},
      {18446744073709551615ULL, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(number_text::GroupDigits(c.value), c.text);
}

TEST_F(NumberTexts, RatiosAre64BitAndRounded) {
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
  EXPECT_EQ(file_facts::GetFileSize(path + ".missing"), 0);
  std::remove(path.c_str());
}
}  // namespace
