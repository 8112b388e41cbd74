#include "DriveComboBox.h"

#include <wx/artprov.h>

#include "WxText.h"

CDriveComboBox::CDriveComboBox(wxWindow* parent, wxWindowID id)
    : CReadOnlyBitmapComboBox(parent, id) {
  Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelEndOk(); });
}

int CDriveComboBox::FillDrives(bool largeIcons) {
  if (filled_) return -1;
  return FillPlaces(CurrentPlaces(), largeIcons);
}

int CDriveComboBox::FillPlaces(std::vector<Place> places, bool largeIcons) {
  if (filled_) return -1;
  filled_ = true;
  places_ = std::move(places);
  const wxSize size = largeIcons ? wxSize(32, 32) : wxSize(16, 16);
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
  return index >= 0 && index < static_cast<int>(places_.size()) ? places_[index].root : std::string();
}

void CDriveComboBox::SelectDriveOfPath(const std::string& path) {
  const int index = FindPlaceOfPath(places_, path);
  if (index >= 0) SetSelection(index);
}

void CDriveComboBox::OnSelEndOk() {
  selectedIndex_ = GetSelection();
  if (selectedIndex_ < 0) return;
  selectedRoot_ = GetDriveRoot(selectedIndex_);
  if (notify_) notify_(selectedRoot_);
}
