/*
 * Fills the picker with places once and keeps them in places_ in item order, so an item index maps
 * straight to a root. A folder that is no place gets one extra item, which SelectDriveOfPath
 * removes and re-adds on each call. A pick in the box goes through OnSelEndOk, which stores the
 * index and its root and hands the root to the notify callback.
 */
#include "DriveComboBox.h"

#include <wx/artprov.h>

#include "WxText.h"

CDriveComboBox::CDriveComboBox(wxWindow* parent, wxWindowID id)
    : CReadOnlyBitmapComboBox(parent, id) {
  Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelEndOk(); });
}

int CDriveComboBox::FillDrives(bool largeIcons) {
  // FillDrives and FillPlaces share filled_, so whichever runs first fills the box and any later
  // call of either returns -1 and changes nothing.
  if (filled_) return -1;
  return FillPlaces(CurrentPlaces(), largeIcons);
}

int CDriveComboBox::FillPlaces(std::vector<Place> places, bool largeIcons) {
  if (filled_) return -1;
  filled_ = true;
  places_ = std::move(places);
  // Kept in iconSize_ so a folder item added later by SelectDriveOfPath gets an icon of the same
  // size as the places.
  const wxSize size = largeIcons ? wxSize(32, 32) : wxSize(16, 16);
  iconSize_ = size;
  for (const Place& place : places_) {
    const wxArtID art = place.kind == Place::Home   ? wxART_GO_HOME
                        : place.kind == Place::Root ? wxART_HARDDISK
                                                    : wxART_REMOVABLE;
    Append(ToWx(place.label + "  (" + place.root + ")"),
           wxArtProvider::GetBitmap(art, wxART_OTHER, size));
  }
  return static_cast<int>(places_.size());
}

std::string CDriveComboBox::GetDriveRoot(int index) const {
  // The shown folder's item answers with its folder, not with a place's root, and is checked
  // before the places.
  if (index >= 0 && index == folderItem_) return folder_;
  return index >= 0 && index < static_cast<int>(places_.size()) ? places_[index].root : std::string();
}

void CDriveComboBox::SelectDriveOfPath(const std::string& path) {
  if (path.empty()) return;
  // A trailing slash is added so the path can equal a place root written with one: "/home/u"
  // becomes "/home/u/".
  const std::string folder = path.back() == '/' ? path : path + "/";
  const int index = FindPlaceOfPath(places_, folder);
  // Any earlier folder item is deleted first, whether or not the new path is a place, so the box
  // never holds two of them.
  if (folderItem_ >= 0) {
    Delete(static_cast<unsigned>(folderItem_));
    folderItem_ = -1;
    folder_.clear();
  }
  if (index >= 0 && places_[index].root == folder) {
    SetSelection(index);
    return;
  }
  // A folder below a place is shown as itself: the box names where the list is.
  std::string name = folder.substr(0, folder.size() - 1);
  name = name.substr(name.rfind('/') + 1);
  folder_ = folder;
  folderItem_ = static_cast<int>(Append(ToWx(name + "  (" + folder + ")"),
                                        wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, iconSize_)));
  SetSelection(folderItem_);
}

void CDriveComboBox::OnSelEndOk() {
  selectedIndex_ = GetSelection();
  // GetSelection gives -1 when nothing is selected; then selectedRoot_ keeps its old value and the
  // callback is not called.
  if (selectedIndex_ < 0) return;
  selectedRoot_ = GetDriveRoot(selectedIndex_);
  if (notify_) notify_(selectedRoot_);
}
