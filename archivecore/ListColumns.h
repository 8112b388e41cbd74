// The eleven column kinds of the archive list, their texts, the sort order and
// the stored column records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "EntryTable.h"

struct ListColumn {
  int titleId;
  int commandId;
  int position;   // the column kind 0-10
  int alignment;  // 0 left, 1 right, 2 centre
  int width;
  int visible;
  int headerIndex;
  int checkBoxId;
};

enum ColumnKind { COL_NAME, COL_ORIGINAL, COL_COMPRESSED, COL_MODIFIED, COL_TYPE, COL_RATIO,
                  COL_CRC, COL_METHOD, COL_ENCRYPTION, COL_ATTRIBUTE, COL_PATH, COL_COUNT };

using ColumnTable = std::array<ListColumn, COL_COUNT>;
ColumnTable DefaultColumnTable();
// The program-wide table the list, the header and the HTML listing read.
ColumnTable& ListViewColumnTable();

struct SortState {
  int column = 0;          // a column kind
  bool ascending = false;
};
SortState& ListSortState();

// Type name of a file name's extension, from the desktop's MIME database.
using TypeNameFn = std::function<std::string(const std::string& name)>;

// The text of one column for one entry. `allEntries` resolves the path column in
// folder view (through the item's index); pass null in flat view.
std::string ColumnText(int kind, const EntryView& entry, const TypeNameFn& typeName,
                       const EntryTable* allEntries);
inline std::string ColumnText(int kind, const ArchiveItem& item, const TypeNameFn& typeName,
                              const EntryTable* allEntries) {
  return ColumnText(kind, ViewOf(item), typeName, allEntries);
}

// Sort predicate: the up item first, folders before files, files by the sort column.
bool CompareEntries(const EntryView& a, const EntryView& b, const SortState& sort,
                    const ColumnTable& columns, const TypeNameFn& typeName);
inline bool CompareArchiveItems(const ArchiveItem& a, const ArchiveItem& b, const SortState& sort,
                                const ColumnTable& columns, const TypeNameFn& typeName) {
  return CompareEntries(ViewOf(a), ViewOf(b), sort, columns, typeName);
}

// Sorts rows of file entries (no folders, no up item) as CompareEntries orders
// them, each row's key taken once rather than at every comparison; rows that
// compare equal keep their order.
void SortFileRows(std::vector<uint32_t>& rows, const EntryTable& entries, const SortState& sort,
                  const ColumnTable& columns, const TypeNameFn& typeName);

// A stored column record: alignment, title id, width, command id, as four
// little-endian 32-bit integers. Anything but 16 bytes is no record.
std::optional<std::array<int32_t, 4>> DecodeColumnRecord(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeColumnRecord(const ListColumn& column);
// A stored header order is used only when it is a permutation of 0..10.
bool IsValidHeaderOrder(const std::array<int, COL_COUNT>& order);

struct SelectionTotals {
  int64_t files = 0;
  int64_t folders = 0;
  int64_t original = 0;
  int64_t compressed = 0;
  void Add(const ArchiveItem& item);
};

// The status text that sums up a selection, from the string table's formats.
std::string SelectionSummaryText(const SelectionTotals& totals, bool archiveOpen);
