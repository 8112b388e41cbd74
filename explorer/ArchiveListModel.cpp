/*
 * Supplies a wxDataView virtual list with cells read from an ArchiveListing on demand: the name
 * column as icon plus text, every other column as a plain string.
 */
#include "ArchiveListModel.h"

#include "ArchiveListing.h"
#include "ShellTypeCache.h"
#include "StringTable.h"
#include "WxText.h"

// The base starts with zero rows; out-of-range rows are answered by the check in GetValueByRow.
CArchiveListModel::CArchiveListModel(const ArchiveListing& listing)
    : wxDataViewVirtualListModel(0), listing_(listing) {}

unsigned CArchiveListModel::GetColumnCount() const { return COL_COUNT; }

wxString CArchiveListModel::GetColumnType(unsigned column) const {
  return column == COL_NAME ? "wxDataViewIconText" : "string";
}

void CArchiveListModel::GetValueByRow(wxVariant& value, unsigned row, unsigned column) const {
  // A row past the listing's end gets an empty value of the column's declared type, so the variant
  // still matches GetColumnType.
  if (row >= listing_.RowCount()) {
    if (column == COL_NAME) value << wxDataViewIconText();
    else value = wxString();
    return;
  }
  if (column == COL_NAME) {
    const ArchiveItem& item = listing_.Row(row);
    // The up item shows a string-table text instead of the listing's name column.
    const std::string name = item.isUpItem ? LoadString(185) : listing_.ColumnTextOf(row, COL_NAME);
    value << wxDataViewIconText(ToWx(name),
                                ShellTypeCache().GetEntryIcon(item.name, item.isFolder != 0));
    return;
  }
  value = ToWx(listing_.ColumnTextOf(row, static_cast<int>(column)));
}
