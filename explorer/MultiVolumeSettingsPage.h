// The settings sheet's multi-volume page: whether new archives are split, and
// into volumes of which size.
#pragma once

#include <wx/bitmap.h>

#include "MultiVolumeSettingsModel.h"
#include "SettingsPage.h"

// Forward declarations, so this header needs only wx/bitmap.h for the bitmap members.
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;

class CMultiVolumeSettingsPage : public CSettingsPage {
 public:
  // Window ids of the page's controls, passed to their constructors in OnInitDialog.
  enum ControlId {
    kUseCheck = 1369, kNonRemovableRadio = 1053, kRemovableRadio = 1199, kFormatRadio = 1201,
    kLowLevelCheck = 1204, kWipeRadio = 1066, kCentralDirCheck = 1206, kSizeCombo = 1251,
    kSizeLabel = 1255, kBytesLabel = 1259, kNote = 1243, kFixedIcon = 1210, kRemovableIcon = 1212,
  };

  explicit CMultiVolumeSettingsPage(CProgramSettings& working);

  bool OnInitDialog() override;
  std::string Problem() const override;
  void OnOK(CProgramSettings& record) override;

 private:
  void ReadControls(MultiVolumeSettingsModel* model) const;
  void ShowEnabled(bool on);

  // The settings as read when the page was built; changed only by OnOK.
  MultiVolumeSettingsModel model_;
  wxCheckBox* use_ = nullptr;
  wxRadioButton* nonRemovable_ = nullptr;
  wxRadioButton* format_ = nullptr;
  wxCheckBox* lowLevel_ = nullptr;
  wxRadioButton* wipe_ = nullptr;
  wxCheckBox* centralDir_ = nullptr;
  wxComboBox* size_ = nullptr;
  wxStaticText* sizeLabel_ = nullptr;
  wxStaticText* bytesLabel_ = nullptr;
  wxStaticText* note_ = nullptr;
  wxStaticBitmap* fixedIcon_ = nullptr;
  wxStaticBitmap* removableIcon_ = nullptr;
  // Index 0 is the hard-disk picture and index 1 the removable one; the grey copies are shown
  // while multi-volume is off.
  wxBitmap icons_[2], greyIcons_[2];
};
