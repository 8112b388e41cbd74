// The wizard's page of further choices for create and add: faster compression,
// deleting the zipped files, and the scheduled task's options (an encrypted task
// file, an HTML log and its file), offered only while the operation is monitored.
#pragma once

#include <wx/icon.h>

#include "BalloonToolTip.h"
#include "TaskInfoRecord.h"
#include "WizardPage.h"

class wxButton;
class wxCheckBox;
class wxStaticBitmap;
class wxTextCtrl;

class CSetExtraParametersPg : public CWizardPage {
 public:
  enum ControlId {
    kFasterId = 1016, kDeleteId = 1018, kTamperId = 1015, kLogId = 1013, kLogFileId = 1191,
    kBrowseId = 1192, kIconId = 1070, kTitleId = 1021, kGroupId = 1068,
  };

  explicit CSetExtraParametersPg(TaskInfoRecord* record);
  ~CSetExtraParametersPg() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;

 private:
  void BrowseLogFile();

  TaskInfoRecord* record_;
  CBalloonToolTip toolTip_;
  wxCheckBox* faster_ = nullptr;
  wxCheckBox* deleteFiles_ = nullptr;
  wxCheckBox* tamper_ = nullptr;
  wxCheckBox* log_ = nullptr;
  wxTextCtrl* logFile_ = nullptr;
  wxButton* browse_ = nullptr;
  wxStaticBitmap* icon_ = nullptr;
  wxIcon monitoringIcon_;
};
