/*
 * Shows the found archives in a report list where each new row goes on top. Icons come from the
 * desktop per extension and are cached in a map, so each extension is looked up only once. A row
 * stores the location and name separately, and RowPath joins them again.
 */
#include "SearchZIPFilesListCtrl.h"

#include "FoundZipTexts.h"
#include "ShellTypeCache.h"
#include "WxText.h"

CVornelSearchZIPFilesListCtrl::CVornelSearchZIPFilesListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME) {
  SetImageList(&smallIcons_, wxIMAGE_LIST_SMALL);
  SetImageList(&largeIcons_, wxIMAGE_LIST_NORMAL);
  SetupColumns();
}

void CVornelSearchZIPFilesListCtrl::SetupColumns() {
  // The widths are in dialog units, which grow with the font: in pixels a
  // name and a date would be cut at the default size.
  const auto width = [this](int dialogUnits) { return ConvertDialogToPixels(wxSize(dialogUnits, 0)).x; };
  InsertColumn(kNameColumn, "ZIP Name", wxLIST_FORMAT_LEFT, width(70));
  InsertColumn(kLocationColumn, "Location", wxLIST_FORMAT_LEFT, width(130));
  InsertColumn(kSizeColumn, "Size", wxLIST_FORMAT_RIGHT, width(70));
  InsertColumn(kModifiedColumn, "Modified", wxLIST_FORMAT_CENTRE, width(70));
}

int CVornelSearchZIPFilesListCtrl::GetIconIndex(const std::string& path) {
  const std::string extension = CShellTypeCache::ExtensionOf(path);
  const auto known = iconOfExtension_.find(extension);
  if (known != iconOfExtension_.end()) return known->second;
  const wxBitmapBundle& icon = ShellTypeCache().GetEntryIcon(path, false);
  int index = -1;
  // When no icon is found, -1 is still cached, so the extension is not looked up again and its
  // rows show no image.
  if (icon.IsOk()) {
    // The small and large lists always grow together, so one index names the same icon in both.
    index = smallIcons_.Add(icon.GetBitmap(wxSize(16, 16)));
    largeIcons_.Add(icon.GetBitmap(wxSize(32, 32)));
  }
  iconOfExtension_.emplace(extension, index);
  return index;
}

bool CVornelSearchZIPFilesListCtrl::AddRow(const FoundZipRecord& record) {
  // Row 0 puts the newest find on top. The icon is looked up from location plus name, which is the
  // same joining RowPath uses.
  const long row = InsertItem(0, ToWx(record.name), GetIconIndex(record.location + record.name));
  // When the insert fails, no other column is filled and the caller gets false.
  if (row < 0) return false;
  SetItem(row, kLocationColumn, ToWx(record.location));
  SetItem(row, kSizeColumn, ToWx(FormatFoundSize(record.size)));
  SetItem(row, kModifiedColumn, ToWx(FormatFoundTime(record.modified)));
  return true;
}

std::string CVornelSearchZIPFilesListCtrl::RowPath(long row) const {
  return FromWx(GetItemText(row, kLocationColumn)) + FromWx(GetItemText(row, kNameColumn));
}
