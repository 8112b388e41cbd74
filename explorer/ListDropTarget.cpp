/*
 * Lets the entry list accept files dropped from outside. The composite data object prefers the
 * explorer's private format over file names. The enter and drag-over handlers offer a copy only
 * while the list accepts drops. OnData then reads the dropped data, and Deliver hands the file
 * paths to the list once the drag has finished.
 */
#include "ListDropTarget.h"

#include "BrontalExplorerListView.h"
#include "WxText.h"

CListDropTarget::CListDropTarget(CBrontalExplorerListView* list)
    : list_(list), files_(new wxFileDataObject), client_(new wxCustomDataObject(kExplorerClientFormat)) {
  auto* composite = new wxDataObjectComposite;
  // The private type first, so data that carries it is seen as such.
  composite->Add(client_, true);
  composite->Add(files_);
  SetDataObject(composite);
}

wxDragResult CListDropTarget::Answer() const { return list_->AcceptsDrops() ? wxDragCopy : wxDragNone; }

wxDragResult CListDropTarget::OnEnter(wxCoord, wxCoord, wxDragResult) { return Answer(); }

wxDragResult CListDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult) { return Answer(); }

wxDragResult CListDropTarget::OnData(wxCoord, wxCoord, wxDragResult) {
  // GetData fills the composite; nothing is taken if that fails.
  if (!list_->AcceptsDrops() || !GetData()) return wxDragNone;
  auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
  const bool privateType = composite->GetReceivedFormat() == wxDataFormat(kExplorerClientFormat);
  std::vector<std::string> paths;
  // Paths are gathered only for file data, since Deliver refuses private-type drops anyway.
  if (!privateType)
    for (const wxString& name : files_->GetFilenames()) paths.push_back(FromWx(name));
  return Deliver(paths, privateType) ? wxDragCopy : wxDragNone;
}

bool CListDropTarget::Deliver(const std::vector<std::string>& paths, bool privateTypeOffered) {
  // Refuses a drop that carries the private type, arrives while the list is not accepting, or
  // contains no paths.
  if (privateTypeOffered || !list_->AcceptsDrops() || paths.empty()) return false;
  // The drag source waits for the answer; the work (dialogs, adding) comes after.
  list_->CallAfter([list = list_, paths] { list->HandleDroppedFiles(paths); });
  return true;
}
