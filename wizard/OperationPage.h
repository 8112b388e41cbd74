// The wizard's first page: create, add or extract, and whether the operation is
// monitored and scheduled. Create and add open the file-selection dialog on Next.
#pragma once

#include <wx/font.h>

#include "BalloonToolTip.h"
#include "TaskInfoRecord.h"
#include "WizardPage.h"

class wxButton;
class wxCheckBox;
class wxRadioButton;

class COperationPage : public CWizardPage {
 public:
  enum ControlId {
    kCreateId = 1023, kAddId = 1024, kExtractId = 1022, kMonitorId = 617, kTitleId = 1021,
    kHintId = 1076,
  };

  // Without a mode from the command line the stored choice is taken.
  explicit COperationPage(TaskInfoRecord* record);
  ~COperationPage() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  wxButton* aboutButton() const { return about_; }

 private:
  void ChooseMode(int mode);

  TaskInfoRecord* record_;
  CBalloonToolTip toolTip_;
  wxRadioButton* radios_[3] = {nullptr, nullptr, nullptr};
  wxCheckBox* monitor_ = nullptr;
  wxButton* about_ = nullptr;
  wxFont titleFont_;
};
