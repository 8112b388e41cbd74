// The removal page, in both wizards: removes every installation the detection
// found, once, on a timer after it is first shown, lighting each step's label
// as the step begins. The end says what went: the installed files (and the
// settings when asked), or, for a copy the setup never installed, its settings
// only. A removal that left anything behind says so in its title and lists
// what stayed.
#pragma once

#include <memory>

#include "RemovalProgressView.h"
#include "VornelInstallerGenericPropertyPage.h"

class CVornelInstallerSubStepDlg3 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId {
    kProgressId = CRemovalProgressView::kProgressId,
    kPercentId = CRemovalProgressView::kPercentId,
    kDetailsId = CRemovalProgressView::kDetailsId,
    kSummaryId = CRemovalProgressView::kSummaryId
  };
  static constexpr int kTemplateId = 127;
  enum TimerId { kRemoveTimer = 4099 };
  static constexpr int kStepCount = CRemovalProgressView::kStepCount;

  CVornelInstallerSubStepDlg3(CMyNewInstallerPropertySheet* sheet, CSetupSession& session, bool uninstallMode);

  wxWizardPage* GetPrev() const override { return nullptr; }
  wxWizardPage* GetNext() const override;

  // The step's label control id (1 to 8).
  static int StepLabelId(int step) { return CRemovalProgressView::StepLabelId(step); }
  bool Removed() const { return removed_; }
  int Result() const { return result_; }

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnTimer(int id) override;
  bool OnQueryCancel() override;

 private:
  bool uninstallMode_;
  std::unique_ptr<CRemovalProgressView> view_;
  bool running_ = false;
  bool removed_ = false;
  int result_ = 1;
};
