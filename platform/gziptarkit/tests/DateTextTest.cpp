// Entry dates as the listings show them, in the local time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "KitRun.h"

namespace {

TEST(DateText, MonthDayYearThenTime) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const struct {
    int64_t time;
    const char* text;
  } cases[] = {
      {0, "01/01/1970  00:00:00"},
      {1700000000, "11/14/2023  22:13:20"},
      {946684799, "12/31/1999  23:59:59"},
      {4102444800, "01/01/2100  00:00:00"},
      {-2208988801, "12/31/1899  23:59:59"},
      {INT64_MAX, "12/31/9999  23:59:59"},  // past any calendar: 9999
      {INT64_MIN, "01/01/0001  00:00:00"},  // the year 1
  };
  for (const auto& c : cases) EXPECT_EQ(gtkit::FormatDateText(c.time), c.text) << c.time;
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
