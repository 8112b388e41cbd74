/*
 * Supplies the dragged entries' URI list under the file-name format; size and bytes both come from
 * UriList, so the buffer receives exactly GetDataSize bytes.
 */
#include "ListDataSource.h"

#include <cstring>

CListDataSource::CListDataSource(std::shared_ptr<DragOutList> list)
    : wxDataObjectSimple(wxDataFormat(wxDF_FILENAME)), list_(std::move(list)) {}

size_t CListDataSource::GetDataSize() const { return list_->UriList().size(); }

bool CListDataSource::GetDataHere(void* buffer) const {
  const std::string& uris = list_->UriList();
  // An empty list supplies no data.
  if (uris.empty()) return false;
  std::memcpy(buffer, uris.data(), uris.size());
  return true;
}
