#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ctime>
#include <string>

#include "DosTime.h"

namespace {

int64_t Reference(uint16_t dosDate, uint16_t dosTime) {
  std::tm tm{};
  tm.tm_year = (dosDate >> 9) + 80;
  tm.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  tm.tm_mday = dosDate & 0x1F;
  tm.tm_hour = dosTime >> 11;
  tm.tm_min = (dosTime >> 5) & 0x3F;
  tm.tm_sec = (dosTime & 0x1F) * 2;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

uint16_t Date(int year, int month, int day) { return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day); }
uint16_t Time(int hour, int minute, int second) { return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)); }

class ZoneGuard {
 public:
  ZoneGuard() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  ~ZoneGuard() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  void Use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace

// Every stamp reads as mktime reads it, across changes of offset by an hour
// and by half an hour, both ways, and after the zone itself changes.
TEST(DosTime, StampsReadAsTheLocalCalendarSaysThroughEveryChangeOfOffset) {
  ZoneGuard guard;
  const char* zones[] = {
      "UTC0",
      "CET-1CEST,M3.5.0,M10.5.0/3",
      "EST5EDT,M3.2.0,M11.1.0",
      "NZST-12NZDT,M9.5.0,M4.1.0/3",
      "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",  // half an hour forward and back
  };
  const int minutes[] = {0, 1, 29, 30, 31, 59};
  for (const char* zone : zones) {
    guard.Use(zone);
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= 28; ++day)
        for (int hour = 0; hour < 24; ++hour)
          for (const int minute : minutes)
            for (const int second : {0, 58}) {
              const uint16_t date = Date(2021, month, day);
              const uint16_t time = Time(hour, minute, second);
              ASSERT_EQ(DosStampToUnixTime(date, time), Reference(date, time))
                  << zone << " 2021-" << month << '-' << day << ' ' << hour << ':' << minute << ':' << second;
            }
  }
}

TEST(DosTime, FieldsOutOfRangeAndTheEndsOfTheRangeReadAsMktimeReadsThem) {
  ZoneGuard guard;
  guard.Use("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::pair<uint16_t, uint16_t> stamps[] = {
      {Date(1980, 1, 1), Time(0, 0, 0)},   {Date(2107, 12, 31), Time(23, 59, 58)},
      {Date(2020, 2, 29), Time(12, 0, 0)}, {Date(2021, 2, 30), Time(12, 0, 0)},
      {Date(2021, 13, 1), Time(0, 0, 0)},  {Date(2021, 0, 1), Time(0, 0, 0)},
      {Date(2021, 5, 0), Time(0, 0, 0)},   {Date(2021, 5, 5), Time(24, 0, 0)},
      {Date(2021, 5, 5), Time(10, 60, 0)}, {Date(2021, 5, 5), Time(10, 5, 62)},
  };
  for (const auto& [date, time] : stamps) EXPECT_EQ(DosStampToUnixTime(date, time), Reference(date, time)) << date << ' ' << time;
  // The same hour read again in another zone is read in that zone.
  const uint16_t date = Date(2021, 7, 1), time = Time(9, 30, 0);
  const int64_t inBerlin = DosStampToUnixTime(date, time);
  guard.Use("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(DosStampToUnixTime(date, time), inBerlin + 6 * 3600);
}

namespace {

class DosTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) saved_ = zone, hadZone_ = true;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool hadZone_ = false;
};

constexpr uint32_t kFirstDay = 0x00210000;  // 1980-01-01 00:00:00

TEST_F(DosTimeTest, TimesTheFormatHoldsGoBothWaysInTwoSecondSteps) {
  // 2024-02-29 13:45:31 UTC
  const uint32_t stamp = UnixTimeToDosStamp(1709214331);
  EXPECT_EQ(stamp >> 25, 2024u - 1980);
  EXPECT_EQ(stamp >> 21 & 0x0F, 2u);
  EXPECT_EQ(stamp >> 16 & 0x1F, 29u);
  EXPECT_EQ(stamp >> 11 & 0x1F, 13u);
  EXPECT_EQ(stamp >> 5 & 0x3F, 45u);
  EXPECT_EQ(stamp & 0x1F, 15u);
  EXPECT_EQ(DosStampToUnixTime(stamp), 1709214330);
}

TEST_F(DosTimeTest, TimesOutsideTheFormatBecomeItsFirstDay) {
  struct Case {
    int64_t seconds;
    uint32_t stamp;
  };
  const Case cases[] = {
      {315532800, kFirstDay},             // 1980-01-01 00:00:00 itself
      {315532799, kFirstDay},             // a second before it
      {-86400, kFirstDay},                // before 1970
      {4354819198, 0xFF9FBF7Du},          // 2107-12-31 23:59:58, the last stamp
      {4354819200, kFirstDay},            // 2108: the seven year bits would wrap
      {int64_t{1} << 60, kFirstDay},      // beyond what the system can place
  };
  for (const Case& c : cases) EXPECT_EQ(UnixTimeToDosStamp(c.seconds), c.stamp) << c.seconds;
}

}  // namespace
