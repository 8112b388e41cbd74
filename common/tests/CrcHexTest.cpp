/*
 * Checks CCrc32 against zlib's crc32, and checks the crc_hex byte-to-text helpers. A CCrc32 builds
 * its 256-entry table at construction when asked, and otherwise on first use. FreeCrcTable drops
 * the table until the next computation needs it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "CrcHex.h"

namespace {

TEST(CrcHex, Crc32AgreesWithZlib) {
  const std::string big(100000, '\xA5');
  struct Case { std::string data; } cases[] = {
      {""}, {"123456789"}, {std::string("\0\0\0\0", 4)}, {"\xFF"}, {big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.size());
    const uint32_t expected = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(c.data.data()), static_cast<uInt>(c.data.size())));
    CCrc32 crc;
    // The seeds 1 and 0x5555 show that the outputs are overwritten, not folded in.
    uint32_t value = 1;
    ASSERT_TRUE(crc.ComputeCrc32(c.data.data(), c.data.size(), value));
    EXPECT_EQ(value, expected);
    uint16_t low = 0x5555;
    ASSERT_TRUE(crc.ComputeCrc32Low16(c.data.data(), c.data.size(), low));
    // The 16-bit form keeps the low half, so 0xCBF43926 would give 0x3926.
    EXPECT_EQ(low, expected & 0xFFFF);
  }
  uint32_t check = 0;
  CCrc32().ComputeCrc32("123456789", 9, check);
  EXPECT_EQ(check, 0xCBF43926u);  // the published check value
}

TEST(CrcHex, TableIsBuiltOnRequestOrFirstUseAndUpdatesChain) {
  CCrc32 early(true);
  EXPECT_TRUE(early.HasCrcTable());
  CCrc32 lazy;
  EXPECT_FALSE(lazy.HasCrcTable());
  uint32_t whole = 0;
  ASSERT_TRUE(lazy.ComputeCrc32("hello world", 11, whole));
  EXPECT_TRUE(lazy.HasCrcTable());
  lazy.FreeCrcTable();
  EXPECT_FALSE(lazy.HasCrcTable());

  // Each call stores the complement; a second buffer goes on from its inverse.
  uint32_t part = 0xFFFFFFFFu;
  // UpdateCrc32 still works after FreeCrcTable, which means the table is built again.
  ASSERT_TRUE(lazy.UpdateCrc32("hello ", 6, part));
  part = ~part;
  ASSERT_TRUE(lazy.UpdateCrc32("world", 5, part));
  EXPECT_EQ(part, whole);

  uint32_t untouched = 7;
  // Null data fails and leaves the value as it was, even with a nonzero length.
  EXPECT_FALSE(lazy.UpdateCrc32(nullptr, 3, untouched));
  EXPECT_EQ(untouched, 7u);

  uint32_t table[256];
  CCrc32::BuildCrcTable(table);
  // Entry 0 is zero because a zero byte shifts out no set bits.
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[128], 0xEDB88320u);  // the polynomial itself
  EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(CrcHex, HexTexts) {
  const uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  // Hex text is uppercase, with two digits per byte.
  EXPECT_EQ(crc_hex::BytesToHex(bytes, 3), "00ABFF");
  EXPECT_EQ(crc_hex::ByteToHex(0x0F), "0F");
  uint8_t back[3] = {1, 2, 3};
  EXPECT_EQ(crc_hex::HexToBytes("00ABFF", back, 3), 3u);
  EXPECT_EQ(back[0], 0x00);
  EXPECT_EQ(back[1], 0xAB);
  EXPECT_EQ(back[2], 0xFF);
  // Only uppercase digits count. "ab" gives 0, "A-" stops at the dash and keeps 0x0A, and a single
  // digit or an empty text is read as far as it goes.
  struct Case { const char* pair; uint8_t byte; } cases[] = {
      {"7F", 0x7F}, {"ab", 0}, {"A-", 0x0A}, {"G1", 0}, {"9", 9}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(crc_hex::HexToByte(c.pair), c.byte) << c.pair;
  // A text shorter than the count gives zero bytes for the missing pairs.
  EXPECT_EQ(crc_hex::HexToBytes("AB", back, 3), 3u);
  EXPECT_EQ(back[1], 0);
}

}  // namespace
