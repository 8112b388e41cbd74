// DOS stamps both ways, in a fixed time zone so the local-time fields are known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "DosTime.h"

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
