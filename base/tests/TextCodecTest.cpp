#include <gtest/gtest.h>

#include "EntrySelection.h"
#include "ResultCodes.h"
#include "TextCodec.h"

TEST(TextCodec, Utf8Validity) {
  struct Case { const char* text; bool valid; } cases[] = {
      {"plain", true}, {"caf\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
      {"\xC3", false}, {"\xE2\x82", false}, {"\xC0\xAF", false}, {"\xED\xA0\x80", false},
      {"caf\x82", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(TextCodec, Cp437AndShiftJisFallbacks) {
  EXPECT_EQ(Cp437ToUtf8("\x82t\x82"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(NameToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(NameToUtf8("\x94"), "\xC3\xB6");
  // "日本" in Shift-JIS
  EXPECT_EQ(JapaneseNameToUtf8("\x93\xfa\x96\x7b"), "\xE6\x97\xA5\xE6\x9C\xAC");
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
  EXPECT_STREQ(ExtractionErrorText(77), ExtractionErrorText(1));
  EXPECT_EQ(WorseResult(AR_OK, AR_SKIPPED), AR_SKIPPED);
  EXPECT_EQ(WorseResult(AR_BAD_CRC, AR_OK), AR_BAD_CRC);
  EXPECT_EQ(WorseResult(AR_SKIPPED, AR_BAD_CRC), AR_BAD_CRC);
}
