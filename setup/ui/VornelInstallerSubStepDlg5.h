// The progress page: runs the installation once, on a timer after it is first
// shown, marks each step as it comes, and moves to the finish page by itself.
#pragma once

#include <cstdint>

#include "VornelInstallerGenericPropertyPage.h"

class wxGauge;
class wxStaticText;

class CVornelInstallerSubStepDlg5 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId { kProgressId = 1028, kPercentId = 1104 };
  static constexpr int kTemplateId = 131;
  enum TimerId { kInstallTimer = 4101, kMoveOnTimer = 4102 };
  static constexpr int kStepCount = 6;

  CVornelInstallerSubStepDlg5(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);

  wxWizardPage* GetPrev() const override { return nullptr; }
  // A step report (1 to 6): its label marked, the bar and the percent moved on.
  void OnStep(int step);
  // The step's label control id.
  static int StepLabelId(int step);

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnTimer(int id) override;
  bool OnQueryCancel() override;

 private:
  static int PayloadProgressCallback(int code, const char* text, char* buffer, uint32_t firstLow,
                                     uint32_t firstHigh, uint32_t secondLow, uint32_t secondHigh,
                                     void* owner);
  static void PumpPaintEvents();

  wxGauge* progress_;
  wxStaticText* percent_;
  bool started_ = false;
  bool running_ = false;
};
