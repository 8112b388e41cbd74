// The virtual model behind the entry list: row n of the list is row n of the
// listing, computed when the list draws it.
#pragma once

#include <wx/dataview.h>

class ArchiveListing;

class CArchiveListModel : public wxDataViewVirtualListModel {
 public:
  explicit CArchiveListModel(const ArchiveListing& listing);
  unsigned GetColumnCount() const override;
  wxString GetColumnType(unsigned column) const override;
  void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override;
  bool SetValueByRow(const wxVariant&, unsigned, unsigned) override { return false; }

 private:
  const ArchiveListing& listing_;
};
