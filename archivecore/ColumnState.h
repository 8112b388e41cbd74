// The list's columns, sort order and view style between runs, kept in the
// profile section "Settings\ListView".
#pragma once

#include <array>

#include "ListColumns.h"
#include "ProfileStore.h"

struct ColumnState {
  ColumnTable columns = DefaultColumnTable();
  SortState sort;
  bool folderView = true;
  std::array<int, COL_COUNT> headerOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
};

extern const char* const kListViewSection;

// Missing or unusable values keep their defaults: a column record is taken only
// when it is 16 bytes and describes its own row, a header order only when it is
// a permutation of the eleven columns. The Name column is always shown.
ColumnState LoadColumnState(const ProfileStore& profile);
// `writeColumnRecords` is false after the user reset the settings to their
// defaults: the column records then stay as they were.
void SaveColumnState(ProfileStore& profile, const ColumnState& state, bool writeColumnRecords);
