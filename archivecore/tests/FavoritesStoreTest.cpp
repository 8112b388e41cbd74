/*
 * Checks FavoritesStore over two stores of numbered path slots: MemoryValues, a map with one slot
 * that can be made to refuse writes, and RegistryFavoriteValues inside a TemporaryHive. Load takes
 * an existence predicate and the path the caller wants found; Save is checked on what it leaves in
 * the slots and on its return code. The last test covers WithFilterExtension on its own.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FavoritesStore.h"
#include "TemporaryHive.h"

namespace {

// Read gives nullopt for a number never written, Write refuses only the failAt slot and leaves the
// map unchanged then, and Delete is true only when the number was present.
class MemoryValues : public FavoriteValues {
 public:
  std::optional<std::string> Read(int number) const override {
    const auto it = values.find(number);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool Write(int number, const std::string& path) override {
    if (number == failAt) return false;
    values[number] = path;
    return true;
  }
  bool Delete(int number) override { return values.erase(number) == 1; }

  std::map<int, std::string> values;
  // -1 makes no slot fail, as every slot used here is non-negative.
  int failAt = -1;
};

using Rows = std::vector<std::string>;

}  // namespace

TEST(FavoritesStore, LoadKeepsNumberOrderDropsMissingFilesAndListsAPathOnce) {
  const std::set<std::string> onDisk = {"/a.zip", "/b.zip", "/B.zip", "/c.zip", "/late.zip"};
  // found is true only when initial is among the rows kept, so "/gone.zip", stored but missing
  // from disk, gives false. Rows come in slot order whatever the insertion order, a path stored
  // twice keeps only its first slot, and in the last case the empty slot 0 is skipped, slot 39 is
  // kept and slot 40 is not read.
  const struct {
    std::map<int, std::string> stored;
    std::string initial;
    Rows rows;
    bool found;
  } cases[] = {
      {{}, "", {}, false},
      {{{0, "/a.zip"}, {1, "/b.zip"}, {2, "/c.zip"}}, "", {"/a.zip", "/b.zip", "/c.zip"}, false},
      {{{2, "/c.zip"}, {0, "/a.zip"}}, "/c.zip", {"/a.zip", "/c.zip"}, true},
      {{{0, "/a.zip"}, {1, "/a.zip"}, {2, "/b.zip"}}, "/x.zip", {"/a.zip", "/b.zip"}, false},
      {{{0, "/gone.zip"}, {1, "/b.zip"}}, "/gone.zip", {"/b.zip"}, false},
      {{{0, "/b.zip"}, {1, "/B.zip"}}, "/b.zip", {"/b.zip", "/B.zip"}, true},  // names keep their case
      {{{0, ""}, {39, "/late.zip"}, {40, "/a.zip"}}, "", {"/late.zip"}, false},
  };
  for (const auto& c : cases) {
    MemoryValues values;
    values.values = c.stored;
    // Existence is an exact set lookup, so "/b.zip" and "/B.zip" both exist as separate files.
    const FavoritesStore store(values, [&](const std::string& path) { return onDisk.count(path) > 0; });
    const FavoritesStore::Loaded loaded = store.Load(c.initial);
    EXPECT_EQ(loaded.rows, c.rows) << c.initial;
    EXPECT_EQ(loaded.found, c.found) << c.initial;
  }
}

TEST(FavoritesStore, SaveWritesFromZeroDeletesTheRestAndStopsAtAFailure) {
  // result is -1 when every row was written, otherwise the slot whose write failed: with failAt 1,
  // slot 0 gets "/x", the call returns 1 and slots 1 and 2 keep their old paths. Slot 7 in the
  // first case is removed too, so deletion is not limited to the slots right after the last row.
  const struct {
    std::map<int, std::string> stored;
    Rows rows;
    int failAt;
    int result;
    std::map<int, std::string> after;
  } cases[] = {
      // Fewer rows than before: the higher numbers go.
      {{{0, "/a"}, {1, "/b"}, {2, "/c"}, {7, "/h"}}, {"/c", "/a"}, -1, -1, {{0, "/c"}, {1, "/a"}}},
      // Rows 1 and 3 removed from four.
      {{{0, "/a"}, {1, "/b"}, {2, "/c"}, {3, "/d"}}, {"/a", "/c"}, -1, -1, {{0, "/a"}, {1, "/c"}}},
      // A write that fails: writing stops there and nothing is deleted.
      {{{0, "/a"}, {1, "/b"}, {2, "/c"}}, {"/x", "/y"}, 1, 1, {{0, "/x"}, {1, "/b"}, {2, "/c"}}},
      {{{0, "/a"}}, {}, -1, -1, {}},
  };
  for (const auto& c : cases) {
    MemoryValues values;
    values.values = c.stored;
    values.failAt = c.failAt;
    // Save needs no existence check, so none is passed.
    FavoritesStore store(values);
    EXPECT_EQ(store.Save(c.rows), c.result);
    EXPECT_EQ(values.values, c.after);
  }
}

TEST(FavoritesStore, TheListHoldsFortyAndNoMore) {
  MemoryValues values;
  values.values[0] = "/kept";
  FavoritesStore store(values, [](const std::string&) { return true; });
  Rows rows;
  for (int i = 0; i < FavoritesStore::kCapacity + 1; ++i) rows.push_back("/f" + std::to_string(i));
  // Forty-one rows return kCapacity and slot 0 still holds "/kept", so the length is checked
  // before any write.
  EXPECT_EQ(store.Save(rows), FavoritesStore::kCapacity) << "the 41st row is refused";
  EXPECT_EQ(values.values, (std::map<int, std::string>{{0, "/kept"}})) << "nothing written";
  rows.pop_back();
  EXPECT_EQ(store.Save(rows), -1);
  // The predicate accepts every path, so all forty rows pass Load's disk check.
  EXPECT_EQ(store.Load("").rows, rows) << "all forty come back";
}

// The real key: "Favorite0".. under the explorer's "Favorites", read back.
TEST(FavoritesStore, TheUsersHiveKeepsTheList) {
  TemporaryHive hive;
  RegistryFavoriteValues values;
  FavoritesStore store(values, [](const std::string&) { return true; });
  ASSERT_EQ(store.Save({"/home/u/a.zip", "/home/u/b b.zip"}), -1);
  EXPECT_EQ(values.Read(1), "/home/u/b b.zip");
  ASSERT_EQ(store.Save({"/home/u/b b.zip"}), -1);
  EXPECT_EQ(store.Load("/home/u/b b.zip").rows, Rows{"/home/u/b b.zip"});
  // The second Save, with one row, removed slot 1, so reading it yields no value.
  EXPECT_FALSE(values.Read(1));
}

TEST(FavoritesStore, ABrowsedPathGetsTheFilterExtension) {
  const struct {
    const char* path;
    int filter;
    const char* expected;
  } cases[] = {
      {"/a/b", 1, "/a/b.zip"},         {"/a/b.ZIP", 1, "/a/b.ZIP"},   {"/a/b.zip", 2, "/a/b.zip.jar"},
      {"/a/b.tgz", 7, "/a/b.tgz"},     {"/a/b", 3, "/a/b.gz"},        {"/a/b", 0, "/a/b"},
  };
  // Filter 1 turns "/a/b" into "/a/b.zip" but leaves "/a/b.ZIP", so the existing-extension check
  // ignores case; filter 2 appends ".jar" even after ".zip", and filter 0 adds nothing.
  for (const auto& c : cases) EXPECT_EQ(FavoritesStore::WithFilterExtension(c.path, c.filter), c.expected);
}
