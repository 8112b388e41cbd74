/*
 * Keeps the list view's column layout, sort and view style as named integer and binary values of
 * one profile section. LoadColumnState starts from ColumnState's defaults and replaces a value
 * only when the stored one passes its range or identity check. SaveColumnState writes the same
 * keys back, the per-column records only when asked.
 */
#include "ColumnState.h"

#include <cstdio>
#include <string>

const char* const kListViewSection = "Settings\\ListView";

namespace {

// Builds a per-column key from a format with one %d: "ClmnEntry%dViz" with 3 gives
// "ClmnEntry3Viz".
std::string Name(const char* format, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

}  // namespace

ColumnState LoadColumnState(const ProfileStore& profile) {
  ColumnState state;
  state.sort.ascending = profile.ReadInt(kListViewSection, "LastSortMode", 0) != 0;
  const int64_t sortColumn = profile.ReadInt(kListViewSection, "LastSortColumn", 0);
  // A stored column outside 0 to COL_COUNT-1 sorts by column 0.
  state.sort.column = sortColumn >= 0 && sortColumn < COL_COUNT ? static_cast<int>(sortColumn) : 0;
  state.folderView = profile.ReadInt(kListViewSection, "LastViewStyleMode", 1) != 0;

  for (int i = 0; i < COL_COUNT; ++i) {
    ListColumn& row = state.columns[i];
    const int64_t curPos = profile.ReadInt(kListViewSection, Name("ClmnEntry%dCurPos", i), i);
    if (curPos >= 0 && curPos < COL_COUNT) row.headerIndex = static_cast<int>(curPos);
    const int64_t visible = profile.ReadInt(kListViewSection, Name("ClmnEntry%dViz", i), -1);
    // Only a stored 0 hides a column: a missing key reads as -1 and shows it, and COL_NAME shows
    // whatever is stored.
    row.visible = visible == 0 && i != COL_NAME ? 0 : 1;
    const auto bytes = profile.ReadBinary(kListViewSection, Name("ClmnEntry%d", i));
    if (!bytes) continue;
    const auto record = DecodeColumnRecord(*bytes);
    // {alignment, title id, width, command id}; a record of another row or with
    // impossible values would mislabel or hide a column.
    if (!record || (*record)[1] != row.titleId || (*record)[3] != row.commandId) continue;
    if ((*record)[0] >= 0 && (*record)[0] <= 2) row.alignment = (*record)[0];
    // Widths are kept only from 1 to 4000; other values leave the default width.
    if ((*record)[2] > 0 && (*record)[2] <= 4000) row.width = (*record)[2];
  }

  std::array<int, COL_COUNT> order{};
  for (int i = 0; i < COL_COUNT; ++i)
    order[i] = static_cast<int>(profile.ReadInt(kListViewSection, Name("HeaderIndx%d", i), i));
  // The whole order is read before it is checked, so one bad index keeps the default order 0 to 10
  // for every column.
  if (IsValidHeaderOrder(order)) state.headerOrder = order;
  return state;
}

void SaveColumnState(ProfileStore& profile, const ColumnState& state, bool writeColumnRecords) {
  if (writeColumnRecords) {
    for (int i = 0; i < COL_COUNT; ++i) {
      const ListColumn& row = state.columns[i];
      profile.WriteBinary(kListViewSection, Name("ClmnEntry%d", i), EncodeColumnRecord(row));
      profile.WriteInt(kListViewSection, Name("ClmnEntry%dViz", i), row.visible);
      profile.WriteInt(kListViewSection, Name("ClmnEntry%dCurPos", i), row.headerIndex);
    }
  }
  // The header order and the sort and view values are written whether or not the column records
  // are.
  for (int i = 0; i < COL_COUNT; ++i)
    profile.WriteInt(kListViewSection, Name("HeaderIndx%d", i), state.headerOrder[i]);
  profile.WriteInt(kListViewSection, "LastSortMode", state.sort.ascending ? 1 : 0);
  profile.WriteInt(kListViewSection, "LastSortColumn", state.sort.column);
  profile.WriteInt(kListViewSection, "LastViewStyleMode", state.folderView ? 1 : 0);
}
