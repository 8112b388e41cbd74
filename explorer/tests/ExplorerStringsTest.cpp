/*
 * Checks that the program's string table has a non-empty text for each listed id and for each
 * default column's title, and that FormatString fills an argument into the text of 546 once the
 * table is registered.
 */
#include <gtest/gtest.h>

#include "ExplorerStrings.h"
#include "ListColumns.h"

TEST(ExplorerStrings, HoldsTheTextsTheFoundationShows) {
  for (const unsigned id : {136u, 231u, 281u, 425u, 465u, 545u, 546u, 671u, 6012u}) {
    EXPECT_FALSE(kExplorerStringTable.Load(id).empty()) << id;
  }
  RegisterProgramStringTable(&kExplorerStringTable);
  EXPECT_EQ(FormatString(546, "a.zip").substr(0, 16), "ZIP File 'a.zip'");
  // Unregisters the table so later tests do not format through it.
  RegisterProgramStringTable(nullptr);
}

TEST(ExplorerStrings, EveryColumnHasItsTitle) {
  for (const ListColumn& row : DefaultColumnTable())
    EXPECT_FALSE(kExplorerStringTable.Load(row.titleId).empty()) << row.titleId;
}
