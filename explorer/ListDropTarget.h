// Makes the entry list take files and folders dropped from the desktop
// (text/uri-list). The list's own drag and data that carries the explorer's
// private type are refused; a drop is taken at once and handled after the
// drag has ended.
#pragma once

#include <string>
#include <vector>

#include <wx/dnd.h>

class CBrontalExplorerListView;

inline constexpr char kExplorerClientFormat[] = "application/x-brontal-explorer-client";

class CListDropTarget : public wxDropTarget {
 public:
  explicit CListDropTarget(CBrontalExplorerListView* list);

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

  // What a drop delivers: the dropped paths, and whether the data also offered
  // the private type. True when the drop was taken.
  bool Deliver(const std::vector<std::string>& paths, bool privateTypeOffered);

 private:
  wxDragResult Answer() const;

  CBrontalExplorerListView* list_;
  wxFileDataObject* files_;
  wxCustomDataObject* client_;
};
