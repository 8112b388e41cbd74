// The settings sheet's directories page: for opening archives, extracting and
// adding, the last-used folder or a fixed one typed, picked from the history
// or browsed for.
#pragma once

#include "DirectoriesSettingsModel.h"
#include "SettingsPage.h"

class CMyHistoryComboBox;
class wxButton;
class wxRadioButton;

class CDirectorieSettingsPage : public CSettingsPage {
 public:
  struct SlotIds {
    int lastUsedRadio, fixedRadio, combo, browseButton;
    unsigned promptId;
  };
  static constexpr SlotIds kSlotIds[CProgramSettings::kDefaultFolderSlots] = {
      {1057, 1069, 1101, 1100, 579}, {1076, 1078, 1102, 1154, 569}, {1081, 1091, 1103, 1162, 574}};

  explicit CDirectorieSettingsPage(CProgramSettings& working);
  // The histories keep folders picked here, even when the sheet is cancelled.
  ~CDirectorieSettingsPage() override;

  bool OnInitDialog() override;
  void OnOK(CProgramSettings& record) override;

 private:
  void ShowSlotEnabled(int slot);
  void Browse(int slot);

  DirectoriesSettingsModel model_;
  wxRadioButton* lastUsed_[CProgramSettings::kDefaultFolderSlots] = {};
  wxRadioButton* fixed_[CProgramSettings::kDefaultFolderSlots] = {};
  CMyHistoryComboBox* combos_[CProgramSettings::kDefaultFolderSlots] = {};
  wxButton* browse_[CProgramSettings::kDefaultFolderSlots] = {};
};
