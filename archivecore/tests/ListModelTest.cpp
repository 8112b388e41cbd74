/*
 * Exercises the archive list model built from a flat entry list. BuildFolderItems turns entries
 * into one folder's rows, with an up item below the root and made-up rows for folders lacking a
 * record of their own, and FolderTree builds the folder hierarchy from an EntryTable.
 * CompareArchiveItems, CompareEntries and SortFileRows order rows by a column, while ColumnText
 * and SelectionSummaryText format what the list and status line show. Stored column settings are
 * checked through EncodeColumnRecord, DecodeColumnRecord and IsValidHeaderOrder, and the last two
 * tests round-trip large entry sets through EntryTable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "FolderItems.h"
#include "FolderTree.h"
#include "ListColumns.h"

namespace {

// The packed size is half the original, rounded down, and the ratio text is fixed at "50.0%"
// whatever the sizes; Packed overrides the packed size where another ratio is needed.
ArchiveItem ListItem(const std::string& name, uint64_t size = 10, bool folder = false) {
  ArchiveItem item;
  item.name = name;
  item.originalSize = size;
  item.packedSize = size / 2;
  item.isFolder = folder ? 1 : 0;
  item.ratio = "50.0%";
  return item;
}

ArchiveItem Packed(ArchiveItem item, uint64_t packed) {
  item.packedSize = packed;
  return item;
}

// Folders get a trailing "/" so one comparison checks both the name and the folder flag.
std::vector<std::string> ItemNames(const std::vector<ArchiveItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.name + (i.isFolder ? "/" : ""));
  return out;
}

}  // namespace

TEST(FolderItems, FoldersWithoutTheirOwnEntryAndTheUpItem) {
  const std::vector<ArchiveItem> all = {ListItem("a/b/c.txt", 7), ListItem("a/d.txt"),
                                        ListItem("A/e.txt"), ListItem("/abs/f.txt")};
  std::vector<ArchiveItem> items;
  // At the root "a/" and "A/" are separate folders because names compare with case, and
  // "/abs/f.txt" loses its leading separator to give "abs/".
  BuildFolderItems(all, "", items);
  EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"a/", "A/", "abs/"}));
  // A made-up folder row shows nothing of the first file below it.
  EXPECT_EQ(items[0].originalSize, 0u);
  EXPECT_EQ(items[0].packedSize, 0u);
  EXPECT_EQ(items[0].ratio, "");
  EXPECT_EQ(items[0].index, 0);

  BuildFolderItems(all, "a/", items);
  // Inside "a/" the up item comes first, "A/e.txt" is left out by case, and d.txt keeps index 1,
  // its position in the full list.
  EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"<..UP>/", "b/", "d.txt"}));
  EXPECT_TRUE(items[0].isUpItem);
  EXPECT_EQ(items[2].index, 1);

  // The folder may be given without a trailing separator.
  BuildFolderItems(all, "a/b", items);
  EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"<..UP>/", "c.txt"}));
  // An empty table gives no rows at all at the root, not even an up item.
  BuildFolderItems(EntryTable(), "", items);
  EXPECT_TRUE(items.empty());

  // The folder's own record, listed after a file below it, is the row shown.
  ArchiveItem own = ListItem("a/", 0, true);
  own.date = "2026-01-02 03:04";
  // The own record comes second, yet the row carries its date and index 1 rather than anything
  // from "a/x.txt".
  BuildFolderItems({ListItem("a/x.txt"), own}, "", items);
  ASSERT_EQ(ItemNames(items), (std::vector<std::string>{"a/"}));
  EXPECT_EQ(items[0].date, "2026-01-02 03:04");
  EXPECT_EQ(items[0].index, 1);
}

// Names are matched against the folder as listed, separators leading or doubled,
// and the same child is met again after another. A "\" is part of a name (one
// from a Unix host), never a separator.
TEST(FolderItems, StoredSeparatorsAndRevisitedChildren) {
  const std::vector<ArchiveItem> all = {
      ListItem("a//b/c.txt"),   ListItem("/a/b/"),     ListItem("a/b//d/e.txt"), ListItem("ab/x.txt"),
      ListItem("a/bc.txt"),     ListItem("a/b/f.txt"), ListItem("a/g/", 0, true), ListItem("a/b//", 0, true),
      ListItem("a/h", 0, true), ListItem("a///"),      ListItem("a/b/d", 0, true), ListItem("a/b\\c.txt"),
      ListItem("back\\slash.txt")};
  // Indices point into all: at the root "ab/" gets 3 from its first entry, and inside "a/b/"
  // "c.txt" gets 0 from "a//b/c.txt" while "d/" gets 10 from its own record. "a/h" has no trailing
  // separator yet shows as a folder by its flag, "a/bc.txt" opened as a folder lists nothing, and
  // "a\\b" finds nothing because the backslash belongs to the name.
  const struct {
    const char* folder;
    std::vector<std::string> names;
    std::vector<int32_t> indices;
  } cases[] = {
      {"", {"a/", "ab/", "back\\slash.txt"}, {9, 3, 12}},  // "a///" is the folder's own record
      {"a", {"<..UP>/", "b/", "bc.txt", "g/", "h/", "b\\c.txt"}, {0, 7, 4, 6, 8, 11}},
      {"a/b/", {"<..UP>/", "c.txt", "d/", "f.txt"}, {0, 0, 10, 5}},
      {"a//b/d", {"<..UP>/", "e.txt"}, {0, 2}},
      {"a/bc.txt", {"<..UP>/"}, {0}},
      {"a\\b", {"<..UP>/"}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::vector<ArchiveItem> items;
    BuildFolderItems(all, c.folder, items);
    EXPECT_EQ(ItemNames(items), c.names);
    std::vector<int32_t> indices;
    // The up item's index isn't checked, so it is recorded as 0.
    for (const ArchiveItem& item : items) indices.push_back(item.isUpItem ? 0 : item.index);
    EXPECT_EQ(indices, c.indices);
  }
  // Tree paths come in the order each folder is first met, parents before children, so "ab/" from
  // the fourth entry precedes "a/g/" from the seventh.
  EXPECT_EQ(FolderTree::FromEntries(EntryTable(all)).Paths(),
            (std::vector<std::string>{"a/", "a/b/", "a/b/d/", "ab/", "a/g/", "a/h/"}));
}

TEST(FolderItems, TreePathsAndParents) {
  const std::vector<ArchiveItem> all = {ListItem("docs/a.txt"), ListItem("Docs/sub/b.txt"),
                                        ListItem("docs/sub/"), ListItem("x/y", 0, true),
                                        ListItem("/lead/z.txt"), ListItem("top.txt")};
  // "x/y" becomes a folder through its flag rather than a trailing separator, and "top.txt", at
  // the root, adds no folder.
  EXPECT_EQ(FolderTree::FromEntries(EntryTable(all)).Paths(),
            (std::vector<std::string>{"docs/", "Docs/", "Docs/sub/", "docs/sub/", "x/", "x/y/", "lead/"}));
  EXPECT_EQ(ParentFolder("a/b/"), "a/");
  // Only "/" separates, so "a\\b/" is one top-level folder and has no parent.
  EXPECT_EQ(ParentFolder("a\\b/"), "");
  EXPECT_EQ(ParentFolder("a/"), "");
  EXPECT_EQ(ParentFolder(""), "");
}

TEST(FolderTree, KeepsEachNameOnceAndFindsFoldersByTheirBranch) {
  FolderTree tree = FolderTree::FromEntries(EntryTable(std::vector<ArchiveItem>{
      ListItem("a/b/one.txt"), ListItem("x/b/two.txt"), ListItem("x//b/c/", 0, true), ListItem("x/b\\c/", 0, true)}));
  // "x//b/c/" lands under the same "x/b/" as "x/b/two.txt", while "x/b\\c/" is a separate child of
  // "x/" whose name holds the backslash.
  EXPECT_EQ(tree.Paths(), (std::vector<std::string>{"a/", "a/b/", "x/", "x/b/", "x/b/c/", "x/b\\c/"}));
  // Find accepts leading and trailing separators.
  const auto underX = tree.Find("/x/b/");
  ASSERT_TRUE(underX.has_value());
  EXPECT_EQ(tree.Path(*underX), "x/b/");
  EXPECT_EQ(tree.Path(tree.children(*underX).at(0)), "x/b/c/");
  EXPECT_FALSE(tree.Find("a\\b\\c").has_value());
  EXPECT_FALSE(tree.Find("A").has_value()) << "names compare exactly";
  // The empty path names the root.
  EXPECT_EQ(tree.Find(""), FolderTree::kRoot);
  // A copy stands on its own names.
  FolderTree copy = tree;
  tree = FolderTree();
  EXPECT_EQ(copy.Find("x/b/c"), copy.children(*underX).at(0));
  EXPECT_EQ(copy.Add(*copy.Find("a"), "b"), *copy.Find("a/b"));

  // One entry 20,000 folders deep: each folder keeps only its own name.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "d/";
  // 20,000 folders plus the root make 20,001 nodes, and the rebuilt path of the deepest one has
  // the full 40,000 characters.
  FolderTree deepTree = FolderTree::FromEntries(EntryTable(std::vector<ArchiveItem>{ListItem(deep + "f.txt")}));
  EXPECT_EQ(deepTree.size(), 20001u);
  const auto last = deepTree.Find(deep);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(deepTree.Path(*last).size(), deep.size());
  EXPECT_TRUE(deepTree.children(*last).empty());
}

TEST(ListColumns, SortKeepsUpItemAndFoldersFirstInBothDirections) {
  ColumnTable columns = DefaultColumnTable();
  std::vector<ArchiveItem> items = {ListItem("z.txt", 5), ListItem("b", 0, true), ListItem("a.txt", 9),
                                    ListItem("<..UP>", 0, true), ListItem("<..UP>", 0, true)};
  items[3].isUpItem = true;  // the real up item; items[4] is a folder of that name
  // By size, z.txt (5) precedes a.txt (9) ascending and follows it descending, yet the up item and
  // both folders stay ahead in both passes; the folder named "<..UP>" counts as a plain folder.
  for (bool ascending : {true, false}) {
    SortState sort{COL_ORIGINAL, ascending};
    std::sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
      return CompareArchiveItems(a, b, sort, columns, nullptr);
    });
    EXPECT_TRUE(items[0].isUpItem);
    EXPECT_TRUE(items[1].isFolder && items[2].isFolder);
    EXPECT_EQ(items[3].name, ascending ? "z.txt" : "a.txt");
  }
}

TEST(ListColumns, RatioKeyAndHiddenSortColumn) {
  ColumnTable columns = DefaultColumnTable();
  ArchiveItem a = ListItem("a"), b = ListItem("b");
  a.ratio = "100.0%";
  b.ratio = "99.9%";
  // Ratios compare as numbers: 100.0 is above 99.9, though as text "1" sorts before "9".
  EXPECT_TRUE(CompareArchiveItems(a, b, {COL_RATIO, false}, columns, nullptr));
  a.ratio = "5.0%";
  b.ratio = "5.9%";
  EXPECT_FALSE(CompareArchiveItems(a, b, {COL_RATIO, true}, columns, nullptr));
  // 5.0% and 5.9% order neither way, so the key treats them as equal.
  EXPECT_FALSE(CompareArchiveItems(b, a, {COL_RATIO, true}, columns, nullptr));
  b.ratio = "~40.0%";  // an estimate sorts by its value
  // The "~" is skipped, so b counts as 40 and a, at 5, comes first.
  EXPECT_TRUE(CompareArchiveItems(a, b, {COL_RATIO, true}, columns, nullptr));
  columns[COL_ORIGINAL].visible = 0;
  // With the sort column hidden the comparison is false for every pair, so a sort leaves rows as
  // listed.
  EXPECT_FALSE(CompareArchiveItems(ListItem("x", 1), ListItem("y", 2), {COL_ORIGINAL, true}, columns,
                                   nullptr));
}

// By Modified, folders and files each go in time order (a year counts before a
// month), folders still first; a tie keeps name order.
TEST(ListColumns, ModifiedSortsFoldersAndFilesByTime) {
  const ColumnTable columns = DefaultColumnTable();
  auto dated = [](const char* name, const char* date, bool folder) {
    ArchiveItem item = ListItem(name, 10, folder);
    item.date = date;
    return item;
  };
  std::vector<ArchiveItem> items = {
      dated("a-new", "01/02/2021  08:00:00", true), dated("b-old", "12/31/2020  23:59:59", true),
      dated("c-same", "12/31/2020  23:59:59", true), dated("x.txt", "01/01/2021  00:00:00", false),
      dated("y.txt", "02/01/2019  00:00:00", false)};
  for (const bool ascending : {true, false}) {
    std::vector<ArchiveItem> sorted = items;
    std::sort(sorted.begin(), sorted.end(), [&](const ArchiveItem& a, const ArchiveItem& b) {
      return CompareArchiveItems(a, b, {COL_MODIFIED, ascending}, columns, nullptr);
    });
    // Dates read month/day/year, so "02/01/2019" sorts before "01/01/2021"; the tied b-old and
    // c-same come b first ascending and c first descending.
    EXPECT_EQ(ItemNames(sorted), ascending ? (std::vector<std::string>{"b-old/", "c-same/", "a-new/", "y.txt", "x.txt"})
                                       : (std::vector<std::string>{"a-new/", "c-same/", "b-old/", "x.txt", "y.txt"}));
  }
}

// The flat view's sort gives the order the comparison gives, on every column and
// in both directions; rows with equal keys stay in listed order, and a hidden
// sort column leaves the rows as listed.
TEST(ListColumns, FileRowSortMatchesTheComparison) {
  std::vector<ArchiveItem> items;
  // Keys repeat with periods from 2 to 9 over 60 entries, so every column has many ties, and
  // "dir"/"Dir" and "file"/"File" put names differing only in case side by side.
  for (int i = 0; i < 60; ++i) {
    ArchiveItem item = ListItem((i % 3 ? "Dir" : "dir") + std::to_string(i % 4) + "/" +
                                 (i % 2 ? "File" : "file") + std::to_string(i % 7) + ".t" + std::to_string(i % 2),
                             static_cast<uint64_t>(i % 9) * 1000);
    item.ratio = std::to_string(i % 5 * 25) + ".0%";
    item.date = "2026-12-1" + std::to_string(i % 3);
    item.crc = "0x0000000" + std::to_string(i % 6);
    item.method = i % 2 ? "Stored" : "Deflated";
    item.encryption = i % 4 ? "" : "AES-256";
    item.attributes = i % 3 ? "-rw-r--r--" : "-rwxr-xr-x";
    items.push_back(item);
  }
  const EntryTable table(items);
  // The type comes from the name's last character, so ".t1" names are "B type" and ".t0" ones "A
  // type".
  const TypeNameFn typeName = [](const std::string& name) { return name.back() == '1' ? "B type" : "A type"; };
  ColumnTable columns = DefaultColumnTable();
  for (int column = 0; column < COL_COUNT; ++column) {
    for (const bool ascending : {true, false}) {
      const SortState sort{column, ascending};
      std::vector<uint32_t> rows(items.size());
      for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
      std::vector<uint32_t> expected = rows;
      // A stable sort with CompareEntries is the reference, so SortFileRows must match both the
      // key order and the listed order of ties.
      std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
        return CompareEntries(table.View(a), table.View(b), sort, columns, typeName);
      });
      SortFileRows(rows, table, sort, columns, typeName);
      EXPECT_EQ(rows, expected) << "column " << column << (ascending ? " ascending" : " descending");
    }
  }
  columns[COL_CRC].visible = 0;
  std::vector<uint32_t> rows = {5, 3, 9};
  SortFileRows(rows, table, {COL_CRC, true}, columns, typeName);
  // The unsorted input 5, 3, 9 comes back unchanged when the CRC column is hidden.
  EXPECT_EQ(rows, (std::vector<uint32_t>{5, 3, 9}));
}

TEST(ListColumns, ColumnTexts) {
  const ArchiveItem big = ListItem("dir/big.iso", 5'000'000'000ULL);
  // 5,000,000,000 needs more than 32 bits and is shown with thousands separators; the compressed
  // value is ListItem's half.
  EXPECT_EQ(ColumnText(COL_ORIGINAL, big, nullptr, nullptr), "5,000,000,000");
  EXPECT_EQ(ColumnText(COL_COMPRESSED, big, nullptr, nullptr), "2,500,000,000");
  ArchiveItem estimated = big;
  estimated.ratio = "~50.0%";
  // A ratio starting with "~" makes the compressed size carry a leading "~" too.
  EXPECT_EQ(ColumnText(COL_COMPRESSED, estimated, nullptr, nullptr), "~2,500,000,000") << "an estimate says so";
  EXPECT_EQ(ColumnText(COL_NAME, big, nullptr, nullptr), "big.iso");
  // Name shows the last component, path the part before it with its trailing separator.
  EXPECT_EQ(ColumnText(COL_PATH, big, nullptr, nullptr), "dir/");
  const ArchiveItem folder = ListItem("dir/", 0, true);
  EXPECT_EQ(ColumnText(COL_ORIGINAL, folder, nullptr, nullptr), "Folder");
  EXPECT_EQ(ColumnText(COL_COMPRESSED, folder, nullptr, nullptr), "N/A");
  EXPECT_EQ(ColumnText(COL_TYPE, big, [](const std::string&) { return "Disk image"; }, nullptr),
            "Disk image");

  // Folder view: the path comes from the whole-archive entry the item stands for.
  const std::vector<ArchiveItem> all = {ListItem("x/x/x"), ListItem("a/b/c.txt")};
  std::vector<ArchiveItem> items;
  const EntryTable table(all);
  // Folder-view rows hold only their short names, so the path needs the table passed in.
  BuildFolderItems(table, "x/x", items);
  // items[1] is the file "x" whose entry is "x/x/x", so its path is "x/x/".
  EXPECT_EQ(ColumnText(COL_PATH, items[1], nullptr, &table), "x/x/");
  BuildFolderItems(table, "a", items);
  // For the made-up folder "b", whose index points at "a/b/c.txt", the path is "a/", where the
  // folder itself sits.
  EXPECT_EQ(ColumnText(COL_PATH, items[1], nullptr, &table), "a/");
  EXPECT_EQ(ColumnText(COL_PATH, items[0], nullptr, &table), "");
}

// A TAR's pipe, devices, link and socket show their kind (as the MIME database
// names it), not the type of a file named so; a file and a folder as before.
TEST(ListColumns, SpecialFilesShowTheirKindAsType) {
  const auto typeName = [](const std::string&) { return std::string("Plain text document"); };
  const struct {
    const char* attributes;
    const char* mimeType;  // null: the name's type
  } cases[] = {{"prw-r-----", "inode/fifo"},       {"crw--w----", "inode/chardevice"},
               {"brw-rw----", "inode/blockdevice"}, {"lrwxrwxrwx", "inode/symlink"},
               {"srwxr-xr-x", "inode/socket"},      {"-rw-r--r--", nullptr},
               {"A-------", nullptr},               {"l", nullptr}};
  std::set<std::string> kinds;
  for (const auto& c : cases) {
    ArchiveItem item = ListItem("dir/a.txt");
    item.attributes = c.attributes;
    // The first attribute character picks the kind: p, c, b, l and s each get a name of their own,
    // while "-", "A" and a lone "l" with nothing after it keep the name's type.
    const std::string shown = ColumnText(COL_TYPE, item, typeName, nullptr);
    if (c.mimeType == nullptr) {
      EXPECT_EQ(shown, "Plain text document") << c.attributes;
      continue;
    }
    EXPECT_NE(shown, "Plain text document") << c.attributes;
    EXPECT_FALSE(shown.empty()) << c.attributes;
    kinds.insert(shown);
  }
  EXPECT_EQ(kinds.size(), 5u) << "each kind its own name";
}

TEST(ListColumns, StoredRecordsAreValidated) {
  const ListColumn c = DefaultColumnTable()[COL_RATIO];
  const auto bytes = EncodeColumnRecord(c);
  // A record encodes to 16 bytes, and a 15-byte buffer is rejected.
  ASSERT_EQ(bytes.size(), 16u);
  const auto decoded = DecodeColumnRecord(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)[1], 403);
  EXPECT_FALSE(DecodeColumnRecord(std::vector<uint8_t>(15)));
  // A header order must hold each of 0 to 10 exactly once: a repeated 0 or an 11 fails, while
  // swapping 0 and 10 passes.
  EXPECT_TRUE(IsValidHeaderOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(IsValidHeaderOrder({10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  EXPECT_FALSE(IsValidHeaderOrder({0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(IsValidHeaderOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
}

TEST(ListColumns, SelectionSummary) {
  struct Case {
    std::vector<ArchiveItem> items;
    bool open;
    const char* text;
  } cases[] = {
      {{ListItem("a", 2000), ListItem("b", 2000), ListItem("d", 0, true)}, true,
       "2 file(s), 1 folder(s) in selection [Original   4,000 bytes, Compressed   2,000, Ratio: 50.0%]."},
      {{ListItem("a", 3'000'000'000LL)}, true,
       "1 files selected [Original:   3,000,000,000 bytes, Compressed:   1,500,000,000, Ratio: 50.0%]."},
      {{Packed(ListItem("a", 13114), 7565)}, true,
       "1 files selected [Original:  13,114 bytes, Compressed:   7,565, Ratio: 57.7%]."},
      {{Packed(ListItem("a", 10000), 2898)}, true,
       "1 files selected [Original:  10,000 bytes, Compressed:   2,898, Ratio: 29.0%]."},
      {{ListItem("a", 0), ListItem("d", 0, true)}, true, "1 files, 1 folders in selection."},
      {{ListItem("d", 0, true)}, true, "1 folders selected."},
      {{}, true, "No Items Selected"},
      {{}, false, "Ready. No ZIP File Loaded..."},
  };
  for (const auto& c : cases) {
    // Ratio is packed over original to one decimal: 7565/13114 is 57.69%, shown as 57.7%, and
    // 2898/10000 is 28.98%, shown as 29.0%. Files alone say "selected", files with folders say "in
    // selection", and with zero bytes the bracket is dropped.
    SelectionTotals t;
    for (const auto& i : c.items) t.Add(i);
    EXPECT_EQ(SelectionSummaryText(t, c.open), c.text);
  }
  SelectionTotals up;
  ArchiveItem upItem = ListItem("<..UP>", 0, true);
  upItem.isUpItem = true;
  // The up item is not counted, so selecting only it reads as nothing selected.
  up.Add(upItem);
  EXPECT_EQ(SelectionSummaryText(up, true), "No Items Selected");
}

// The compact table gives every entry back as it was listed: long names (a
// length past one byte, one longer than a page of text), empty texts, texts
// shared between entries, 64-bit sizes, entries over several pages of records.
TEST(EntryTable, EveryItemComesBackAsListed) {
  std::vector<ArchiveItem> items;
  for (int i = 0; i < 9000; ++i) {
    // Entry 5000's name is over 200,000 characters, other lengths reach 299 so some need more than
    // one byte, and every size is above 2^32.
    const size_t length = i == 5000 ? 200000 : static_cast<size_t>(i % 300);
    ArchiveItem item = ListItem(std::string(length, 'n') + "/f" + std::to_string(i) + ".txt",
                             5000000000ull + static_cast<uint64_t>(i), i % 7 == 0);
    // Empty CRCs and attributes sit beside texts repeated across entries, so both empty and shared
    // strings must survive.
    item.crc = i % 3 == 0 ? "" : "0x" + std::to_string(10000000 + i);
    item.method = i % 2 ? "Deflated" : "Stored";
    item.date = "12/12/2026  10:00:" + std::to_string(10 + i % 50);
    item.attributes = i % 5 ? "-rw-r--r--" : "";
    item.encryption = i % 11 ? "none" : "AES-256";
    item.strippedFlag = static_cast<uint8_t>(i % 2);
    // Negative reserved values and an index three times the position show these fields come back
    // as given.
    item.reserved = -i;
    item.index = i * 3;
    items.push_back(item);
  }
  const EntryTable table(items);
  ASSERT_EQ(table.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const ArchiveItem back = table.Item(i);
    const ArchiveItem& was = items[i];
    EXPECT_EQ(table.name(i), was.name);
    EXPECT_EQ(table.isFolder(i), was.isFolder != 0);
    EXPECT_EQ(std::tie(back.name, back.crc, back.method, back.ratio, back.attributes, back.date, back.encryption),
              std::tie(was.name, was.crc, was.method, was.ratio, was.attributes, was.date, was.encryption));
    EXPECT_EQ(std::tie(back.originalSize, back.packedSize, back.index, back.reserved, back.strippedFlag, back.isFolder),
              std::tie(was.originalSize, was.packedSize, was.index, was.reserved, was.strippedFlag, was.isFolder));
  }
}

// A long table takes its pages from large regions, each made ready while the one
// before fills: entries on both sides of that point, a text longer than a page
// and one longer than a region, and the table cleared and filled again all come
// back as listed.
TEST(EntryTable, LongTablesComeBackAsListed) {
  auto entryAt = [](size_t i) {
    // Entry 140,000 has a 300,000-character name and entry 150,000 a 3,000,000-character one.
    const size_t length = i == 140000 ? 300000 : i == 150000 ? 3000000 : i % 40;
    ArchiveItem item = ListItem(std::string(length, 'd') + "/f" + std::to_string(i), i * 7, i % 5 == 0);
    item.crc = "0x" + std::to_string(10000000 + i);
    item.date = std::to_string(i);
    // Neighbours that differ in one shared text only.
    item.method = i % 3 ? "Stored" : "Deflated";
    item.attributes = i % 4 ? "RW" : "R-";
    return item;
  };
  EntryTable table;
  for (const size_t count : {300000u, 200000u}) {
    // The second pass of 200,000 entries follows a Clear, so the table must refill correctly after
    // holding 300,000.
    table.Clear();
    for (size_t i = 0; i < count; ++i) table.Add(entryAt(i));
    ASSERT_EQ(table.size(), count);
    for (size_t i = 0; i < count; ++i) {
      const ArchiveItem was = entryAt(i);
      const ArchiveItem back = table.Item(i);
      ASSERT_EQ(std::tie(back.name, back.crc, back.date, back.method, back.attributes, back.originalSize,
                         back.packedSize, back.isFolder),
                std::tie(was.name, was.crc, was.date, was.method, was.attributes, was.originalSize,
                         was.packedSize, was.isFolder))
          << "entry " << i << " of " << count;
    }
  }
}
