/*
 * Checks ParseVolumeSize: comma, dot or space group separators and padding are accepted; empty,
 * non-numeric, signed, suffixed, doubled-separator and overflowing input give nullopt, as does
 * 65535 while 65536 passes.
 */
#include <gtest/gtest.h>

#include "VolumeSize.h"

TEST(VolumeSize, TypedSizesAreReadWithTheirSeparatorsOrRefused) {
  struct Case {
    const char* text;
    std::optional<uint64_t> size;
  } cases[] = {
      {"1,048,576", 1048576},
      {"131,072", 131072},
      {"2000000", 2000000},
      {"2 000 000", 2000000},
      {" 65536 ", 65536},
      {"1.048.576", 1048576},
      {"abc", std::nullopt},
      {"65535", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"2000000 bytes", std::nullopt},
      {"1,,048,576", std::nullopt},
      {"-2000000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVolumeSize(c.text), c.size) << '"' << c.text << '"';
}
