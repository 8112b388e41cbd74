// The data a drag out of the list offers: text/uri-list of the dragged entries,
// extracted on the target's first request.
#pragma once

#include <memory>

#include <wx/dataobj.h>

#include "DragOutList.h"

class CListDataSource : public wxDataObjectSimple {
 public:
  explicit CListDataSource(std::shared_ptr<DragOutList> list);
  size_t GetDataSize() const override;
  bool GetDataHere(void* buffer) const override;

 private:
  std::shared_ptr<DragOutList> list_;
};
