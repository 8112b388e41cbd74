/*
 * Checks that string lookups go through whichever table is registered for the whole process. Also
 * checks that the typed formatter fills printf-style placeholders from its arguments and never
 * reads outside text as a format.
 */
#include <gtest/gtest.h>

#include "StringTable.h"

namespace {

const StringTableEntry kEntries[] = {
    {425, "Are you sure you would like to delete %d items?"},
    {546, "ZIP File '%s' Could not be recognized"},
    {7, "%3ld,%03ld and 100%%"},
};
const CStringTable kTable(kEntries);

TEST(StringTable, LoadsByNumberFromTheRegisteredTable) {
  // With no table registered, every lookup gives an empty string instead of failing.
  RegisterProgramStringTable(nullptr);
  EXPECT_EQ(LoadString(425), "");
  RegisterProgramStringTable(&kTable);
  EXPECT_EQ(ProgramStringTable(), &kTable);
  EXPECT_EQ(LoadString(546), "ZIP File '%s' Could not be recognized");
  EXPECT_EQ(LoadString(999), "");
  EXPECT_TRUE(kTable.Contains(7));
  EXPECT_EQ(FormatString(425, 3), "Are you sure you would like to delete 3 items?");
  // %3ld pads 1 to width three, %03ld zero-pads 234, and %% gives a single percent sign.
  EXPECT_EQ(FormatString(7, 1, 234), "  1,234 and 100%");
  RegisterProgramStringTable(nullptr);
}

TEST(TextFormat, PlaceholdersAreFilledByType) {
  const std::string name = "evil %s %n %d.zip";
  struct Case { std::string got, want; } cases[] = {
      // Outside text is only ever an argument, never a format.
      {FormatTextOf("ZIP File '%s' failed", name), "ZIP File 'evil %s %n %d.zip' failed"},
      {FormatTextOf("%d items", std::string("7")), "7 items"},
      {FormatTextOf("%s bytes", uint64_t{5000000000}), "5000000000 bytes"},
      {FormatTextOf("%d/%u", int64_t{-9000000000}, 42u), "-9000000000/42"},
      {FormatTextOf("%02d:%02d", 7, 5), "07:05"},
      {FormatTextOf("%-4s|%4s|", "ab", "cd"), "ab  |  cd|"},
      {FormatTextOf("%X %c", 255, 'A'), "FF A"},
      {FormatTextOf("%.1f%%", 12.345), "12.3%"},
      {FormatTextOf("%s and %s", "one"), "one and "},
      {FormatTextOf("%I64d %ld", int64_t{1} << 40, 3L), "1099511627776 3"},
      {FormatTextOf("%n %y % trailing %"), "%n %y % trailing %"},
      {FormatTextOf("%s", static_cast<const char*>(nullptr)), ""},
  };
  // Surplus placeholders with no argument expand to nothing, and unknown or stray percent signs
  // are copied as they are.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // A width far beyond the output limit does not overflow; the result is exactly 1024 characters.
  EXPECT_EQ(FormatTextOf("%99999999999d", 1).size(), 1024u);
}

}  // namespace
