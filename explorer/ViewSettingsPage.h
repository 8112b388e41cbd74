// The settings sheet's View page: the list's columns, shown and hidden at
// once, and its appearance (grid lines, single or double click, underline),
// applied on OK.
#pragma once

#include "SettingsPage.h"
#include "ViewSettingsModel.h"

class CBrontalExplorerListView;
class wxCheckBox;
class wxRadioButton;

class CViewSettingsPage : public CSettingsPage {
 public:
  enum ControlId {
    kDefaultColumnsButton = 1135, kFullRowCheck = 1340, kGridCheck = 1344, kSingleClickRadio = 1056,
    kDoubleClickRadio = 1058, kNeverUnderlineRadio = 1345, kPointerUnderlineRadio = 1349,
    kAlwaysUnderlineRadio = 1347,
  };

  // `list` may be null: the columns then show Name only and OK changes nothing.
  CViewSettingsPage(CProgramSettings& working, CBrontalExplorerListView* list);

  bool OnInitDialog() override;
  void OnOK(CProgramSettings& record) override;

  const ListAppearance& appearance() const { return appearance_; }

 private:
  void ShowColumnTicks();
  void EnableUnderline();

  CBrontalExplorerListView* list_;
  ListAppearance appearance_;
  wxRadioButton* underline_[3] = {};
};
