// The list of found archives: four columns, the newest find on top, each row
// with the desktop's icon of its extension (looked up once per extension).
#pragma once

#include <map>
#include <string>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "ZipSearchWalk.h"

class CVornelSearchZIPFilesListCtrl : public wxListCtrl {
 public:
  enum Column { kNameColumn, kLocationColumn, kSizeColumn, kModifiedColumn };

  CVornelSearchZIPFilesListCtrl(wxWindow* parent, wxWindowID id);

  // Puts the record in a new first row; false when the row could not be made.
  bool AddRow(const FoundZipRecord& record);
  // The archive path of a row: location and name joined.
  std::string RowPath(long row) const;
  // The image-list index of the icon for `path`'s extension.
  int GetIconIndex(const std::string& path);

 private:
  void SetupColumns();

  wxImageList smallIcons_{16, 16, true};
  wxImageList largeIcons_{32, 32, true};
  std::map<std::string, int> iconOfExtension_;
};
