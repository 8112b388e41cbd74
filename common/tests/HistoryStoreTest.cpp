/*
 * Tests CHistoryStore's list merging and its storage in a temporary registry hive. Merge builds
 * the list to save from the combo box items, its edit text and what is already stored, within a
 * size limit. Load and Save do nothing until SetListName completes the key path. Save then
 * rewrites the values and deletes any left past the list's end.
 */
#include <gtest/gtest.h>

#include "HistoryStore.h"
#include "Registry.h"
#include "TemporaryHive.h"

namespace {

using Texts = std::vector<std::string>;

TEST(HistoryStore, MergeCases) {
  // A text one character over the limit is refused whole.
  const std::string tooLong(CHistoryStore::kMaxTextLength + 1, 'x');
  struct Case {
    const char* what;
    Texts items;
    std::string edit;
    Texts stored;
    Texts expected;
  } cases[] = {
      {"a loaded list saved unchanged stays", {"A", "B", "C"}, "", {"A", "B", "C"}, {"A", "B", "C"}},
      {"a text added to a list never dropped down keeps the stored ones",
       {"X"}, "X", {"A", "B"}, {"X", "A", "B"}},
      {"the edit text follows the items", {"A"}, "E", {}, {"A", "E"}},
      {"a new text on a full list drops the oldest",
       {"N", "1", "2", "3", "4", "5", "6", "7"}, "N", {}, {"N", "1", "2", "3", "4", "5", "6"}},
      {"host paths compare exactly", {"/Data"}, "", {"/data"}, {"/Data", "/data"}},
      {"duplicates and empty texts go", {"A", "", "A"}, "", {"B", "A", "B"}, {"A", "B"}},
      {"too long texts are refused, not cut", {tooLong}, tooLong, {"A"}, {"A"}},
      {"another window's newer entries stay after ours",
       {"Mine"}, "", {"Theirs1", "Theirs2", "Mine"}, {"Mine", "Theirs1", "Theirs2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CHistoryStore::Merge(c.items, c.edit, c.stored, 7), c.expected) << c.what;
}

TEST(HistoryStore, NothingHappensBeforeAListNameAndSavingDeletesTheSurplus) {
  TemporaryHive hive;
  CHistoryStore store("Software\\Brontal\\Brontal Explorer Common\\ComboBxs\\", "History", 7);
  Texts loaded;
  EXPECT_FALSE(store.Save({"A"}, "A"));
  EXPECT_FALSE(store.Load(&loaded));
  HKEY root = nullptr;
  // The failed calls made no key at all.
  EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "", &root), ERROR_FILE_NOT_FOUND) << "no hive was made";

  store.SetListName("NewFolderNameHistory");
  EXPECT_EQ(store.KeyPath(), "Software\\Brontal\\Brontal Explorer Common\\ComboBxs\\NewFolderNameHistory");
  EXPECT_FALSE(store.Load(&loaded)) << "no stored list yet";
  ASSERT_TRUE(store.Save({"A", "B", "C"}, ""));

  // An old save that wrote a duplicate into value 3 is cleaned up.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, store.KeyPath(), &key), ERROR_SUCCESS);
  // A repeat of A and a 5000-character text are added beside the three saved values.
  RegSetString(key, "History3", "A");
  RegSetString(key, "History5", std::string(5000, 'y'));

  ASSERT_TRUE(store.Load(&loaded));
  // Load returns just the three saved texts, leaving out both additions.
  EXPECT_EQ(loaded, (Texts{"A", "B", "C"}));
  ASSERT_TRUE(store.Save({"X"}, ""));
  ASSERT_TRUE(store.Load(&loaded));
  // X goes first and the stored texts follow it.
  EXPECT_EQ(loaded, (Texts{"X", "A", "B", "C"}));
  std::string name;
  int values = 0;
  while (RegEnumValue(key, values, &name) == ERROR_SUCCESS) ++values;
  EXPECT_EQ(values, 4) << "values past the list's end are deleted";
  RegCloseKey(key);
}

}  // namespace
