// "View User Prompt Dialog": before an extracted entry opens, the user picks the
// program the desktop associates with its type or another viewer, and whether
// to be asked again. The choices go into the settings record; it opens nothing.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "BalloonToolTip.h"

class CMyHistoryComboBoxExtended;
class CProgramSettings;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;

class CPromptForViewFileDlg : public wxDialog {
 public:
  enum ControlId {
    kText = 1186, kProgram = 1323, kBrowse = 1146, kHidePrompt = 1375, kAssociated = 1321,
    kOther = 1320, kViewers = 1292, kHelpButton = 1265,
  };
  CPromptForViewFileDlg(const std::string& file, wxWindow* parent, CProgramSettings* settings);

  // What OK does: the choices into the settings record.
  void Confirm();
  void ChooseOtherViewer(const std::string& program);
  void ChooseAssociated();
  void SetHidePrompt(bool hide);
  int viewMode() const { return viewMode_; }
  const std::string& associatedProgram() const { return associated_; }

 private:
  void UpdateEnabled();

  std::string file_;
  CProgramSettings* settings_;
  std::string associated_;
  int viewMode_ = 257;
  int promptFlag_ = 1;
  wxRadioButton* associatedRadio_ = nullptr;
  wxRadioButton* otherRadio_ = nullptr;
  CMyHistoryComboBoxExtended* viewers_ = nullptr;
  wxCheckBox* hide_ = nullptr;
  wxStaticText* program_ = nullptr;
  CBalloonToolTip toolTip_;
};
