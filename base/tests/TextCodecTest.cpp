#include <gtest/gtest.h>

#include "EntrySelection.h"
#include "ResultCodes.h"
#include "TextCodec.h"

TEST(TextCodec, Utf8Validity) {
  struct Case { const char* text; bool valid; } cases[] = {
      {"plain", true}, {"caf\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
      {"\xC3", false}, {"\xE2\x82", false}, {"\xC0\xAF", false}, {"\xED\xA0\x80", false},
      {"caf\x82", false},
      // Long ASCII runs are checked a word at a time: what follows them still counts.
      {"a long plain name, of several words", true}, {"01234567caf\xC3\xA9 then ascii again", true},
      {"0123456789\xC3", false}, {"01234567\xC0\xAF and more", false}, {"0123456789abcdef\x82", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(TextCodec, Cp437AndShiftJisFallbacks) {
  EXPECT_EQ(Cp437ToUtf8("\x82t\x82"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(NameToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(NameToUtf8("\x94"), "\xC3\xB6");
  // "日本" in Shift-JIS
  EXPECT_EQ(Utf8OrOemNameToUtf8("\x93\xfa\x96\x7b"), "\xE6\x97\xA5\xE6\x9C\xAC");
}

// One rule for names from DOS and Windows tools (ZIP without the UTF-8 flag, LHA):
// Shift-JIS needs a double-byte character, and a second byte 0x5C is no separator.
TEST(TextCodec, OemNamesTryShiftJisBeforeCp437) {
  struct Case { const char* raw; const char* oem; const char* utf8OrOem; } cases[] = {
      {"\x83\x5C\\a.txt", "\u30bd\\a.txt", "\u30bd\\a.txt"},  // "ソ" then a real separator
      {"\x95\x5C.txt", "\u8868.txt", "\u8868.txt"},                // "表"
      {"\xB1\xB2.txt", "\u2592\u2593.txt", "\u2592\u2593.txt"},  // half-width kana alone: CP437
      {"\x80t\xe9.txt", "\u00c7t\u0398.txt", "\u00c7t\u0398.txt"},  // not CP932
      {"caf\xc3\xa9", "caf\u251c\u2310", "caf\u00e9"},            // UTF-8 kept only where allowed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OemNameToUtf8(c.raw), c.oem) << c.raw;
    EXPECT_EQ(Utf8OrOemNameToUtf8(c.raw), c.utf8OrOem) << c.raw;
  }
}

TEST(EntrySelection, FoldersExactNamesAndCase) {
  EntrySelection sel;
  sel.Add("Docs\\*.*");
  sel.Add("readme.TXT");
  EXPECT_TRUE(sel.Contains("docs/a/b.txt"));
  EXPECT_TRUE(sel.Contains("DOCS\\x"));
  EXPECT_TRUE(sel.Contains("README.txt"));
  EXPECT_FALSE(sel.Contains("docsx/a"));
  EXPECT_FALSE(sel.Contains("readme.txt.bak"));
  EXPECT_TRUE(EntrySelection().Contains("anything"));
}

TEST(ResultCodes, TextsAndWorstResult) {
  EXPECT_STREQ(ExtractionErrorText(0), "Success");
  EXPECT_STREQ(ExtractionErrorText(39), "Bad CRC");
  EXPECT_EQ(std::string(ExtractionErrorText(AR_PERMISSION_DENIED)).rfind("Permission denied", 0), 0u);
  EXPECT_STREQ(ExtractionErrorText(77), ExtractionErrorText(1));
  EXPECT_EQ(WorseResult(AR_OK, AR_SKIPPED), AR_SKIPPED);
  EXPECT_EQ(WorseResult(AR_BAD_CRC, AR_OK), AR_BAD_CRC);
  EXPECT_EQ(WorseResult(AR_SKIPPED, AR_BAD_CRC), AR_BAD_CRC);
}
