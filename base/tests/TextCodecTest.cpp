/*
 * Checks the text helpers used on archive names and results: UTF-8 validation, the CP437 fallback
 * for names that are not UTF-8, matching entries against a selection, and result texts and their
 * ranking. Each test builds its own input, so the tests share no state.
 */
#include <gtest/gtest.h>

#include "EntrySelection.h"
#include "ResultCodes.h"
#include "TextCodec.h"

TEST(TextCodec, Utf8Validity) {
  // The later rows put bad bytes after eight or more ASCII bytes, so a fault found after the
  // word-at-a-time scan still fails the whole text.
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

TEST(TextCodec, Cp437Fallback) {
  EXPECT_EQ(Cp437ToUtf8("\x82t\x82"), "\xC3\xA9t\xC3\xA9");
  // A name that is already valid UTF-8 is kept as it is; only other names are read as CP437, so
  // the one byte \x94 becomes two.
  EXPECT_EQ(NameToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(NameToUtf8("\x94"), "\xC3\xB6");
}

TEST(EntrySelection, FoldersExactNamesAndCase) {
  EntrySelection sel;
  // A "\*.*" ending makes the name a folder that matches anything below it, in any case, but not a
  // sibling that only shares its letters ("docsx").
  sel.Add("Docs\\*.*");
  sel.Add("readme.TXT");
  EXPECT_TRUE(sel.Contains("docs/a/b.txt"));
  EXPECT_TRUE(sel.Contains("DOCS/x"));
  // A "\\" left in a listed name is part of it, not a separator.
  EXPECT_FALSE(sel.Contains("docs\\x"));
  EXPECT_TRUE(sel.Contains("README.txt"));
  EXPECT_FALSE(sel.Contains("docsx/a"));
  EXPECT_FALSE(sel.Contains("readme.txt.bak"));
  EXPECT_TRUE(EntrySelection().Contains("anything"));
  sel.Add("back\\slash.txt");
  EXPECT_TRUE(sel.Contains("back\\slash.txt"));
  EXPECT_FALSE(sel.Contains("back/slash.txt"));
  // Read from a DOS specification, a "\" separates as well.
  EntrySelection spec(EntrySelection::Backslash::Separates);
  spec.Add("back\\slash.txt");
  spec.Add("sub\\*.*");
  EXPECT_TRUE(spec.Contains("back\\slash.txt"));
  EXPECT_TRUE(spec.Contains("back/slash.txt"));
  EXPECT_TRUE(spec.Contains("sub/a"));
  EXPECT_FALSE(spec.Contains("back/slash.txt.bak"));
}

TEST(ResultCodes, TextsAndWorstResult) {
  EXPECT_STREQ(ExtractionErrorText(0), "Success");
  EXPECT_STREQ(ExtractionErrorText(39), "Bad CRC");
  EXPECT_EQ(std::string(ExtractionErrorText(AR_PERMISSION_DENIED)).rfind("Permission denied", 0), 0u);
  // A code past AR_LAST_CODE gets the same text as code 1.
  EXPECT_STREQ(ExtractionErrorText(AR_LAST_CODE + 1), ExtractionErrorText(1));
  // WorseResult keeps the more serious code in either argument order: skipped over success, bad
  // CRC over both.
  EXPECT_EQ(WorseResult(AR_OK, AR_SKIPPED), AR_SKIPPED);
  EXPECT_EQ(WorseResult(AR_BAD_CRC, AR_OK), AR_BAD_CRC);
  EXPECT_EQ(WorseResult(AR_SKIPPED, AR_BAD_CRC), AR_BAD_CRC);
}
