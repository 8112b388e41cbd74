// The place picker above a file list: the file system's root, the home folder
// and the mounted volumes, each with its icon, and the folder shown when it is
// none of them. Picking one tells the owner which root to show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PlaceList.h"
#include "ReadOnlyBitmapComboBox.h"

class CDriveComboBox : public CReadOnlyBitmapComboBox {
 public:
  CDriveComboBox(wxWindow* parent, wxWindowID id);

  // The number of places, or -1 when the box was filled before (nothing is done).
  int FillDrives(bool largeIcons = false);
  // For tests and callers that know their places.
  int FillPlaces(std::vector<Place> places, bool largeIcons = false);
  std::string GetDriveRoot(int index) const;
  // Shows `path`: the place it is, else the folder itself as one more item after
  // the places (the one such item); no notification.
  void SelectDriveOfPath(const std::string& path);
  // Called with the root of a place the user picked.
  void SetNotify(std::function<void(const std::string& root)> notify) {
    if (notify) notify_ = std::move(notify);
  }
  const std::string& selectedRoot() const { return selectedRoot_; }
  int selectedIndex() const { return selectedIndex_; }
  // What a pick does; the selection event calls it.
  void OnSelEndOk();

 private:
  std::vector<Place> places_;
  bool filled_ = false;
  wxSize iconSize_{16, 16};
  int folderItem_ = -1;  // the item of a shown folder that is no place, or -1
  std::string folder_;
  int selectedIndex_ = 0;
  std::string selectedRoot_;
  std::function<void(const std::string&)> notify_;
};
